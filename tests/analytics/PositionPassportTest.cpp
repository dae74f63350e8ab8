/*
 * Drives the position passport dialog against a project database and checks what it shows and what
 * it stores. A test builds a PositionPassport, finds its widgets by object name, acts on them, and
 * then compares fields, table models and database rows. Where other starting data are needed, the
 * rows or the project context are changed before the dialog is built. Message boxes are answered
 * by callbacks that have to be queued in the shared HostDialogDriver before the action that opens
 * the box; their texts gather in boxes.
 */
#include "PassportFixture.h"

#include "analytics/NormSP.h"
#include "analytics/PositionPassport.h"
#include "maps/deformation/DeformationProfileListWidget.h"
#include "maps/temperature/TemperatureProfileListWidget.h"
#include "projects/ContoursListWidget.h"
#include "projects/ItemData.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "projects/Position.h"
#include "projects/PositionAttributes.h"

#include <QStandardItem>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>

#include <cmath>

namespace {

// Adds dialog handling to the database fixture. HostDialogDriver is a single shared instance, so
// its queued answers and its list of seen titles outlive a test and have to be reset here, while
// boxes starts empty because googletest creates a new fixture object for every test.
class PositionPassportTest : public PassportDbTest
{
protected:
    void SetUp() override
    {
        PassportDbTest::SetUp();
        // A fatal failure or a skip inside the base SetUp() returns only from that function, so it
        // has to be asked for here before the setup goes on.
        if (HasFatalFailure() || IsSkipped())
            return;
        HostDialogDriver::instance().watch();
        // An answer left over from an earlier test would be taken by the first dialog of this one,
        // and old titles would spoil the checks that no dialog was seen.
        HostDialogDriver::instance().clearAnswers();
        HostDialogDriver::instance().clearSeen();
    }
    void TearDown() override
    {
        // The callbacks queued by answer() capture this, so none may stay in the shared driver
        // once the fixture object is gone.
        HostDialogDriver::instance().clearAnswers();
        PassportDbTest::TearDown();
    }

    // The next message box: its title and text are kept, the button pressed.
    void answer(QMessageBox::StandardButton button)
    {
        // The callback runs when a dialog appears, so answer() must be called before the click or
        // index change that raises the box. Title and text are stored before the button is
        // pressed, since the press closes the box. The button asked for must be one the box
        // offers, because button() returns null for others.
        HostDialogDriver::instance().answerNext([this, button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            boxes << box->windowTitle() + QLatin1Char('|') + box->text();
            box->button(button)->click();
        });
    }
    // Finds a widget by its object name. A missing name is recorded as a failure and null is
    // returned, and callers that chain a call onto the result rely on the name being present.
    template <class T> static T* child(QWidget& d, const char* name)
    {
        T* w = d.findChild<T*>(QString::fromLatin1(name));
        // An ASSERT macro needs a function returning void, so the failure here is a non-fatal one
        // and the null pointer still goes back to the caller.
        EXPECT_TRUE(w) << name;
        return w;
    }
    // Reads a value without the test having to know whether the dialog shows it in an edit field
    // or in a label. The line edit is tried first and silently; if neither exists, child() reports
    // the name.
    static QString text(QWidget& d, const char* name)
    {
        if (auto* edit = d.findChild<QLineEdit*>(QString::fromLatin1(name)))
            return edit->text();
        return child<QLabel>(d, name)->text();
    }
    // One "title|text" entry for each message box closed through answer(), in the order they
    // appeared. An empty list after a queued answer therefore means that no box came up.
    QStringList boxes;
};

QString cell(const QAbstractItemModel* m, int row, int column)
{
    const QVariant v = m->index(row, column).data();
    return v.isValid() ? v.toString() : QStringLiteral("<none>");
}

// Finds a row by the name in column 0, so the tests do not depend on the order in which the source
// model was filled. Rows without an item there are passed over, and -1 means not found, which
// callers rule out before they use the row.
int rowOf(const QStandardItemModel* m, const QString& name)
{
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->item(r, 0) && m->item(r, 0)->text() == name)
            return r;
    return -1;
}

// Collects the titles into one list, so that a single comparison covers their number, order and
// wording.
QStringList headers(const QAbstractItemModel* m)
{
    QStringList out;
    for (int c = 0; c < m->columnCount(); ++c)
        out << m->headerData(c, Qt::Horizontal).toString();
    return out;
}

} // namespace

