/*
 * Runs the well passport dialog against a live database and checks what it shows, what it stores
 * and what it reports. The fixture adds its own rows on top of the base ones, then a test loads
 * element 21, acts through the widgets or the dialog's methods, and reads the outcome back from
 * models and by SQL. Modal windows are answered by a handler that has to be queued before the call
 * that opens them. Success messages are collected by a HostTranscript, while refusals arrive as
 * message boxes.
 */
#include "GgsDbFixture.h"
#include "support/ReadFound.h"

#include "kinds/ggs/GGSElementInspector.h"
#include "kinds/ggs/GGSElementPassport.h"
#include "kinds/ggs/GGSInspectionForm.h"
#include "kinds/ggs/GGSInspectionRecord.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/HostTranscript.h"
#include "support/InspectorPalette.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace {

class GgsPassportTest : public GgsDbTest
{
protected:
    // A fatal assertion or a skip in the base SetUp() only returns from that function, so its
    // outcome is checked before the connection is used.
    void SetUp() override
    {
        GgsDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // x and z get more decimals than the form shows, so a save that wrote the displayed text
        // back would be noticed. "overriding system value" allows an explicit meas_id in an
        // identity column.
        db().exec("insert into states (state_id, note) values ('exist', 'Существует'), ('bad', 'Повреждена')"
                  " on conflict do nothing;"
                  "update ggs_elements set x = 10.12345, z = 5.123456 where element_id = 21;"
                  "insert into ggs_meas (meas_id, element_id, cycle_id, device_id, date, meas, performer_id)"
                  " overriding system value values (2, 21, 2, 1, '2024-03-05', -1.25, 2);");
        // Loaded after the inserts, because a list read earlier could not contain the 'bad' state
        // added above.
        ASSERT_TRUE(projectContext().loadStates());
        ASSERT_TRUE(projectContext().loadCycles());
    }
    // findChild() gives null when the name or the type does not match, and callers dereference the
    // result at once, so both must fit the widget.
    template <class T> T* child(QWidget& d, const char* name) { return d.findChild<T*>(QString::fromLatin1(name)); }
    // Queues the answer to one message box and must be called before the action that raises it.
    // The text is appended when the box opens, so the list has to outlive that action.
    void expectBox(QStringList* texts, QMessageBox::StandardButton button = QMessageBox::Ok)
    {
        HostDialogDriver::instance().answerNext([texts, button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            *texts << box->text();
            box->button(button)->click();
        });
    }
};

} // namespace

// A failed load must leave the dialog without an element (id -1) and still usable: the same object
// then loads element 21.
TEST_F(GgsPassportTest, LoadShowsTheWellItsMeasurementsAndChart)
{
    GGSElementPassport p;
    EXPECT_EQ(p.objectName(), QStringLiteral("GGSElementPassportClass"));
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Паспорт гидрогеологической скважины."));
    EXPECT_FALSE(child<QPushButton>(p, "ApplyBtn")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(p, "ExportDocBtn")->isHidden());
    EXPECT_FALSE(p.loadElement(999));
    EXPECT_EQ(p.elementId(), -1);

    ASSERT_TRUE(p.loadElement(21));
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Паспорт гидрогеологической скважины G1"));
    EXPECT_TRUE(child<QPushButton>(p, "ApplyBtn")->isEnabled());
    // The two coordinates are rounded differently: x 10.12345 appears with three decimals as
    // 10.123, z 5.123456 with four as 5.1235.
    EXPECT_EQ(child<QLineEdit>(p, "XText")->text(), QStringLiteral("10.123"));
    EXPECT_EQ(child<QLineEdit>(p, "ZText")->text(), QStringLiteral("5.1235"));
    EXPECT_EQ(child<QComboBox>(p, "StateCombo")->currentData().toString(), QStringLiteral("exist"));
    QStandardItemModel* m = p.measuresModel();
    ASSERT_EQ(m->rowCount(), 2);
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"Цикл", "Уровень ГВ", "Дата", "Прибор", "Исполнитель"}));
    // Row 1 is the measurement inserted by SetUp(): level -1.25 is shown as -1.2500 and 2024-03-05
    // as 05.03.2024.
    QStringList row;
    for (int c = 0; c < 5; ++c)
        row << m->item(1, c)->text();
    EXPECT_EQ(row, (QStringList{"Цикл 2", "-1.2500", "05.03.2024", "Уровнемер (SN1)", "Петров Петр"}));
    EXPECT_EQ(m->item(1, 0)->data(Qt::UserRole).toInt(), 2);
    auto* chart = child<QLabel>(p, "ChartLabel");
    ASSERT_FALSE(chart->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(chart->pixmap(Qt::ReturnByValue).size(), QSize(800, 300));

    // For a well without measurements the model has no columns at all, not just no rows, and the
    // chart label holds a text instead of a pixmap.
    GGSElementPassport empty;
    ASSERT_TRUE(empty.loadElement(22));
    EXPECT_EQ(empty.measuresModel()->columnCount(), 0);
    EXPECT_EQ(child<QLabel>(empty, "ChartLabel")->text(), QStringLiteral("QChartDiagramm"));
}

