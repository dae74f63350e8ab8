// The position commands, the passport and the summary of states in the real
// host program, run from one script on a seeded project.

#include "nrxdbgate/NrxDbGate.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/PositionDrawing.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Gives each test its own database, temporary directory and project file, so rows changed by one
// test do not reach the next. The tests act on the data through host scripts and then compare the
// database and the exported files with exact values.
class AnalyticsProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stands before the database is created; that is why db is a pointer filled here and not a
        // plain member built with the fixture.
        VELKA_REQUIRE_DB();
        db.reset(new TestDatabase);
        // Cycle 2 has no measurements, so results can come only from comparing cycle 3 with cycle
        // 1. Position 1001 has neither attributes nor elements and serves as the empty case in the
        // summary.
        db->exec(QStringLiteral(
            "insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (10, 1, 'Объект 1', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values"
            " (100, 10, 'Подобъект 1', 1);"
            "insert into positions (position_id, subobject_id, position, position_type, appearence) overriding system value values"
            " (1000, 100, 'Поз.1', 1, 1), (1001, 100, 'Поз.2', 0, 2);"
            "insert into positions_attributes (position_id, temperature_deep_min, temperature_deep_max, temperature_h,"
            " relativediff, averagediff, norm_id, temperature_bf, base_depth) values (1000, 1, 10, -0.5, 0.0020004, 2, -1, -0.1, 10);"
            "insert into cycles (cycle_id, number, date_start, date_end) overriding system value values"
            " (1, 1, '2024-01-01', '2024-01-10'), (2, 2, '2024-02-01', '2024-02-10'), (3, 3, '2024-03-01', '2024-03-10');"
            "insert into dm_elements (element_id, element_name, type_id, state_id, position_id, x, y) overriding system value values"
            " (1, 'М.1', 'dm', 'exist', 1000, 0, 0), (2, 'М.2', 'dm', 'exist', 1000, 10, 0),"
            " (3, 'М.3', 'dm', 'exist', 1000, 20, 0), (4, 'М.4', 'dm', 'exist', 1000, 30, 0);"
            "insert into dm_meas (element_id, cycle_id, meas) values (1, 1, 100), (2, 1, 100), (3, 1, 100), (4, 1, 100),"
            " (1, 3, 100), (2, 3, 100.01), (3, 3, 100.021), (4, 3, 100.03);"
            "insert into ts_elements (element_id, element_name, type_id, state_id, position_id, x, y) overriding system value values"
            " (11, 'ТС.1', 'ts', 'exist', 1000, 0, 5), (12, 'ТС.2', 'ts', 'exist', 1000, 10, 5);"
            "insert into ts_meas (element_id, cycle_id, meas) values"
            " (11, 3, '1:-0.6|2:-0.6|3:-0.6|4:-0.6|5:-0.6|6:-0.6|7:-0.6|8:-0.6|9:-0.6|10:-0.6'),"
            " (12, 3, '1:-0.3|2:-0.3|3:-0.3|4:-0.3|5:-0.3|6:-0.3|7:-0.3|8:-0.3|9:-0.3|10:-0.3');"));

        // The drawing holds one 10 by 10 square, the outline the contour command later picks by
        // handle. A fatal failure in SetUp keeps the test body from running on a half-prepared
        // project.
        ASSERT_TRUE(storePositionDrawing(*db, 1000, dir.filePath("stored.dxf"), [](NcDbDatabase* drawing) {
            addPolyline(drawing, {NcGePoint2d(0, 0), NcGePoint2d(10, 0), NcGePoint2d(10, 10), NcGePoint2d(0, 10)},
                        QString(), true);
        }));
        projectFile = writeHostProject(*db, dir.path(), 1000, 2, 2);
        ASSERT_FALSE(projectFile.isEmpty());
    }

    // Builds the script part that saves the summary and exports it to csv. Items are picked by
    // zero-based index: #0 is cycle 1 and #2 is cycle 3, as the saved 1|3 rows confirm. The order
    // matters: cycles are chosen before saving, and the file path directly follows the export menu
    // entry that uses it.
    QStringList summaryLines(const QString& csv) const
    {
        return {"VELKA_POSITION_SUMMARY", "@dialog choose BaseCyclesCombo #0", "@dialog choose CurrentCyclesCombo #2",
                "@dialog click SaveStatsZ_btn", QStringLiteral("@dialog menu PositionList Экспорт в CSV"), "@file " + csv,
                "@dialog click OkBtn"};
    }

    std::unique_ptr<TestDatabase> db;
    // Removed with its contents when the fixture is destroyed, so drawings, project file and CSV
    // leave nothing behind.
    QTemporaryDir dir;
    QString projectFile;
};

} // namespace