// Position 1 has an attributes row and a stored drawing but no norm. The test follows the stored
// values into the edit fields and from there into the limit labels and tables derived from them.
TEST_F(PositionPassportTest, FillsHeaderFieldsLimitsAndStoredDrawing)
{
    PositionPassport p;
    ASSERT_TRUE(p.positionFound());
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Паспорт позиции: Поз.1"));
    EXPECT_EQ(p.size(), QSize(1246, 687));
    EXPECT_EQ(text(p, "PositionID"), QStringLiteral("1"));
    EXPECT_EQ(text(p, "PositionName"), QStringLiteral("Поз.1"));
    EXPECT_FALSE(child<QCheckBox>(p, "IsAnaliticCB")->isChecked());

    // Pairs of widget name and expected text. Most numbers are shown with two places, but the
    // relative difference keeps all its digits, as 0.0020004 would otherwise read 0.00. The two
    // empty texts belong to values that are not set.
    const struct {
        const char* field;
        const char* shown;
    } fields[] = {{"Temperature", "-0.50"},      {"TemperatureBF", "-0.10"}, {"TemperatureDeepMin", "1.00"},
                  {"TemperatureDeepMax", "10.00"}, {"BaseDepth", "10.00"},     {"RelativeDiff", "0.0020004"},
                  {"AverageDiff", "2.00"},        {"ConstructHeigth", ""},     {"Roll", ""}};
    for (const auto& f : fields)
        EXPECT_EQ(text(p, f.field), QString::fromUtf8(f.shown)) << f.field;

    EXPECT_TRUE(child<QCheckBox>(p, "FileLoaded")->isChecked());
    EXPECT_EQ(text(p, "FileID"), QStringLiteral("ID: 7"));
    EXPECT_TRUE(child<QPushButton>(p, "DeleteFileBtn")->isEnabled());

    EXPECT_EQ(text(p, "DeepInterval"), QStringLiteral("Интервал от 1.00 м до 10.00 м"));
    EXPECT_EQ(text(p, "TemperatureLimit"), QStringLiteral("-0.50 °C"));
    EXPECT_EQ(text(p, "MaxDefLimits"), QStringLiteral("2.00 см"));
    EXPECT_EQ(text(p, "RelDefLimit"), QStringLiteral("0.0020004"));  // a bound as entered
    auto* def = child<QTableWidget>(p, "DefLimits");
    ASSERT_EQ(def->rowCount(), 2);
    // A bound of 2.00 cm splits the marks into three bands with a second border at 2.20 cm.
    // Exactly 2.00 falls into the first band and exactly 2.20 into the second, as both texts say
    // "не более".
    EXPECT_EQ(def->item(0, 0)->text(), QStringLiteral("не более 2.00 см"));
    EXPECT_EQ(def->item(0, 1)->text(), QStringLiteral("более 2.00 см, не более 2.20 см"));
    EXPECT_EQ(def->item(0, 2)->text(), QStringLiteral("более 2.20 см"));
    auto* temp = child<QTableWidget>(p, "TempLimits");
    EXPECT_EQ(temp->item(0, 0)->text(), QStringLiteral("средняя не выше -0.5 °C"));

    // No norm chosen: the last norm is shown, without being applied.
    auto* norms = child<QComboBox>(p, "NormCombo");
    ASSERT_EQ(norms->count(), 2);
    EXPECT_EQ(norms->currentText(), QStringLiteral("Сооружения"));
    // -1 stands for no norm chosen. The combo already displays the last norm, so its current index
    // alone does not tell whether a norm is in force.
    EXPECT_EQ(p.position->attributes->norm_id, -1);
    EXPECT_EQ(norms->itemData(0).value<NormSP>().averagediff, 10);
    // A bound that a norm does not set is held as infinity, not as 0, which would read as a real
    // and very strict limit.
    EXPECT_TRUE(std::isinf(norms->itemData(0).value<NormSP>().roll));
}

TEST_F(PositionPassportTest, PositionWithoutAttributesOrDrawing)
{
    // The passport takes its position from the project context while it is being built, so the ID
    // has to be set first.
    projectContext().PositionID = 2;
    PositionPassport p;
    ASSERT_TRUE(p.positionFound());
    EXPECT_EQ(text(p, "AverageDiff"), QString());
    EXPECT_FALSE(child<QCheckBox>(p, "FileLoaded")->isChecked());
    EXPECT_EQ(text(p, "FileID"), QStringLiteral("ID: --"));
    EXPECT_FALSE(child<QPushButton>(p, "DeleteFileBtn")->isEnabled());
    auto* temp = child<QTableWidget>(p, "TempLimits");
    EXPECT_EQ(temp->item(0, 0)->text(), QStringLiteral("--"));
    EXPECT_EQ(child<QTableWidget>(p, "DefLimits")->item(1, 2)->text(), QStringLiteral("--"));

    // "Применить" creates the attributes row of the position.
    child<QLineEdit>(p, "AverageDiff")->setText(QStringLiteral("5"));
    // Apply is expected to succeed without a message. Should one appear, this answer closes it and
    // leaves its text in boxes, which the check after the click requires to be empty.
    answer(QMessageBox::Ok);
    child<QPushButton>(p, "ApplyBtn")->click();
    EXPECT_EQ(boxes, QStringList());
    // Only the average difference was typed. The relative difference stayed empty and is stored as
    // Infinity in the new row, not as null or 0.
    EXPECT_EQ(db().rows("select averagediff, relativediff from positions_attributes where position_id = 2"),
              QStringList{QStringLiteral("5|Infinity")});
    // After a successful Apply the field is written again in its display format, so the typed 5
    // becomes 5.00.
    EXPECT_EQ(text(p, "AverageDiff"), QStringLiteral("5.00"));
}