// One dialog goes through three refused saves and a successful one, so the edits must survive each
// refusal. The new name O'G1 is typed once and is stored only by the last call.
TEST_F(GgsPassportTest, ApplyRenameRulesAndAFailedUpdate)
{
    GGSElementPassport p;
    ASSERT_TRUE(p.loadElement(21));
    QStringList warnings;
    child<QLineEdit>(p, "ElementName")->setText(QStringLiteral("ГГС.2"));  // in the same position
    expectBox(&warnings);
    p.applyChanges();
    EXPECT_EQ(warnings, QStringList{"Имя \"ГГС.2\" уже есть в базе данных"});
    EXPECT_NE(p.result(), QDialog::Accepted);

    // The apostrophe checks that the name reaches the SQL statement as data and does not end a
    // string literal.
    child<QLineEdit>(p, "ElementName")->setText(QStringLiteral("O'G1"));
    child<QLineEdit>(p, "XText")->setText(QStringLiteral("junk"));
    expectBox(&warnings);
    p.applyChanges();
    EXPECT_EQ(warnings.last(), QStringLiteral("Неверное числовое значение: junk"));
    // Putting back the text as it was shown makes x count as untouched, which the final query
    // relies on: it expects 10.12345, not 10.123.
    child<QLineEdit>(p, "XText")->setText(QStringLiteral("10.123"));

    // The trigger makes the server reject the update, so the failure comes from the database and
    // not from the form's own checks.
    db().exec("create function refuse() returns trigger language plpgsql as $$ begin raise exception 'нельзя'; end $$;"
              "create trigger refuse before update on ggs_elements for each row execute function refuse();");
    // Created just before the failing save, to prove that the error goes to the box and nothing is
    // written to the transcript.
    HostTranscript transcript;
    expectBox(&warnings);
    p.applyChanges();
    EXPECT_TRUE(warnings.last().startsWith(QStringLiteral("Элемент не обновлен:\n")));
    EXPECT_NE(p.result(), QDialog::Accepted);
    EXPECT_EQ(transcript.text(), QString());

    db().exec("drop trigger refuse on ggs_elements");
    // A comma is accepted as the decimal separator: "2,5" is stored as 2.5.
    child<QLineEdit>(p, "HeightText")->setText(QStringLiteral("2,5"));
    p.applyChanges();
    EXPECT_EQ(p.result(), QDialog::Accepted);
    EXPECT_EQ(transcript.text(), QStringLiteral("Элемент O'G1 успешно обновлен"));
    // Fields left as shown keep the stored values unrounded.
    EXPECT_EQ(db().rows("select element_name, x, z, h from ggs_elements where element_id = 21"),
              QStringList{"O'G1|10.12345|5.123456|2.5"});
}

