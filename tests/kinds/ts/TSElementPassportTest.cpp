/*
 * Checks the passport dialog of one well: the fields, measurement table, chart, inspection sheets,
 * soil layers and pictures it shows, and what it writes back. The fixture seeds element 21 and
 * chooses the base cycle; the tests load a dialog, drive its widgets by object name and compare
 * database rows, the dialog result, message boxes and the host transcript. A successful apply ends
 * in Accepted and prints a line, while a refused one leaves the result at 0. The last test covers
 * the way back to the inspector pages, which the passport reloads.
 */
#include "TsDbFixture.h"
#include "support/ReadFound.h"

#include "core/Sql.h"
#include "kinds/ts/TSElementInspector.h"
#include "kinds/ts/TSElementPassport.h"
#include "kinds/ts/TSTemperatureChartJK.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/HostTranscript.h"
#include "support/InspectorPalette.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace {

class TsPassportTest : public TsDbTest
{
protected:
    void SetUp() override
    {
        TsDbTest::SetUp();
        // The seeding below needs the database from the base SetUp, which may have failed or been
        // skipped.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Head elevation 101 less height 1 gives ground level 100, from which the expected
        // elevations are counted. A measurement is a list of depth:value pairs split by '|', with
        // inf for a missing value. The second layer is only 0.2 thick and has no catalogue entry,
        // which covers the smallest row height and the empty description.
        db().exec("insert into ts_types (type_id, name) values ('ts', 'ТС'), ('tt', 'ТТ') on conflict do nothing;"
                  "insert into states (state_id, note) values ('exist', 'Существует'), ('lost', 'Утрачена') on conflict do nothing;"
                  "update ts_elements set x = 10, y = 20, z = 101, h = 1, depth_proj = 10, depth = 9.5 where element_id = 21;"
                  "insert into ts_meas (meas_ts_id, element_id, cycle_id, device_id, date, t_vozd, meas, performer_id)"
                  " overriding system value values (41, 21, 1, 1, '2023-03-02', NULL, '1.00:-2.00|2.00:3.00', 1),"
                  " (42, 21, 2, 1, '2023-03-10', -5, '2.00:1.00|3.00:inf|4.00:inf', 1);"
                  "insert into geology_ege_catalog (ege_id, project_id, code, name, hatch_pattern_name, hatch_scale, color_hex)"
                  " overriding system value values (5, 1, 'ИГЭ-1', 'Суглинок', 'ANSI31', NULL, NULL);"
                  "insert into ts_geology_layers (element_id, ege_id, depth_from, depth_to, description) values"
                  " (21, 5, 0, 2.5, 'верх'), (21, NULL, 2.5, 2.7, '');");
        ASSERT_TRUE(projectContext().loadStates());
        ASSERT_TRUE(projectContext().loadCycles());
        projectContext().BaseCycleID = 1;
        // Neither measurement belongs to cycle -1, so only the base cycle's column starts out
        // ticked.
        projectContext().CurrentCycleID = -1;
    }
    // Has to be called before the action that opens the box, once per expected box.
    void answer(QMessageBox::StandardButton button)
    {
        HostDialogDriver::instance().answerNext([this, button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            boxes << box->windowTitle() + QLatin1Char('|') + box->text();
            box->button(button)->click();
        });
    }
    // EXPECT instead of ASSERT, since ASSERT works only in functions returning void. The widget's
    // name is logged before a null pointer goes back to the caller.
    template <class T> T* child(QWidget& d, const char* name)
    {
        T* w = d.findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    QStringList boxes;
};

// Texts of one model column from top to bottom. An absent item reads "<null>", so it cannot pass
// for an empty cell.
QStringList column(QStandardItemModel* m, int c)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << (m->item(r, c) ? m->item(r, c)->text() : QStringLiteral("<null>"));
    return out;
}

} // namespace