// A temperature is coloured against the limits the position sets: without
// Th and Tbf no value is shown as within them.
TEST_F(PositionPassportTest, TemperaturesAreColouredOnlyAgainstLimitsThatAreSet)
{
    PositionPassport p;
    ASSERT_TRUE(p.positionFound());
    // The items belong to no model: the call under test gets an item and a temperature and sets
    // the colours on the item itself.
    QStandardItem below(QStringLiteral("-3.00"));
    p.colorTemperatureCell(&below, -3);
    EXPECT_EQ(below.foreground().color(), QColor(0, 255, 0));  // Th -0.5
    QStandardItem above(QStringLiteral("0.50"));
    p.colorTemperatureCell(&above, 0.5);
    EXPECT_EQ(above.foreground().color(), QColor(255, 0, 0));  // Tbf -0.1

    // There is no where clause, so the limits of all positions are cleared. A second passport is
    // then built to load them as unset.
    db().exec("update positions_attributes set temperature_h = null, temperature_bf = null");
    PositionPassport unlimited;
    ASSERT_TRUE(unlimited.positionFound());
    // The values cover the regions around the former limits: -30 below Th -0.5, -0.3 between Th
    // and Tbf -0.1, and 0 and 5 above Tbf. An item without a colour reports a brush of style
    // NoBrush.
    for (const double t : {-30.0, -0.3, 0.0, 5.0}) {
        QStandardItem item(QString::number(t));
        unlimited.colorTemperatureCell(&item, t);
        EXPECT_EQ(item.foreground().style(), Qt::NoBrush) << t;
        EXPECT_EQ(item.background().style(), Qt::NoBrush) << t;
    }
}

// Goes through the ways a norm can be chosen: with none set it is applied at once; with one set a
// question comes first, answered once with No and once with Yes.
TEST_F(PositionPassportTest, NormIsAppliedAtOnceFirstAndAfterAQuestionOnceSet)
{
    PositionPassport p;
    auto* norms = child<QComboBox>(p, "NormCombo");

    // The combo starts on index 1, the last norm. Going to index 0 is thus a real change, which
    // setCurrentIndex() needs to send its signal; choosing index 1 again would trigger nothing.
    norms->setCurrentIndex(0);  // no norm yet: no question
    EXPECT_TRUE(HostDialogDriver::instance().seenTitles().isEmpty());
    EXPECT_EQ(p.position->attributes->norm_id, 1);
    EXPECT_EQ(text(p, "AverageDiff"), QStringLiteral("10.00"));
    EXPECT_EQ(text(p, "Roll"), QString());  // "inf" in the norm: not set

    // The question is raised inside setCurrentIndex(), so its answer has to be waiting before that
    // call.
    answer(QMessageBox::No);
    norms->setCurrentIndex(1);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Внимание|Данное действие приведет к сбросу данных. Продолжить?")});
    EXPECT_EQ(p.position->attributes->norm_id, 1);
    EXPECT_EQ(text(p, "AverageDiff"), QStringLiteral("10.00"));
    EXPECT_EQ(norms->currentIndex(), 1);  // the combo shows the choice anyway

    // The hand-typed 3 makes the reset visible: applying the norm again must turn it into 10.00.
    child<QLineEdit>(p, "AverageDiff")->setText(QStringLiteral("3"));
    answer(QMessageBox::Yes);
    norms->setCurrentIndex(0);
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_EQ(text(p, "AverageDiff"), QStringLiteral("10.00"));  // the reset the question warns of
    // Choosing a norm changes the dialog's values alone. The stored row still holds the 2 it
    // started with.
    EXPECT_EQ(db().scalar("select averagediff from positions_attributes where position_id = 1"), QStringLiteral("2"));
}

TEST_F(PositionPassportTest, ApplyWritesTypedFieldsAndKeepsUntouchedValuesUnrounded)
{
    PositionPassport p;
    auto* height = child<QLineEdit>(p, "ConstructHeigth");
    // Keys are sent one at a time so that the validator judges each of them: the x is dropped and
    // the comma is accepted as a decimal sign.
    QTest::keyClicks(height, QStringLiteral("12x,5"));  // the validator lets only a number through
    EXPECT_EQ(height->text(), QStringLiteral("12,5"));
    // The second round starts from fields that the first one has rewritten for display, such as
    // 12.50. A value rounded for display and then read back as input would differ in that round.
    for (int round = 0; round < 2; ++round) {
        child<QPushButton>(p, "ApplyBtn")->click();
        // The relative difference is compared by the server, so "t" states equality of the stored
        // value itself and does not depend on how many digits a text would show. The comma typed
        // in 12,5 arrives as 12.5, and the untouched roll and norm keep their "not set" values.
        EXPECT_EQ(db().rows("select constr_height, relativediff = 0.0020004, averagediff, roll, norm_id "
                            "from positions_attributes where position_id = 1"),
                  QStringList{QStringLiteral("12.5|t|2|Infinity|-1")})
            << round;
    }
    EXPECT_EQ(height->text(), QStringLiteral("12.50"));
    EXPECT_EQ(text(p, "RelativeDiff"), QStringLiteral("0.0020004"));

    // Emptying a field is a valid input that removes the bound: Infinity goes to the database and
    // the limit label falls back to "--".
    child<QLineEdit>(p, "AverageDiff")->clear();
    child<QPushButton>(p, "ApplyBtn")->click();
    EXPECT_EQ(db().scalar("select averagediff from positions_attributes where position_id = 1"), QStringLiteral("Infinity"));
    EXPECT_EQ(text(p, "MaxDefLimits"), QStringLiteral("--"));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(PositionPassportTest, ApplyRefusesAFieldWithoutNumber)
{
    PositionPassport p;
    // A valid change is made along with the bad one, to see that Apply stores neither of them when
    // a single field cannot be read.
    child<QCheckBox>(p, "IsAnaliticCB")->click();
    // setText() does not pass through the validator as key presses do, so this is how a text that
    // is no number gets into the field.
    child<QLineEdit>(p, "Roll")->setText(QStringLiteral("abc"));
    answer(QMessageBox::Ok);
    child<QPushButton>(p, "ApplyBtn")->click();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Внимание|Неверное числовое значение: abc")});
    // The type was changed in the dialog before the click, yet the stored one is still 0: the bad
    // field stops Apply before any of its changes lasts.
    EXPECT_EQ(db().scalar("select position_type from positions where position_id = 1"), QStringLiteral("0"));
    EXPECT_EQ(db().scalar("select roll from positions_attributes where position_id = 1"), QStringLiteral("Infinity"));
}

TEST_F(PositionPassportTest, FailedWriteIsReportedAndLeavesTheDatabaseUnchanged)
{
    // The trigger refuses updates of attributes rows. Position 1 already has such a row, so its
    // Apply runs into the trigger, while writing to the positions table itself is not hindered.
    db().exec("create function refuse_attributes() returns trigger language plpgsql as"
              " $$ begin raise exception 'атрибуты заблокированы'; end $$;"
              "create trigger refuse before update on positions_attributes for each row execute function refuse_attributes();");
    PositionPassport p;
    child<QCheckBox>(p, "IsAnaliticCB")->click();
    child<QLineEdit>(p, "ConstructHeigth")->setText(QStringLiteral("7"));
    answer(QMessageBox::Ok);
    child<QPushButton>(p, "ApplyBtn")->click();
    ASSERT_EQ(boxes.size(), 1);
    // The fixed opening and the server's reason are checked apart, because the server may put
    // words of its own around the text raised by the trigger.
    EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("Внимание|Не удалось сохранить параметры позиции:\n")))
        << boxes.first().toStdString();
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("атрибуты заблокированы"))) << boxes.first().toStdString();
    // The position row was written first and rolled back with the attributes.
    EXPECT_EQ(db().scalar("select position_type from positions where position_id = 1"), QStringLiteral("0"));
    // The fields keep what the user typed.
    EXPECT_EQ(text(p, "ConstructHeigth"), QStringLiteral("7"));
    // The attributes held in memory stay as they were loaded. Only the edit field shows the 7, so
    // the dialog does not take an unsaved value for a stored one.
    EXPECT_TRUE(std::isinf(p.position->attributes->constr_height));
}

