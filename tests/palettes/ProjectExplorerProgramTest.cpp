/*
 * Runs the project explorer in a separate host program driven by a script, then judges the run by
 * its exit code, its printed output, the database rows and, in the first test, the drawing saved
 * on disk. Each test seeds a TestDatabase, writes a project for it into a temporary directory and
 * hands that directory with the script to runHostScript. Script entries form one ordered sequence:
 * a dialog answer stands right after the action that raises the dialog, and a drawing has to be
 * shown before anything can be drawn into it. The checks start only after the run has ended, so
 * they see final states.
 */
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/LibreCadPlot.h"
#include "support/QtPrinting.h"
#include "support/RequiredTools.h"
#include "support/TestDatabase.h"

#include "NrxDbGate.h"
#include "nrxdbgate/NcDbSummaryInfo.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An empty drawing as the database stores a position's drawing.
QByteArray emptyDrawing(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("stored.dwg");
    NcDbDatabase drawing(true, true);
    // A failed save and a failed open both come back as an empty array, so the caller needs only
    // one isEmpty check before it stores the bytes.
    if (drawing.saveAs(path.toStdWString().c_str()) != Nc::eOk)
        return QByteArray();
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The project explorer driven by a host script: a child created and renamed
// in place, deletes answered and refused, a position's stored drawing shown
// and the contours of a subobject drawn into it.
TEST(ProjectExplorerProgram, TreeEditingAndActionsFromAHostScript)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    // Ids are given explicitly, which leaves the identity sequences behind; the closing setval
    // moves them to 10, so the first row the program creates gets 11. Поз.2 holds one element, so
    // that its deletion raises the second question. The contour has four corners and does not
    // repeat the first one; dist adds up the sides, 40, then 40 + 30 = 70, then 70 + 40 = 110.
    db.exec("insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект 1', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value "
            " values (1, 1, 'Подобъект 1', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value "
            " values (1, 1, 'Поз.1', 1), (2, 1, 'Поз.2', 2);"
            "insert into ts_elements (type_id, element_name, state_id, position_id, x, y) "
            " values ('ts', 'ТС1', 'exist', 2, 5, 5);"
            "insert into contours (contour_id, position_id, contour_name) overriding system value values (1, 1, 'Контур');"
            "insert into contours_points (contour_id, x, y, param, dist) values "
            " (1, 0, 0, 0, 0), (1, 40, 0, 1, 40), (1, 40, 30, 2, 70), (1, 0, 30, 3, 110);"
            "select setval(pg_get_serial_sequence(t, c), 10) from (values ('objects', 'object_id'), "
            " ('subobjects', 'subobject_id'), ('positions', 'position_id'), ('contours', 'contour_id')) s(t, c);");
    QTemporaryDir dir;
    const QByteArray stored = emptyDrawing(dir);
    ASSERT_FALSE(stored.isEmpty());
    // The drawing travels inside the SQL text, so its bytes are written as hex digits and decode
    // turns them back into binary on the server.
    db.exec(QStringLiteral("insert into positions_files (position_id, content) values (1, decode('%1', 'hex'))")
                .arg(QString::fromLatin1(stored.toHex())));
    const QString project = writeHostProject(db, dir.path(), 1);
    ASSERT_FALSE(project.isEmpty());
    // The order carries the test. Поз.2 gets Yes and then No, so it must survive; Объект 1 gets
    // Yes and then OK for the refusal box. The drawing of Поз.1 is shown before the geometry is
    // asked for, because the contour needs an open drawing to go into, and QSAVE comes last so
    // that the file read below contains it.
    const HostRun r = runHostScript(dir.path(), {
        "VELKA_LOADPROJECT", "@file " + project,
        "VELKA_PROJECT_EXPLORER",
        QStringLiteral("@window choose Состав/ProjectTreeView Проект"),
        QStringLiteral("@window click Состав/create_btn"),
        QStringLiteral("@window edit Состав/ProjectTreeView \"Новый объект\" Объект О'Нил"),
        QStringLiteral("@window choose Состав/ProjectTreeView Поз.2"),
        QStringLiteral("@window click Состав/delete_btn"),
        QStringLiteral("@dialog click Yes"),
        QStringLiteral("@dialog click No"),
        QStringLiteral("@window choose Состав/ProjectTreeView Объект 1"),
        QStringLiteral("@window click Состав/delete_btn"),
        QStringLiteral("@dialog click Yes"),
        QStringLiteral("@dialog click OK"),
        QStringLiteral("@window choose Состав/ProjectTreeView Поз.1"),
        QStringLiteral("@window menu Состав/ProjectTreeView Показать чертеж"),
        QStringLiteral("@window choose Состав/ProjectTreeView Подобъект 1"),
        QStringLiteral("@window menu Состав/ProjectTreeView Вывести геометрию"),
        QStringLiteral("@dialog check DrawContours on"),
        QStringLiteral("@dialog check DrawTermal off"),
        QStringLiteral("@dialog check DrawDeform off"),
        QStringLiteral("@dialog click OkBtn"),
        "QSAVE"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    for (const char* box : {"Удалить Поз.2?", "Позиция содержит элементы мониторинга \n Удалить их?",
                            "Удаление невозможно \n \"Объект 1\" содержит вложенные объекты"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(box))) << box << "\n" << r.out.toStdString();

    // The new object follows Объект 1 with the next order number, 2, and the apostrophe typed in
    // the tree arrives unchanged.
    EXPECT_EQ(db.rows("select object, project_id, appearence from objects order by object_id"),
              (QStringList{"Объект 1|1|1", "Объект О'Нил|1|2"}));
    // The sequence stood at 10, so the id shows that the server numbered the row. The doubled
    // apostrophe is only SQL quoting.
    EXPECT_EQ(db.scalar("select object_id from objects where object = 'Объект О''Нил'"), "11");
    EXPECT_EQ(db.rows("select position from positions order by position_id"), (QStringList{"Поз.1", "Поз.2"}));
    // No to the second question must keep the element as well as its position.
    EXPECT_EQ(db.scalar("select count(*) from ts_elements where position_id = 2"), "1");

    // The drawing shown for Поз.1, saved with the contour drawn into it.
    const QString shown = dir.filePath("tmp/ID1_Поз.1.dwg");
    ASSERT_TRUE(QFile::exists(shown)) << r.out.toStdString();
    // The first argument is false here, unlike in emptyDrawing, because readDwgFile supplies the
    // whole content.
    NcDbDatabase drawing(false, true);
    ASSERT_EQ(drawing.readDwgFile(shown.toStdWString().c_str()), Nc::eOk);
    NcDbDatabaseSummaryInfo* info = nullptr;
    ASSERT_EQ(ncdbGetSummaryInfo(&drawing, info), Nc::eOk);
    std::wstring positionId;
    EXPECT_EQ(info->getCustomSummaryInfo(L"position_id", positionId), Nc::eOk);
    EXPECT_EQ(positionId, L"1");
    info->release();
    NcDbLayerTableRecord* current = nullptr;
    ASSERT_EQ(ncdbOpenNcDbObject(current, drawing.clayer(), NcDb::kForRead), Nc::eOk);
    // The name is copied into a string of its own, since the record is closed on the next line and
    // the name is still compared inside the loop.
    const std::wstring currentLayer = current->getName();
    current->close();
    int closed = 0;
    for (std::size_t i = 0; i < drawing.objectCount(); ++i) {
        // The cast gives null for objects of other classes, and erased polylines are passed over,
        // so only live polylines are checked and counted.
        if (auto* p = NcDbPolyline::cast(drawing.objectAt(i)); p && !p->isErased()) {
            EXPECT_TRUE(p->isClosed());
            EXPECT_EQ(p->numVerts(), 4u);
            EXPECT_EQ(std::wstring(p->layer()), currentLayer);
            ++closed;
        }
    }
    // The count is needed as well: with no polyline at all the checks inside the loop would not
    // run and nothing would fail.
    EXPECT_EQ(closed, 1);

    ASSERT_TRUE(QFile::copy(shown, dir.filePath("shown.dxf")));
    VELKA_EXPECT_LIBRECAD_PLOTS(dir.path(), "shown");
}

// Deleting the current position: the question names its elements and what
// goes with them, the command line says what was deleted, and the project has
// no current position afterwards, so an insertion says so instead of failing
// on the server.
TEST(ProjectExplorerProgram, DeletingTheCurrentPositionNamesWhatGoesAndClearsIt)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    // The numbers in the expected question come from these rows: two dm elements and one ts
    // element make three, with two measurements and one inspection row, which belongs to element
    // 2.
    db.exec("insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект 1', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value "
            " values (1, 1, 'Подобъект 1', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value "
            " values (1, 1, 'Поз.1', 1), (2, 1, 'Поз.2', 2);"
            "insert into cycles (cycle_id, number) overriding system value values (1, 1);"
            "insert into dm_elements (element_id, type_id, element_name, state_id, position_id, x, y) overriding system "
            " value values (1, 'dm', 'ДМ.1', 'exist', 1, 5, 5), (2, 'dm', 'ДМ.2', 'exist', 1, 6, 6);"
            "insert into ts_elements (type_id, element_name, state_id, position_id, x, y) values ('ts', 'ТС1', 'exist', 1, 5, 5);"
            "insert into dm_meas (element_id, cycle_id, meas) values (1, 1, 0.5), (2, 1, 0.25);"
            "insert into dm_inspection (element_id, cycle_id) values (2, 1);");
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    ASSERT_FALSE(project.isEmpty());
    // Both questions are answered Yes this time. VELKA_INSERT_DM runs after the deletion, so it
    // meets a project whose current position has just gone.
    const HostRun r = runHostScript(dir.path(), {
        "VELKA_LOADPROJECT", "@file " + project,
        "VELKA_PROJECT_EXPLORER",
        QStringLiteral("@window choose Состав/ProjectTreeView Поз.1"),
        QStringLiteral("@window click Состав/delete_btn"),
        QStringLiteral("@dialog click Yes"),
        QStringLiteral("@dialog click Yes"),
        "VELKA_INSERT_DM"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Позиция содержит элементы мониторинга \n Удалить их?\n\nБудут удалены элементы: "
                                              "ДМ.1, ДМ.2, ТС1 (всего 3); измерений 2, листов обследования 1.")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Позиция Поз.1 удалена вместе с элементами: ДМ.1, ДМ.2, ТС1 (всего 3); "
                                              "измерений 2, листов обследования 1")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Удалена текущая позиция проекта: текущая позиция не установлена.")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Не установлена рабочая позиция в проекте"))) << r.out.toStdString();
    // These words would appear if the insertion had reached the server with the deleted position's
    // id and its constraint error had been printed.
    EXPECT_FALSE(r.out.contains(QStringLiteral("foreign key"))) << r.out.toStdString();
    EXPECT_EQ(db.rows("select position from positions"), QStringList{"Поз.2"});
    // The measurements hang on the elements and not directly on the position, so this checks the
    // second step of the removal.
    EXPECT_EQ(db.scalar("select count(*) from dm_meas"), "0");
}