TEST_F(GgsPassportTest, SheetActionsRecomputeTheStateAndRefreshOnlyTheSameWellsPage)
{
    // An object inspector set holding a page of G1 and a page of ГГС.2.
    InspectorPalette palette;
    auto* same = new GGSElementInspector;
    auto* other = new GGSElementInspector;
    palette.add(same);
    palette.add(other);
    ASSERT_TRUE(same->loadElement(21));
    ASSERT_TRUE(other->loadElement(22));
    // The names change behind the loaded pages, so a page can show a new name only if it was read
    // again.
    db().exec("update ggs_elements set element_name = 'G1-new' where element_id = 21;"
              "update ggs_elements set element_name = 'ГГС-new' where element_id = 22;");

    GGSElementPassport p;
    ASSERT_TRUE(p.loadElement(21));
    HostTranscript transcript;
    // Runs while createSheet() has its form open. It picks the state by its stored id and saves,
    // which is what changes the element's state to 'bad'.
    HostDialogDriver::instance().answerNext([](QWidget* w) {
        auto* sheet = qobject_cast<GGSInspectionForm*>(w);
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->newSheet);
        sheet->findChild<QComboBox*>(QStringLiteral("StateCombo"))->setCurrentIndex(
            sheet->findChild<QComboBox*>(QStringLiteral("StateCombo"))->findData(QStringLiteral("bad")));
        sheet->save();
    });
    p.createSheet();
    EXPECT_EQ(db().scalar("select state_id from ggs_elements where element_id = 21"), QStringLiteral("bad"));
    EXPECT_EQ(child<QComboBox>(p, "StateCombo")->currentData().toString(), QStringLiteral("bad"));
    QStandardItemModel* m = p.inspectionsModel();
    // The model is laid out with a column per inspection sheet and a row per inspected item; row
    // 11 holds the resulting state.
    ASSERT_EQ(m->columnCount(), 1);
    EXPECT_EQ(m->horizontalHeaderItem(0)->text(), QStringLiteral("Цикл 1"));
    EXPECT_EQ(m->verticalHeaderItem(3)->text(), QStringLiteral("Крышка ствола"));
    EXPECT_EQ(m->item(0, 0)->text(), QStringLiteral("Нет"));
    EXPECT_EQ(m->item(11, 0)->text(), QStringLiteral("Повреждена"));
    EXPECT_EQ(same->findChild<QLineEdit*>(QStringLiteral("Name"))->text(), QStringLiteral("G1-new"));
    EXPECT_EQ(other->findChild<QLineEdit*>(QStringLiteral("Name"))->text(), QStringLiteral("ГГС.2"));

    // Actions without a current column do nothing; delete of the only sheet gives the default state.
    p.editSheet();
    p.deleteSheet();
    EXPECT_EQ(m->columnCount(), 1);
    // The current column tells deleteSheet() which sheet to remove, so the same call now has an
    // effect.
    child<QTableView>(p, "InspectionView")->setCurrentIndex(m->index(0, 0));
    p.deleteSheet();
    EXPECT_EQ(m->columnCount(), 0);
    EXPECT_EQ(db().scalar("select state_id from ggs_elements where element_id = 21"), QStringLiteral("exist"));
    // The transcript joins messages without a separator, so the two texts run together. The double
    // space in the first one is part of the message.
    EXPECT_EQ(transcript.text(), QStringLiteral("Для ГГС  G1-new успешно создана ведомость обследования"
                                                "Для ГГС G1-new удалена ведомость обследования"));
}

TEST_F(GgsPassportTest, PicturesAndMeasurementActions)
{
    GGSElementPassport p;
    ASSERT_TRUE(p.loadElement(21));
    // The sizes differ so that the size read back tells which picture was kept.
    QPixmap red(10, 10), blue(12, 12);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    EXPECT_TRUE(p.saveFile(red, QStringLiteral("abris")));
    // Saving under a kind that already has a picture replaces it: one row remains, and it reads
    // back as 12 by 12.
    EXPECT_TRUE(p.saveFile(blue, QStringLiteral("abris")));
    EXPECT_EQ(db().scalar("select count(*) from ggs_files where element_id = 21"), QStringLiteral("1"));
    EXPECT_EQ(valueRead(p.readFile(QStringLiteral("abris"))).size(), QSize(12, 12));
    // A kind with no stored picture is read as a null pixmap, not as a failure.
    EXPECT_TRUE(valueRead(p.readFile(QStringLiteral("geocol"))).isNull());

    QStringList asked;
    auto* view = child<QTableView>(p, "MeasuresView");
    p.deleteMeasure();  // no current cell: nothing
    // The current cell's row names the measurement, whichever column it is in. Answering No leaves
    // the selection in place, so the second call needs no new one.
    view->setCurrentIndex(p.measuresModel()->index(0, 1));
    expectBox(&asked, QMessageBox::No);
    p.deleteMeasure();
    EXPECT_EQ(db().scalar("select count(*) from ggs_meas where element_id = 21"), QStringLiteral("2"));
    expectBox(&asked, QMessageBox::Yes);
    p.deleteMeasure();
    EXPECT_EQ(asked, (QStringList{"Измерение будет удалено", "Измерение будет удалено"}));
    EXPECT_EQ(db().scalar("select count(*) from ggs_meas where element_id = 21"), QStringLiteral("1"));
    EXPECT_EQ(p.measuresModel()->rowCount(), 1);
}