// Covers the two count tables, with one column per cycle, and the table of mark elevations, with
// one row per mark and one column per cycle after the name.
TEST_F(PositionPassportTest, CountTablesAndDeformationTable)
{
    PositionPassport p;
    QStandardItemModel* dmCounts = p.dmCountModel();
    EXPECT_EQ(headers(dmCounts), (QStringList{"Цикл 1", "Цикл 2", "Цикл 3"}));
    EXPECT_EQ(dmCounts->headerData(0, Qt::Vertical).toString(), QStringLiteral("Число измерений"));
    // The cycle ID travels with the header item in UserRole, so a column can be mapped to its
    // cycle without reading its title.
    EXPECT_EQ(dmCounts->horizontalHeaderItem(2)->data(Qt::UserRole).toInt(), 3);
    EXPECT_EQ(cell(dmCounts, 0, 0), QStringLiteral("4"));
    EXPECT_EQ(cell(dmCounts, 0, 2), QStringLiteral("4"));
    QStandardItemModel* tsCounts = p.tsCountModel();
    EXPECT_EQ(tsCounts->item(0, 0), nullptr);  // no measurement: an empty cell, not 0
    EXPECT_EQ(cell(tsCounts, 0, 2), QStringLiteral("2"));

    QStandardItemModel* dm = p.dmModel();
    EXPECT_EQ(headers(dm), (QStringList{"Имя", "Цикл 1", "Цикл 2", "Цикл 3"}));
    ASSERT_EQ(dm->rowCount(), 4);
    const int third = rowOf(dm, QStringLiteral("ДМ-3"));
    ASSERT_GE(third, 0);
    EXPECT_EQ(cell(dm, third, 1), QStringLiteral("100.0000"));
    EXPECT_EQ(cell(dm, third, 2), QStringLiteral("<none>"));  // a null elevation is no value
    EXPECT_EQ(cell(dm, third, 3), QStringLiteral("100.0300"));
    // The name cell carries the element ID, here 14 for ДМ-3.
    EXPECT_EQ(dm->item(third, 0)->data(Qt::UserRole).toInt(), 14);
    EXPECT_FALSE(dm->item(third, 3)->isEditable());

    // The view sorts the names in natural order.
    // The view sorts the names in natural order, also after a reload alone.
    const QAbstractItemModel* shown = child<QTableView>(p, "DmMeasTable")->model();
    // Reads the names through the model attached to the view, anew at each call, so it sees the
    // order on screen and not the fill order of dmModel(). In natural order ДМ-10 comes last,
    // where a plain text comparison would put it right after ДМ-1.
    const auto names = [shown] {
        QStringList order;
        for (int r = 0; r < shown->rowCount(); ++r)
            order << cell(shown, r, 0);
        return order;
    };
    EXPECT_EQ(names(), (QStringList{"ДМ-1", "ДМ-2", "ДМ-3", "ДМ-10"}));
    p.onDataTabClicked(0);
    EXPECT_EQ(names(), (QStringList{"ДМ-1", "ДМ-2", "ДМ-3", "ДМ-10"}));
    // An order picked by the user must survive reloadAll() and not fall back to the ascending one.
    child<QTableView>(p, "DmMeasTable")->sortByColumn(0, Qt::DescendingOrder);
    p.reloadAll();
    EXPECT_EQ(names(), (QStringList{"ДМ-10", "ДМ-3", "ДМ-2", "ДМ-1"}));
}