TEST_F(AnalyticsProgram, ContourPassportAndSummaryFromOneScript)
{
    // A separate first run is needed because the contour command takes the polyline's handle,
    // which is known only once the loaded drawing is saved as DXF and read back. The second run
    // loads the same project and relies on the handle being the same.
    const QString first = dir.filePath("first.dxf");
    HostRun r = runHostScript(dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile, "SAVEAS", "@file " + first});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QString handle = dxfPolylineHandle(first);
    ASSERT_FALSE(handle.isEmpty());

    const QString csv = dir.filePath("summary.csv");
    // The second contour command has no name or accept lines, since a repeated outline is refused
    // before a name is asked for. The name holds single quotes to check that they reach the
    // database intact. The height is typed with a decimal comma, and "Отмена" after "Применить"
    // must not undo what was applied.
    QStringList script = {"VELKA_LOADPROJECT", "@file " + projectFile,
                          "VELKA_POSITION_ADD_CONTOUR", handle, "Current", QStringLiteral("@dialog set * Контур 'Юг'"),
                          "@dialog accept",
                          // The same outline again: said, and not stored twice.
                          "VELKA_POSITION_ADD_CONTOUR", handle, "Current",
                          "VELKA_POSITION_PROPS", "@dialog set ConstructHeigth 12,5", QStringLiteral("@dialog click Применить"),
                          QStringLiteral("@dialog click Отмена")};
    script << summaryLines(csv);
    r = runHostScript(dir.path(), script);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();

    EXPECT_TRUE(r.out.contains(QStringLiteral("\n Выбор 'Текущая'"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nКонтур 'Контур 'Юг'' сохранен в БД"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nТакой же контур уже сохранен в позиции: «Контур 'Юг'». Новый контур "
                                              "не сохранен."))) << r.out.toStdString();
    // The closed square is stored as a line whose first point is repeated at the end. The single
    // row also proves that the repeated outline was not stored.
    EXPECT_EQ(db->rows("select position_id, contour_name, ST_SRID(geom), ST_AsText(geom) from contours"),
              QStringList{QStringLiteral("1000|Контур 'Юг'|9999|LINESTRING(0 0,10 0,10 10,0 10,0 0)")});
    // One row per vertex: param is its index and dist the length along the outline, so sides of 10
    // give 0, 10, 20, 30. The closing point gets no row.
    EXPECT_EQ(db->rows("select param, dist from contours_points order by param"), (QStringList{"0|0", "1|10", "2|20", "3|30"}));

    // Only the height was edited; the other attributes must survive the save unchanged.
    // relativediff is compared as text so that a rounded 0.0020004 would show.
    EXPECT_EQ(db->rows("select constr_height, relativediff::text, averagediff, temperature_h, temperature_bf, base_depth "
                       "from positions_attributes where position_id = 1000"),
              QStringList{"12.5|0.0020004|2|-0.5|-0.1|10"});

    EXPECT_EQ(db->rows("select position_id, base_cycle_id, current_cycle_id from positions_stat order by position_id"),
              (QStringList{"1000|1|3", "1001|1|3"}));
    // A position without attributes still gets a row, with a content that says so instead of
    // states.
    EXPECT_EQ(db->scalar("select content from positions_stat where position_id = 1001"),
              QStringLiteral("<Position ID=\"1001\"><Attribute Exist=\"0\"/></Position>"));
    const QString content = db->scalar("select content from positions_stat where position_id = 1000");
    EXPECT_TRUE(content.contains("<ThermalStates PositionState=\"isLimited\">")) << content.toStdString();
    // From cycle 1 to cycle 3 the marks differ by 0, 0.01, 0.021 and 0.03, against an averagediff
    // of 2 cm: the first two are normal, the third is just over and limited, the fourth fails. One
    // failed mark of four makes the position isLimitedII, not isFail.
    EXPECT_TRUE(content.contains("<DeformationStates PositionState=\"isLimitedII\"><NoMeasures Count=\"0\"/>"
                                 "<Normal Count=\"2\"><DMElement ID=\"1\"/><DMElement ID=\"2\"/></Normal>"
                                 "<Limited Count=\"1\"><DMElement ID=\"3\"/></Limited>"
                                 "<Fail Count=\"1\"><DMElement ID=\"4\"/></Fail></DeformationStates>"))
        << content.toStdString();
    // This tag has two attributes, and Qt's DOM does not promise their order when writing, so
    // either order is accepted.
    EXPECT_TRUE(content.contains(QRegularExpression("<RelativeDeformationStates (PositionState=\"noMeas\" Count=\"0\"|"
                                                    "Count=\"0\" PositionState=\"noMeas\")>")))
        << content.toStdString();

    // Compared as bytes, which pins the Windows-1251 encoding and the bare '\n' line ends. The
    // last four fields of "Поз.1" are the thermal, deformation and relative states and then the
    // worst of them: ОР I, ОР II and НИ give ОР II.
    EXPECT_EQ(readFileBytes(csv), QTextCodec::codecForName("Windows-1251")->fromUnicode(
                                 QStringLiteral("Объект 1;Подобъект 1;Поз.1;Да;ОР I;ОР II;НИ;ОР II\n"
                                                "Объект 1;Подобъект 1;Поз.2;Нет;--;--;--;--\n")));

    // The summary part again: the same rows, updated.
    const QString ids = db->rows("select stat_id from positions_stat order by position_id").join(',');
    // Moving created_at back a day lets the last check tell refreshed rows from untouched ones.
    // Unchanged stat_id values show that the rows were updated in place, not deleted and inserted
    // anew.
    db->exec("update positions_stat set created_at = created_at - interval '1 day'");
    QStringList again = {"VELKA_LOADPROJECT", "@file " + projectFile};
    again << summaryLines(csv);
    r = runHostScript(dir.path(), again);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(db->rows("select stat_id from positions_stat order by position_id").join(','), ids);
    EXPECT_EQ(db->scalar("select count(*) from positions_stat where created_at > now() - interval '1 hour'"), "2");
}

// A name holding the separator or a quote is quoted as RFC 4180 does, so a
// spreadsheet reads the row whole; the other fields stay as they were.
TEST_F(AnalyticsProgram, SummaryCsvQuotesNamesHoldingTheSeparator)
{
    // One name covers both cases: the ';' forces quotes around the field, and each inner quote is
    // doubled, so "А" becomes ""А"".
    db->exec(QStringLiteral("update positions set position = 'Поз.2; склад \"А\"' where position_id = 1001"));
    const QString csv = dir.filePath("summary.csv");
    QStringList script = {"VELKA_LOADPROJECT", "@file " + projectFile};
    script << summaryLines(csv);
    const HostRun r = runHostScript(dir.path(), script);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    // The row of "Поз.1" equals the one in the test above although no contour is added here, so
    // the summary does not depend on it.
    EXPECT_EQ(readFileBytes(csv), QTextCodec::codecForName("Windows-1251")->fromUnicode(
                                 QStringLiteral("Объект 1;Подобъект 1;Поз.1;Да;ОР I;ОР II;НИ;ОР II\n"
                                                "Объект 1;Подобъект 1;\"Поз.2; склад \"\"А\"\"\";Нет;--;--;--;--\n")));
}