TEST_F(TsPassportTest, LoadsFieldsMeasurementsAndChart)
{
    TSElementPassport p;
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Паспорт термоскважины"));
    p.loadElement(21);
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Паспорт термоскважины TS-1"));
    EXPECT_EQ(child<QLineEdit>(p, "ZText")->text(), QStringLiteral("101.0000"));
    EXPECT_EQ(child<QLineEdit>(p, "XText")->text(), QStringLiteral("10.000"));
    // Ground level is head elevation less height: 101 - 1 = 100.00.
    EXPECT_EQ(child<QLabel>(p, "GrounnElevationLabel")->text(), QStringLiteral(" Абсольтная отметка земли 100.00 м."));

    QStandardItemModel* m = p.measuresModel();
    // The depths of both measurements are merged: 1 comes from measurement 41 alone, 2 from both.
    EXPECT_EQ(p.depthRows(), (QList<double>{1, 2}));  // 3 and 4 hold only missing values
    ASSERT_EQ(m->columnCount(), 2);
    // Row 0 holds the cycle titles, so the depths start at row 1. The header gives the elevation
    // first, 100 - 1 = 99.0, then the depth in brackets.
    EXPECT_EQ(m->verticalHeaderItem(1)->text(), QStringLiteral("99.0 (1.0)"));
    // No air temperature shows empty, never 0.0.
    EXPECT_EQ(column(m, 0), (QStringList{"Цикл 1", "-2.0", "3.0", "", "02.03.2023", "Иванов И.И.", "SN-7"}));
    // Measurement 42 has no value at depth 1, which shows as "--"; an absent air temperature in
    // the other column stays blank instead.
    EXPECT_EQ(column(m, 1), (QStringList{"Цикл 2", "--", "1.0", "-5.0", "10.03.2023", "Иванов И.И.", "SN-7"}));
    EXPECT_EQ(m->item(0, 0)->checkState(), Qt::Checked);  // the base cycle
    EXPECT_EQ(m->item(0, 1)->checkState(), Qt::Unchecked);
    // One flag per measurement column, in column order, following the check boxes in row 0.
    EXPECT_EQ(p.chartFlags(), (QVector<bool>{true, false}));

    // the range covers every loaded measurement: -2..3, margin 0.5, made symmetric
    ASSERT_TRUE(p.chart());
    const JKQTBasePlotter* base = p.chart()->plotter.getPlotter();
    // With the margin the range is -2.5 to 3.5; the larger distance from zero, 3.5, is then used
    // on both sides.
    EXPECT_DOUBLE_EQ(base->getXMin(), -3.5);
    EXPECT_DOUBLE_EQ(base->getXMax(), 3.5);
    EXPECT_EQ(p.chart()->imageSize, QSize(411, 531));
    // Kept only to compare addresses. Ticking a column puts a new chart in place, so a pointer
    // taken earlier must not be followed afterwards.
    const TSTemperatureChartJK* first = p.chart();
    m->item(0, 1)->setCheckState(Qt::Checked);
    EXPECT_EQ(p.chartFlags(), (QVector<bool>{true, true}));
    EXPECT_NE(p.chart(), first);
    // Ticking the second column does not move the axis, because the range already took in the
    // unticked measurement. Charts of different selections stay comparable this way.
    EXPECT_DOUBLE_EQ(p.chart()->plotter.getPlotter()->getXMin(), -3.5);
    m->item(0, 0)->setCheckState(Qt::Unchecked);
    m->item(0, 1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(child<QLabel>(p, "ChartLabel")->pixmap(Qt::ReturnByValue).isNull());  // the last chart stays
}

TEST_F(TsPassportTest, ApplyChecksTheNameInThePositionAndWrites)
{
    TSElementPassport p;
    p.loadElement(21);
    // TS-2 is taken within the well's own position, so the apply is refused and the dialog stays
    // unaccepted.
    child<QLineEdit>(p, "ElementName")->setText(QStringLiteral("TS-2"));
    answer(QMessageBox::Ok);
    p.applyChanges();
    EXPECT_EQ(boxes.value(0), QStringLiteral("Внимание|Имя \"TS-2\" уже есть в базе данных"));
    EXPECT_EQ(p.result(), 0);

    // The inspector page refuses this same name, since it compares names across positions; the
    // passport looks only within one.
    child<QLineEdit>(p, "ElementName")->setText(QStringLiteral("TS-3"));  // only in position 2
    child<QLineEdit>(p, "HeightText")->setText(QStringLiteral("1.25"));
    // Started after the refused attempt, so the text compared below comes from the successful
    // apply alone.
    HostTranscript transcript;
    p.applyChanges();
    EXPECT_EQ(p.result(), int(QDialog::Accepted));
    EXPECT_EQ(transcript.text(), QStringLiteral("Элемент TS-3 успешно обновлен"));
    EXPECT_EQ(db().rows("select element_name, position_id, x, h, depth_proj, depth from ts_elements where element_id = 21"),
              QStringList{"TS-3|1|10|1.25|10|9.5"});

    // With no well loaded the apply has nothing to write and must not accept the dialog.
    TSElementPassport empty;
    empty.applyChanges();
    EXPECT_EQ(empty.result(), 0);
}

// A well another user deleted while the passport was open is not said to be updated.
TEST_F(TsPassportTest, ApplyToAWellDeletedMeanwhileSaysSoAndPrintsNoSuccess)
{
    TSElementPassport p;
    p.loadElement(21);
    // The row disappears between load and apply, so the dialog still holds a complete set of
    // values. The apply has to notice that there is no row left to update.
    db().exec("delete from ts_elements where element_id = 21");
    HostTranscript transcript;
    answer(QMessageBox::Ok);
    child<QLineEdit>(p, "HeightText")->setText(QStringLiteral("1.25"));
    p.applyChanges();
    EXPECT_TRUE(boxes.value(0).startsWith(QStringLiteral("Внимание|Элемент TS-1 удален другим пользователем")))
        << boxes.value(0).toStdString();
    EXPECT_EQ(transcript.text(), QString());
    EXPECT_EQ(p.result(), 0);
}

// Only a field the user typed into is read from its text: the others keep
// the stored values, which the fields show rounded.
TEST_F(TsPassportTest, ApplyKeepsUntouchedFieldsUnroundedAndReadsTypedOnes)
{
    // Each number has more decimals than its field shows, for example 10.12345 against 10.123.
    // Writing an untouched field back from its text would therefore change the stored value.
    db().exec("update ts_elements set x = 10.12345, y = 20.00049, z = 101.00005, h = 0.61254, depth_proj = 10.125,"
              " depth = 9.875 where element_id = 21");
    // A null field means that only the name is edited; an empty row means that the apply has to be
    // refused.
    struct Case
    {
        const char* field;
        QString typed;
        QString row;  // x, y, z, h, depth_proj, depth after the apply; empty: refused
    };
    // An emptied field counts as typed into and is refused here, whereas the inspector page keeps
    // the stored depths when its Depth is empty.
    const Case cases[] = {
        {nullptr, QString(), "10.12345|20.00049|101.00005|0.61254|10.125|9.875"},
        {"Depth", QStringLiteral("9,5"), "10.12345|20.00049|101.00005|0.61254|10.125|9.5"},
        {"XText", QStringLiteral("10.5"), "10.5|20.00049|101.00005|0.61254|10.125|9.875"},
        {"ProjectDepth", QString(), QString()},
        {"Depth", QStringLiteral("-"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field ? c.field : "untouched");
        // Undoes what an accepted earlier case wrote. Only x, depth and the name can have changed,
        // so the other columns need no reset.
        db().exec("update ts_elements set x = 10.12345, depth = 9.875, element_name = 'TS-1' where element_id = 21");
        TSElementPassport p;
        p.loadElement(21);
        // The name changes in every case, the last letter being Cyrillic. An accepted apply is
        // then visible even with no number edited, and a refused one has to leave the name at
        // TS-1, which shows that nothing is saved in part.
        child<QLineEdit>(p, "ElementName")->setText(QStringLiteral("TS-1а"));
        if (c.field)
            child<QLineEdit>(p, c.field)->setText(c.typed);
        boxes.clear();
        // A reply is queued only where a refusal is expected, so that none is left waiting for a
        // later case.
        if (c.row.isEmpty())
            answer(QMessageBox::Ok);
        p.applyChanges();
        const QString stored = db().rows("select element_name, x, y, z, h, depth_proj, depth from ts_elements"
                                         " where element_id = 21").value(0);
        if (c.row.isEmpty()) {
            // The message ends with the text as typed; for the emptied field nothing follows the
            // colon and space.
            EXPECT_EQ(boxes.value(0), QStringLiteral("Внимание|Неверное числовое значение: ") + c.typed);
            EXPECT_EQ(p.result(), 0);
            EXPECT_EQ(stored, QStringLiteral("TS-1|10.12345|20.00049|101.00005|0.61254|10.125|9.875"));
        } else {
            EXPECT_EQ(p.result(), int(QDialog::Accepted));
            EXPECT_EQ(stored, QStringLiteral("TS-1а|") + c.row);
        }
    }
}

TEST_F(TsPassportTest, InspectionsRecomputeStateDepthAndHeight)
{
    // The ids run against the cycles: sheet 90 belongs to cycle 2 and sheet 91 to cycle 1. Sorting
    // or choosing the latest sheet by id would give the wrong answer.
    db().exec("insert into ts_inspection (inspect_id, element_id, cycle_id, state_id, depth, h) overriding system value"
              " values (90, 21, 2, 'lost', 7.5, 0.4), (91, 21, 1, 'exist', 3, 0.1)");
    TSElementPassport p;
    p.loadElement(21);
    QStandardItemModel* sheets = p.inspectionsModel();
    ASSERT_EQ(sheets->columnCount(), 2);
    EXPECT_EQ(sheets->horizontalHeaderItem(0)->text(), QStringLiteral("Цикл 1"));  // the earlier cycle on the left
    EXPECT_EQ(sheets->horizontalHeaderItem(1)->data(Qt::UserRole).toInt(), 90);
    // Each column is one sheet. Row 11 shows the note of the state, not its id "lost", and row 8
    // the depth.
    EXPECT_EQ(sheets->item(11, 1)->text(), QStringLiteral("Утрачена"));
    EXPECT_EQ(sheets->item(8, 1)->text(), QStringLiteral("7.50"));

    // The sheet of the latest cycle decides, here sheet 90. Its state, depth and height go into
    // the well's row and the depth and height fields are refreshed, replacing 9.5 and 1.
    EXPECT_EQ(p.updateStateFromInspections(), QStringLiteral("lost"));
    EXPECT_EQ(db().rows("select state_id, depth, h from ts_elements where element_id = 21"), QStringList{"lost|7.5|0.4"});
    EXPECT_EQ(child<QLineEdit>(p, "Depth")->text(), QStringLiteral("7.50"));
    EXPECT_EQ(child<QLineEdit>(p, "HeightText")->text(), QStringLiteral("0.4000"));

    // deleting both sheets: the default state and zeros
    auto* view = child<QTableView>(p, "InspectionView");
    HostTranscript transcript;
    // Column 0 both times, because the remaining sheet moves left after the first deletion. The
    // current index is set again in each round, since it selects the sheet to delete.
    for (int i = 0; i < 2; ++i) {
        view->setCurrentIndex(sheets->index(0, 0));
        p.deleteInspection();
    }
    EXPECT_EQ(sheets->columnCount(), 0);
    EXPECT_TRUE(transcript.text().endsWith(QStringLiteral("Для термоскважины TS-1 удалена ведомость обследования")));
    EXPECT_EQ(db().rows("select state_id, depth, h from ts_elements where element_id = 21"), QStringList{"exist|0|0"});
    EXPECT_EQ(child<QLineEdit>(p, "Depth")->text(), QStringLiteral("0.00"));
    EXPECT_EQ(child<QLineEdit>(p, "HeightText")->text(), QStringLiteral("0.0000"));

    // a new sheet through the form
    HostDialogDriver::instance().answerNext([](QWidget* w) {
        // This handler is queued before createInspection opens the form. The cycle is picked by
        // its id, so the order of the list does not matter.
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("CycleCombo"));
        combo->setCurrentIndex(combo->findData(2));
        w->findChild<QLineEdit*>(QStringLiteral("Depth"))->setText(QStringLiteral("6"));
        w->findChild<QPushButton*>(QStringLiteral("ApplyBTN"))->click();
    });
    // Drops the deletion messages, so the next comparison can be exact.
    transcript.clear();
    p.createInspection();
    EXPECT_EQ(transcript.text(), QStringLiteral("Для термоскважины TS-1 успешно создана ведомость обследования"));
    // Creating a sheet also recomputes the well: the depth typed into the form replaces the 0 left
    // by the deletions.
    EXPECT_EQ(db().rows("select depth from ts_elements where element_id = 21"), QStringList{"6"});
    EXPECT_EQ(sheets->columnCount(), 1);
}

TEST_F(TsPassportTest, GeologyTableAndImages)
{
    TSElementPassport p;
    p.loadElement(21);
    QStandardItemModel* layers = p.layersModel();
    ASSERT_EQ(layers->rowCount(), 2);
    // Layer bounds are shown as elevations: 100 - 0 and 100 - 2.5 = 97.50.
    EXPECT_EQ(layers->item(0, 4)->text(), QStringLiteral("100.00 - 97.50"));
    // Catalogue name and layer description are joined with a comma. The second layer has neither
    // and must stay empty, without a lone comma.
    EXPECT_EQ(layers->item(0, 5)->text(), QStringLiteral("Суглинок, верх"));
    EXPECT_EQ(layers->item(1, 5)->text(), QString());
    // The catalogue entry has NULL for hatch scale and colour; they fall back to 1.0 and white.
    EXPECT_EQ(layers->item(0, 6)->data(Qt::UserRole + 2).toDouble(), 1.0);
    EXPECT_EQ(layers->item(0, 6)->data(Qt::UserRole + 3).toString(), QStringLiteral("#FFFFFF"));
    auto* table = child<QTableView>(p, "GeologyLayersTable");
    // Row height follows thickness: 2.5 gives 70, that is 28 per unit of depth. The 0.2 layer
    // would get 5.6 and is raised to the minimum of 10.
    EXPECT_EQ(table->rowHeight(0), 70);
    EXPECT_EQ(table->rowHeight(1), 10);
    auto* scale = child<QComboBox>(p, "GeologyScaleCombo");
    scale->setCurrentIndex(1);
    // The second scale halves the heights, 2.5 * 14 = 35, while the thin layer stays at the
    // minimum.
    EXPECT_EQ(table->rowHeight(0), 35);
    EXPECT_EQ(table->rowHeight(1), 10);

    QPixmap red(30, 20);
    red.fill(Qt::red);
    QString error;
    ASSERT_TRUE(p.saveFile(red, QStringLiteral("abris"), &error)) << error.toStdString();
    ASSERT_TRUE(p.saveFile(red, QStringLiteral("abris"), &error));  // replaced, not added
    EXPECT_EQ(db().scalar("select count(*) from ts_files where element_id = 21"), QStringLiteral("1"));
    EXPECT_EQ(valueRead(p.readFile(QStringLiteral("abris"))).size(), QSize(30, 20));
    // A type with no stored picture reads back as a null picture.
    EXPECT_TRUE(valueRead(p.readFile(QStringLiteral("photo"))).isNull());
}

// A colleague keeps the well pictures' table against writers beyond the
// bound: neither a first picture (its INSERT) nor a replaced one (its UPDATE)
// is stored, and the passport says why in its own words, naming who holds the
// table, never the server's "lock timeout".
TEST_F(TsPassportTest, APictureNotStoredUnderAHeldTableNamesTheHolder)
{
    TSElementPassport p;
    p.loadElement(21);
    QPixmap red(30, 20);
    red.fill(Qt::red);
    QString error;
    ASSERT_TRUE(p.saveFile(red, QStringLiteral("abris"), &error)) << error.toStdString();
    // A digest over all stored pictures in file_id order, so an added, lost or altered one shows
    // up in the comparison at the end.
    const QString before = db().scalar("select string_agg(file_type || md5(content), ' ' order by file_id) from ts_files");
    // Limits the wait to 200 ms. The setting belongs to a session, so it is made on the project's
    // connection, not on the one that holds the lock.
    ASSERT_TRUE(sql::exec(projectContext().connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
    // EXCLUSIVE mode stops writers but lets plain reads through. The lock lasts as long as the
    // open transaction, until the ROLLBACK below, and has to come from a second session, since a
    // session never blocks itself.
    ASSERT_TRUE(sql::exec(db().conn(), QStringLiteral("BEGIN; LOCK TABLE ts_files IN EXCLUSIVE MODE")).commandOk());
    const QString holder = QStringLiteral("таблицу ts_files держит пользователь %1").arg(TestDatabase::server().user);
    QPixmap blue(30, 20);
    blue.fill(Qt::blue);
    // "photo" has no row yet and takes the insert path; "abris" was stored above and takes the
    // update path.
    for (const char* type : {"photo", "abris"}) {
        error.clear();
        EXPECT_FALSE(p.saveFile(blue, QString::fromLatin1(type), &error)) << type;
        EXPECT_TRUE(error.contains(holder)) << type << ": " << error.toStdString();
        for (const char* raw : {"ERROR", "lock timeout"})
            EXPECT_FALSE(error.contains(QLatin1String(raw))) << type << ": " << error.toStdString();
    }
    sql::exec(db().conn(), QStringLiteral("ROLLBACK"));
    // Keeps the short bound from staying on the project's connection after this test.
    sql::exec(projectContext().connection(), QStringLiteral("RESET lock_timeout"));
    EXPECT_EQ(db().scalar("select string_agg(file_type || md5(content), ' ' order by file_id) from ts_files"), before);
}

TEST_F(TsPassportTest, RefreshReloadsEachInspectorPageWithItsOwnWell)
{
    InspectorPalette palette;
    auto* same = new TSElementInspector;
    auto* other = new TSElementInspector;
    // refreshInspectorPages is given no page, so both are put into the palette for it to find.
    palette.add(same);
    palette.add(other);
    ASSERT_TRUE(same->loadElement(21));
    ASSERT_TRUE(other->loadElement(22));
    // Both names change behind the pages, which go on showing the old ones until they are
    // reloaded.
    db().exec("update ts_elements set element_name = 'TS-1-new' where element_id = 21;"
              "update ts_elements set element_name = 'TS-2-new' where element_id = 22;");
    TSElementPassport p;
    p.loadElement(21);
    // The passport shows well 21, yet each page has to be reloaded by its own id. Loading 21
    // everywhere would turn the second page into TS-1-new and its elementId into 21.
    p.refreshInspectorPages();
    EXPECT_EQ(same->findChild<QLineEdit*>(QStringLiteral("Name"))->text(), QStringLiteral("TS-1-new"));
    EXPECT_EQ(other->findChild<QLineEdit*>(QStringLiteral("Name"))->text(), QStringLiteral("TS-2-new"));
    EXPECT_EQ(other->elementId(), 22);
}