TEST_F(PositionPassportTest, LaterNullElevationOfACycleEmptiesItsCell)
{
    // Two readings of one mark in one cycle: the later one is shown, and a
    // later reading without a value leaves the cell empty, as the state tables
    // count the mark as not measured there.
    db().exec("delete from dm_meas where element_id <> 14;"
              "insert into dm_meas (element_id, cycle_id, date, meas) values (14, 1, '2023-01-12', NULL),"
              " (14, 3, '2023-09-12', 100.04);");
    // In cycle 1 the added null is the later reading beside 100.0000, so the cell becomes empty.
    // In cycle 3 the added 100.04 replaces 100.0300. Cycle 2 gets no new row and held no value
    // before.
    PositionPassport p;
    QStandardItemModel* dm = p.dmModel();
    const int third = rowOf(dm, QStringLiteral("ДМ-3"));
    ASSERT_GE(third, 0);
    EXPECT_EQ(cell(dm, third, 1), QStringLiteral("<none>"));
    EXPECT_EQ(cell(dm, third, 2), QStringLiteral("<none>"));
    EXPECT_EQ(cell(dm, third, 3), QStringLiteral("100.0400"));
}

// Follows the well table from an empty cycle to cycle 3, where the fixed columns are name and
// date, then come the depths, then the mean and the temperature at the lower end of the interval.
TEST_F(PositionPassportTest, WellTableOfTheChosenCycle)
{
    PositionPassport p;
    auto* cycles = child<QComboBox>(p, "CyclesCombo");
    EXPECT_EQ(cycles->currentData().toInt(), 1);
    EXPECT_EQ(p.tsModel()->rowCount(), 2);
    // Wells without a reading in the chosen cycle keep their rows; their date cell is merely
    // empty.
    EXPECT_EQ(cell(p.tsModel(), 0, 1), QStringLiteral("<none>"));

    // A click on the count table's column of cycle 3 chooses that cycle.
    p.onTSCountClicked(p.tsCountModel()->index(0, 1));
    EXPECT_EQ(cycles->currentData().toInt(), 2);
    // Clicking the header does the same as clicking a cell. Sections count from 0, so section 2 is
    // cycle 3.
    p.onTSCountHeaderClicked(2);
    EXPECT_EQ(cycles->currentData().toInt(), 3);
    QStandardItemModel* ts = p.tsModel();
    // The depth columns are gathered from the readings of all wells, which is why ТС-1 has an
    // empty cell at 2 m. The two titles after them carry the limits of the position's interval, 1
    // to 10 m.
    EXPECT_EQ(headers(ts), (QStringList{"Имя", "Дата", "1.0", "2.0", "5.0", "10.0", "12.0", "Ср.Взеш.\n1.0 - 10.0 м",
                                        "Tz\n10.0 м"}));
    const int first = rowOf(ts, QStringLiteral("ТС-1"));
    const int second = rowOf(ts, QStringLiteral("ТС-2"));
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(cell(ts, first, 1), QStringLiteral("12.09.2023"));
    EXPECT_EQ(cell(ts, first, 3), QStringLiteral("<none>"));  // not measured at 2 m
    // Trapezoids over the measured depths from 1 to 10 m: (-0.7 - 0.1) / 2 * 4 = -1.6 between 1
    // and 5 m, and (-0.1 - 0.5) / 2 * 5 = -1.5 between 5 and 10 m. The sum divided by 9 m is
    // -0.34, shown as -0.3. The missing 2 m reading is bridged by the line from 1 to 5 m.
    EXPECT_EQ(cell(ts, first, 7), QStringLiteral("-0.3"));    // (-1.6 - 1.5) / 9
    EXPECT_EQ(cell(ts, first, 8), QStringLiteral("-0.5"));

    const QColor green(0, 255, 0), red(255, 0, 0), limited(200, 200, 100), failed(200, 150, 140);
    // Expected colours by cell, with Th -0.5 and Tbf -0.1. An invalid QVariant means that the role
    // is not set on the item at all, so "no colour" differs from any colour, black included.
    const struct {
        int row, column;
        QVariant text, background;
    } colours[] = {
        {first, 2, green, QVariant()},                // -0.7 < Th
        {first, 4, QVariant(), QVariant()},           // -0.1 = Tbf: no colour
        {first, 5, red, limited},                     // -0.5: Th <= t < Tbf
        {second, 2, red, limited},                    // -0.3
        {second, 5, red, failed},                     // 0.2 > Tbf
        {second, 6, QVariant(), QVariant()},          // 12 m: outside the interval
        {first, 7, red, limited},                     // the mean, without a depth test
    };
    for (const auto& c : colours) {
        const QStandardItem* item = ts->item(c.row, c.column);
        ASSERT_TRUE(item) << c.row << "," << c.column;
        // The roles are read as raw data because foreground() and background() would hand back a
        // default brush for an unset role and blur that difference.
        const QVariant fg = item->data(Qt::ForegroundRole);
        const QVariant bg = item->data(Qt::BackgroundRole);
        EXPECT_EQ(fg.isValid() ? QVariant(fg.value<QBrush>().color()) : QVariant(), c.text) << c.row << "," << c.column;
        EXPECT_EQ(bg.isValid() ? QVariant(bg.value<QBrush>().color()) : QVariant(), c.background)
            << c.row << "," << c.column;
    }
    // Each depth appears once and in ascending order, including 12 m, which lies outside the
    // interval but still gets a column.
    EXPECT_EQ(p.depths(), (QList<double>{1, 2, 5, 10, 12}));
}

// A well read only at 0.5-1 m and one read down to 3.5 m have no mean of
// 3-4 m in the well table: the cell stays empty, never the part's mean.
TEST_F(PositionPassportTest, AWellThatDoesNotCoverTheIntervalHasNoMean)
{
    // The interval becomes 3 to 4 m. Well 21 then ends above it at 1 m, and well 22 ends inside it
    // at 3.5 m.
    db().exec("update positions_attributes set temperature_deep_min = 3, temperature_deep_max = 4;"
              "update ts_meas set meas = '0.5:-0.7|1:-0.5' where element_id = 21;"
              "update ts_meas set meas = '0.5:-0.3|1:-0.2|3.5:0.2' where element_id = 22;");
    PositionPassport p;
    p.onTSCountHeaderClicked(2);
    ASSERT_EQ(child<QComboBox>(p, "CyclesCombo")->currentData().toInt(), 3);
    const QStandardItemModel* ts = p.tsModel();
    // The column is looked up by its title, as its position shifts with the number of measured
    // depths. The title also confirms that the new interval was loaded.
    const int mean = headers(ts).indexOf(QStringLiteral("Ср.Взеш.\n3.0 - 4.0 м"));
    ASSERT_GE(mean, 0) << headers(ts).join(", ").toStdString();
    for (const QString& name : {QStringLiteral("ТС-1"), QStringLiteral("ТС-2")}) {
        const int row = rowOf(ts, name);
        ASSERT_GE(row, 0) << name.toStdString();
        EXPECT_EQ(cell(ts, row, mean), QStringLiteral("<none>")) << name.toStdString();
    }
}

TEST_F(PositionPassportTest, ReadOnlyProjectTreeSwitchesThePosition)
{
    PositionPassport p;
    // The dialog is shown so that the tree is laid out and visualRect() yields a real spot for the
    // mouse click further down.
    p.show();
    QStandardItemModel* tree = p.treeModel();
    auto* view = child<QTreeView>(p, "ProjectTree");
    EXPECT_FALSE(view->isHeaderHidden());
    EXPECT_EQ(tree->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
    EXPECT_EQ(view->columnWidth(0), 400);
    // The count columns are narrow, yet each shows its whole title.
    for (int c = 1; c < tree->columnCount(); ++c) {
        EXPECT_GE(view->columnWidth(c), 30);
        // Strictly wider than the text: a column of exactly the text's width would leave no room
        // for the margins of the header.
        EXPECT_GT(view->columnWidth(c), view->header()->fontMetrics().horizontalAdvance(tree->headerData(c, Qt::Horizontal).toString()));
    }
    EXPECT_FALSE(view->itemsExpandable());

    QStandardItem* project = tree->item(0, 0);
    ASSERT_TRUE(project);
    // Subobjects sit two levels below the project, and the positions are their children. Row 0 is
    // Поз.1 and row 1 is Поз.2.
    QStandardItem* subobject = project->child(0, 0)->child(0, 0);
    ASSERT_TRUE(subobject);
    EXPECT_EQ(subobject->text(), QStringLiteral("Подобъект 1"));
    // Group items cannot be selected, whereas positions can. No item is editable in place.
    EXPECT_FALSE(subobject->isSelectable());
    EXPECT_FALSE(subobject->isEditable());
    EXPECT_TRUE(subobject->font().underline());
    QStandardItem* second = subobject->child(1, 0);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isSelectable());
    EXPECT_FALSE(second->isEditable());
    EXPECT_EQ(subobject->child(0, 1)->text(), QStringLiteral("4"));  // DM marks of "Поз.1"
    EXPECT_EQ(subobject->child(0, 2)->text(), QStringLiteral("-"));  // no RP
    EXPECT_EQ(view->currentIndex(), subobject->child(0, 0)->index());

    // A subobject changes nothing; a position switches the passport.
    p.onTreeClicked(subobject->index());
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Паспорт позиции: Поз.1"));
    // A real click, unlike the direct call before it, also tests that the view is connected to
    // onTreeClicked(). It goes to the viewport, since visualRect() gives viewport coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(second->index()).center());
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Паспорт позиции: Поз.2"));
    EXPECT_EQ(text(p, "PositionID"), QStringLiteral("2"));
    // The rest of the dialog has to follow the title: the tables, the position object and the
    // three list widgets, which keep a position ID of their own and would go on showing position 1
    // if they were not told.
    EXPECT_EQ(p.dmModel()->rowCount(), 0);
    EXPECT_EQ(p.position->position_id, 2);
    EXPECT_EQ(child<DeformationProfileListWidget>(p, "DefListProfiles")->positionId(), 2);
    EXPECT_EQ(child<TemperatureProfileListWidget>(p, "TempListProfiles")->positionId(), 2);
    EXPECT_EQ(child<ContoursListWidget>(p, "ContoursList")->positionId(), 2);
}

TEST_F(PositionPassportTest, SwitchingToAChosenPositionAndPainting)
{
    PositionPassport p;
    // An unknown ID is reported by the return value and leaves the passport without a position.
    // That state is not final, as the next call with a valid ID fills the dialog again.
    EXPECT_FALSE(p.switchToPosition(99));
    EXPECT_FALSE(p.positionFound());
    EXPECT_TRUE(p.switchToPosition(2));
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Паспорт позиции: Поз.2"));
    EXPECT_EQ(child<ContoursListWidget>(p, "ContoursList")->positionId(), 2);

    // The norm combo draws its whole text; its list wraps long texts.
    auto* norms = child<QComboBox>(p, "NormCombo");
    EXPECT_TRUE(qobject_cast<QListView*>(norms->view())->wordWrap());
    // grab() renders the combo into a pixmap and thereby runs its painting. The check asks for a
    // non-null picture, not for a certain look.
    EXPECT_FALSE(norms->grab().isNull());
}

TEST_F(PositionPassportTest, TreeWithoutCountsHasNoHeaderAndOneColumn)
{
    // The view has to be gone before the dialog is built. Without it the tree must still list both
    // positions, merely without its count columns.
    db().exec("drop view positions_counts");
    PositionPassport p;
    EXPECT_TRUE(child<QTreeView>(p, "ProjectTree")->isHeaderHidden());
    QStandardItem* subobject = p.treeModel()->item(0, 0)->child(0, 0)->child(0, 0);
    ASSERT_TRUE(subobject);
    EXPECT_EQ(subobject->rowCount(), 2);
    EXPECT_EQ(subobject->columnCount(), 1);
}

TEST_F(PositionPassportTest, TreeMakesTheFirstItemOfTheCurrentNameCurrent)
{
    // The current position's name is found by text: of two "Поз.1" the first in tree order.
    db().exec("insert into positions (position_id, subobject_id, position, appearence) overriding system value values"
              " (3, 2, 'Поз.1', 1)");
    // Position 3 is made current together with its subobject 2, so that the context is consistent
    // although the name also occurs under subobject 1.
    projectContext().PositionID = 3;
    projectContext().SubobjectID = 2;
    PositionPassport p;
    const QModelIndex current = child<QTreeView>(p, "ProjectTree")->currentIndex();
    // The current item is position 1, although the context names position 3.
    EXPECT_EQ(itemDataFrom(current.data(kItemDataRole)).id, 1);
    // Second subobject, first position: the item of position 3 itself. It is underlined even
    // though the current item is the other one.
    QStandardItem* other = p.treeModel()->item(0, 0)->child(0, 0)->child(1, 0)->child(0, 0);
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->font().underline());
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Паспорт позиции: Поз.1"));
}

// The range is made of the cycles between the two chosen ones, both ends included, in the order of
// the cycle list.
TEST_F(PositionPassportTest, StateCycleRangeRunsBetweenTheCombosInListOrder)
{
    PositionPassport p;
    auto* base = child<QComboBox>(p, "BaseCyclesCombo");
    auto* current = child<QComboBox>(p, "CurrentCyclesCombo");
    EXPECT_EQ(base->currentData().toInt(), 1);
    EXPECT_EQ(current->currentData().toInt(), 3);
    EXPECT_EQ(p.stateCycleRange(), (QVector<int>{1, 2, 3}));

    // Base index 2 is cycle 3 and current index 1 is cycle 2. The ends are put in list order, so
    // the result is 2, 3 and not an empty or a descending range.
    base->setCurrentIndex(2);
    current->setCurrentIndex(1);  // the current cycle before the base cycle
    EXPECT_EQ(p.stateCycleRange(), (QVector<int>{2, 3}));
    current->setCurrentIndex(2);
    EXPECT_EQ(p.stateCycleRange(), (QVector<int>{3}));

    // A cycle the list does not hold is left out.
    current->setItemData(0, 99);
    // The current end is now the unknown ID 99, while the base is still cycle 3. The known end
    // alone makes the range.
    current->setCurrentIndex(0);
    EXPECT_EQ(p.stateCycleRange(), (QVector<int>{3}));
    // With 98 at the base neither end is known, and the range is empty.
    base->setItemData(2, 98);
    EXPECT_EQ(p.stateCycleRange(), QVector<int>());
}

// Checks both state tables, one row per cycle of the range and each cycle judged against the base
// cycle 1.
TEST_F(PositionPassportTest, StateTablesCycleByCycle)
{
    PositionPassport p;
    QStandardItemModel* thermal = p.thermalStatesModel();
    EXPECT_EQ(headers(thermal), (QStringList{"Цикл", "Нет \nИзмерений", "Рабочие", "Ограниченно \nРабочие I",
                                             "Ограниченно \nРабочие II", "Нерабочие", "Т-ра °C", "Состояние\n грунтов"}));
    ASSERT_EQ(thermal->rowCount(), 3);
    EXPECT_EQ(cell(thermal, 0, 0), QStringLiteral("Цикл 1"));
    // A category cell holds the count and, in brackets, the names, followed by a blank. An empty
    // category is a bare "0" without brackets.
    EXPECT_EQ(cell(thermal, 0, 1), QStringLiteral("2 (ТС-1 ТС-2) "));
    EXPECT_EQ(cell(thermal, 0, 7), QStringLiteral("НИ"));
    EXPECT_EQ(cell(thermal, 2, 1), QStringLiteral("0"));
    EXPECT_EQ(cell(thermal, 2, 3), QStringLiteral("1 (ТС-1) "));
    EXPECT_EQ(cell(thermal, 2, 5), QStringLiteral("1 (ТС-2) "));
    // The span of the wells' temperatures. -0.3 lies between Th -0.5 and Tbf -0.1, which matches
    // ТС-1 in the limited column, and 0.0 lies above Tbf, which matches ТС-2 in the failed one.
    EXPECT_EQ(cell(thermal, 2, 6), QStringLiteral("от -0.3 °C до 0.0 °C"));
    EXPECT_EQ(cell(thermal, 2, 7), QStringLiteral("Н"));
    EXPECT_EQ(thermal->item(2, 7)->background().color(), QColor(250, 100, 0));
    // The names are also kept as a list in UserRole, so they need not be cut out of the cell text.
    EXPECT_EQ(thermal->item(2, 5)->data(Qt::UserRole).toStringList(), QStringList{"ТС-2"});

    QStandardItemModel* deformation = p.deformationStatesModel();
    EXPECT_EQ(headers(deformation), (QStringList{"Цикл", "Нет \nИзмерений", "Рабочие", "Ограниченно \nРабочие",
                                                 "Нерабочие", "Перемещение, мм", "Состояние", "Отн. осадка", "Состояние",
                                                 "Состояние \n деформ."}));
    ASSERT_EQ(deformation->rowCount(), 3);
    // In the base cycle a mark is compared with itself, so nothing has moved and the state is a
    // working one.
    EXPECT_EQ(cell(deformation, 0, 6), QStringLiteral("Р"));
    EXPECT_EQ(cell(deformation, 2, 2), QStringLiteral("2 (ДМ-1 ДМ-2) "));
    EXPECT_EQ(cell(deformation, 2, 3), QStringLiteral("1 (ДМ-10) "));
    EXPECT_EQ(cell(deformation, 2, 4), QStringLiteral("1 (ДМ-3) "));
    // ДМ-3 went from 100.0000 to 100.0300 m, which is 30 mm. That is past the upper border of 2.20
    // cm and explains why it is the mark listed as failed.
    EXPECT_EQ(cell(deformation, 2, 5), QStringLiteral("от 0.00 мм\nдо 30.00 мм"));
    EXPECT_EQ(cell(deformation, 2, 6), QStringLiteral("ОР II"));
    EXPECT_EQ(cell(deformation, 2, 7), QStringLiteral("--"));  // no stored profile
    // The closing state repeats that of the displacements: the "--" of the relative settlement
    // neither improves nor worsens it.
    EXPECT_EQ(cell(deformation, 2, 9), QStringLiteral("ОР II"));
    EXPECT_EQ(deformation->item(2, 9)->background().color(), QColor(250, 200, 50));
    EXPECT_EQ(deformation->item(0, 6)->foreground().color(), QColor(0, 255, 0));

    // The range follows the combos only when the tables are rebuilt.
    child<QComboBox>(p, "BaseCyclesCombo")->setCurrentIndex(2);
    EXPECT_EQ(deformation->rowCount(), 3);
    child<QPushButton>(p, "ApplyBtn")->click();
    // Base and current are both cycle 3 now, which leaves one row in either table.
    EXPECT_EQ(p.deformationStatesModel()->rowCount(), 1);
    EXPECT_EQ(p.thermalStatesModel()->rowCount(), 1);
}

TEST_F(PositionPassportTest, DoubleClickListsTheElementsOfACategory)
{
    PositionPassport p;
    QStandardItemModel* deformation = p.deformationStatesModel();
    QStringList shown;
    // The list opens as an input dialog, used here to display names. The callback notes what it
    // shows and rejects it, so that the double click can return.
    HostDialogDriver::instance().answerNext([&shown](QWidget* w) {
        auto* input = qobject_cast<QInputDialog*>(w);
        ASSERT_TRUE(input);
        shown << input->windowTitle() << input->labelText() << input->textValue();
        input->reject();
    });
    p.onStateCellDoubleClicked(deformation->index(2, 2));
    EXPECT_EQ(shown, (QStringList{"Список элементов", "Всего 2", "ДМ-1\nДМ-2"}));

    // The thermal "Нерабочие" column and the columns from 5 on do nothing.
    HostDialogDriver::instance().clearSeen();
    // This cell does hold a name, ТС-2, so it is the column and not an empty category that keeps
    // the dialog away.
    p.onStateCellDoubleClicked(p.thermalStatesModel()->index(2, 5));
    p.onStateCellDoubleClicked(deformation->index(2, 5));
    EXPECT_TRUE(HostDialogDriver::instance().seenTitles().isEmpty());
}

TEST_F(PositionPassportTest, DeletedProfileRefillsTheDeformationTableAlone)
{
    PositionPassport p;
    ASSERT_EQ(cell(p.deformationStatesModel(), 2, 6), QStringLiteral("ОР II"));
    // Readings of marks and of wells are both removed behind the dialog's back. Whichever table is
    // rebuilt afterwards gives itself away by turning to "НИ".
    db().exec("delete from dm_meas where cycle_id = 3; delete from ts_meas;");
    // Qt signals are public, so the test can send the widget's signal itself without deleting a
    // profile by hand.
    emit p.findChild<DeformationProfileListWidget*>(QStringLiteral("DefListProfiles"))->DeleteRequested();
    EXPECT_EQ(cell(p.deformationStatesModel(), 2, 6), QStringLiteral("НИ"));
    // The thermal table still shows the state computed from the deleted readings, which proves
    // that it was not refilled.
    EXPECT_EQ(cell(p.thermalStatesModel(), 2, 7), QStringLiteral("Н"));
}
