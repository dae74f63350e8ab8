/*
 * Drives the list windows of cycles, devices and performers together with their editors, as a user
 * would, against a test database. A test first queues a handler with HostDialogDriver and then
 * calls the button's slot; the slot blocks while its dialog is open, and the handler types, clicks
 * and checks in there. Handlers for boxes that such a dialog opens are queued inside the outer
 * handler, just before the click that brings them up. Afterwards the tests read the list entries,
 * the captions and the database rows, and the fixture checks that no queued answer is left over
 * and no dialog went unanswered.
 */
#include "MeasuresFixture.h"
#include "hostqt/iconlibrary.h"
#include "hostui/HostApplicationSetup.h"
#include "measures/CatalogListForm.h"
#include "measures/CycleForm.h"
#include "measures/CyclesListForm.h"
#include "measures/DeviceForm.h"
#include "measures/DevicesListForm.h"
#include "measures/PerformerForm.h"
#include "measures/PerformersListForm.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/HostTranscript.h"
#include "support/NoConnectionText.h"
#include "support/StatementCounter.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace act = HostDialogActions;

namespace {

// Returns the texts of a list in order and appends " [bold]" to an entry that is both underlined
// and of weight 75, so that one comparison covers text and highlighting. The name must be that of
// a QListWidget in the form.
QStringList entries(QWidget* form, const char* list)
{
    QStringList texts;
    auto* widget = form->findChild<QListWidget*>(list);
    for (int i = 0; i < widget->count(); ++i)
        texts << widget->item(i)->text() + (widget->item(i)->font().underline() && widget->item(i)->font().weight() == 75
                                                ? QStringLiteral(" [bold]")
                                                : QString());
    return texts;
}

// Sets the current row, which is what the edit, delete and mark commands of the forms work on.
void selectEntry(QWidget* form, const char* list, int row)
{
    form->findChild<QListWidget*>(list)->setCurrentRow(row);
}

QString labelText(QWidget* form, const char* name)
{
    return form->findChild<QLabel*>(name)->text();
}

// The forms are held as plain widgets where this is called, so the cast that succeeds picks the
// reload to run; the other two give null and are skipped.
void reloadList(QWidget* form)
{
    if (auto* cycles = qobject_cast<CyclesListForm*>(form))
        cycles->reload();
    if (auto* devices = qobject_cast<DevicesListForm*>(form))
        devices->reload();
    if (auto* performers = qobject_cast<PerformersListForm*>(form))
        performers->reload();
}

// What one message box said, kept because the box is gone by the time the test compares it.
struct Box
{
    QString title, text;
};

// Answers the next modal box with the button and notes what it said.
void answerBox(QVector<Box>* seen, const QString& button)
{
    // The handler runs later, when the box opens, so the button is captured by value. The vector
    // is captured as a pointer and has to outlive the box.
    HostDialogDriver::instance().answerNext([seen, button](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        // If another kind of dialog comes up, the marker text is noted in place of the message,
        // and the comparison in the test then shows it.
        seen->push_back({dialog->windowTitle(), box ? box->text() : QStringLiteral("<no box>")});
        act::click(dialog, button);
    });
}


} // namespace

// Puts the host's shared state into a known condition before a test and checks the dialog
// bookkeeping after it, on top of what the database fixture does.
class CatalogFormsTest : public MeasuresDbTest
{
protected:
    void SetUp() override
    {
        MeasuresDbTest::SetUp();
        // The forms look for their icon library in this directory. Resetting it here also undoes
        // the false path one of the tests sets.
        ctx().ModuleDir = QStringLiteral(VELKA_MODULE_DIR "/");
        // With -1 neither a base nor a current cycle is chosen, so a list starts without a
        // highlighted entry and with empty captions.
        ctx().BaseCycleID = ctx().CurrentCycleID = -1;
        HostDialogDriver::instance().resetUnanswered();
    }
    void TearDown() override
    {
        // An answer still waiting means that an expected dialog did not open; an unanswered one
        // means that a dialog opened which the test had not foreseen.
        EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
        EXPECT_EQ(HostDialogDriver::instance().unanswered(), 0);
        // Answers left by a failed test are dropped, as they would otherwise reply to the first
        // dialog of the next one.
        HostDialogDriver::instance().clearAnswers();
        setIconLibrariesMissing(false);
        MeasuresDbTest::TearDown();
    }
};

TEST_F(CatalogFormsTest, CyclesListShowsBaseAndCurrentBoldInBothCaptions)
{
    // The description is NULL, so the entry must end after the dates, without a dangling
    // separator.
    db().exec("insert into cycles (number, date_start, date_end, description) values (3, '2024-01-01', '2024-01-31', NULL)");
    CyclesListForm form;
    EXPECT_EQ(entries(&form, "Cycles"),
              (QStringList{"1 - 01.03.23 - 31.03.23 - весна", "2 - 01.09.23 - 30.09.23 - осень", "3 - 01.01.24 - 31.01.24"}));
    EXPECT_EQ(labelText(&form, "SourceCycle"), "");
    // The id of the row travels with the entry as user data, apart from the visible text.
    EXPECT_EQ(form.findChild<QListWidget*>("Cycles")->item(0)->data(Qt::UserRole).toInt(), 1);

    // The same cycle becomes base and then current. The row is selected before each call because
    // the slots work on the current row.
    selectEntry(&form, "Cycles", 1);
    form.SetSourceId_triggered();
    selectEntry(&form, "Cycles", 1);
    form.SetCurrentId_Triggered();
    EXPECT_EQ(ctx().BaseCycleID, 2);
    EXPECT_EQ(ctx().CurrentCycleID, 2);
    // A cycle holding both roles gets the highlighting once, and its neighbour stays plain.
    EXPECT_EQ(entries(&form, "Cycles")[1], "2 - 01.09.23 - 30.09.23 - осень [bold]");
    EXPECT_EQ(entries(&form, "Cycles")[0], "1 - 01.03.23 - 31.03.23 - весна");
    EXPECT_EQ(labelText(&form, "SourceCycle"), "2 - 01.09.23 - 30.09.23 - осень");
    EXPECT_EQ(labelText(&form, "CurrentCycle"), "2 - 01.09.23 - 30.09.23 - осень");

    // The base cycle goes: its id and caption stay, no entry is bold for it.
    db().exec("delete from cycles where cycle_id = 2");
    form.reload();
    EXPECT_EQ(ctx().BaseCycleID, 2);
    EXPECT_EQ(labelText(&form, "SourceCycle"), "2 - 01.09.23 - 30.09.23 - осень");
    EXPECT_EQ(entries(&form, "Cycles").filter("[bold]").size(), 0);

    // With the table empty, a reload must also remove the entries shown before.
    db().exec("delete from cycles");
    form.reload();
    EXPECT_TRUE(entries(&form, "Cycles").isEmpty());
}

TEST_F(CatalogFormsTest, CyclesContextMenu)
{
    CyclesListForm form;
    // Shared with the timer's handler, so the list stays valid even if the handler should run
    // after this function has returned.
    auto texts = std::make_shared<QStringList>();
    // prepare_context blocks while its menu is open, so the timer has to be started beforehand. It
    // fires inside the menu's event loop, reads the actions and closes the menu, which lets the
    // call below return.
    QTimer::singleShot(50, [texts] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                *texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
            menu->close();
        }
    });
    form.prepare_context(QPoint(5, 5));
    EXPECT_EQ(*texts, (QStringList{"Установить исходным", "Установить текущим", "-", "Создать", "Редактировать", "-",
                                   "Удалить"}));
}

TEST_F(CatalogFormsTest, CreateAndEditACycle)
{
    // Emptied so that the size checked after saving comes from the form's own work and not from
    // entries left in the shared context.
    ctx().Cycles.clear();
    CyclesListForm form;
    // Queued before the button's slot is called, since that call returns only after the dialog has
    // closed.
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Цикл измерений");
        // The new cycle starts the day after the last one ends (cycle 2, 30.09.23).
        EXPECT_EQ(d->findChild<QDateEdit*>("DateBegin")->date(), QDate(2023, 10, 1));
        // The offered end lies one month after the offered start: 1 October gives 1 November.
        EXPECT_EQ(d->findChild<QDateEdit*>("DateEnd")->date(), QDate(2023, 11, 1));
        EXPECT_EQ(act::find(d, "CycleStatus")->property("currentText").toString(), "План");
        // Cycles 1 and 2 exist: the next one is offered.
        EXPECT_EQ(act::find(d, "CycleNumber")->property("value").toInt(), 3);
        act::setText(d, "CycleNumber", "7");
        act::setText(d, "DateBegin", "2024-03-01");
        act::setText(d, "DateEnd", "2024-03-31");
        act::choose(d, "CycleStatus", "Активный");
        // The quote, the backslash, %1 and $1 have a meaning in SQL or in text templates. They
        // must reach the table and the list entry unchanged.
        act::setText(d, "Description", "весна'24 \\ %1 $1");
        act::click(d, "SaveBtn");
    });
    form.CreateBtn_clicked();
    // rows() joins the columns of a row with "|". The last column shows that the caption
    // "Активный" is stored as 1.
    EXPECT_EQ(db().rows("select number, date_start, date_end, description, cycle_status from cycles where number = 7"),
              QStringList{"7|2024-03-01|2024-03-31|весна'24 \\ %1 $1|1"});
    EXPECT_EQ(entries(&form, "Cycles").last(), "7 - 01.03.24 - 31.03.24 - весна'24 \\ %1 $1");
    EXPECT_EQ(ctx().Cycles.size(), 3);  // the cache follows

    // Edit: a number outside 0–99 written elsewhere is shown and kept.
    db().exec("update cycles set number = 150, cycle_status = 2 where number = 7");
    // The new cycle is the third entry. The selection is made before EditBtn_clicked, which opens
    // the editor for the current row.
    selectEntry(&form, "Cycles", 2);
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        EXPECT_EQ(act::find(d, "CycleNumber")->property("value").toInt(), 150);
        EXPECT_EQ(act::find(d, "CycleStatus")->property("currentText").toString(), "Завершен");
        EXPECT_EQ(d->findChild<QPlainTextEdit*>("Description")->toPlainText(), "весна'24 \\ %1 $1");
        act::setText(d, "Description", "O'Brien");
        act::click(d, "SaveBtn");
    });
    form.EditBtn_clicked();
    EXPECT_EQ(db().rows("select number, description, cycle_status from cycles where number = 150"),
              QStringList{"150|O'Brien|2"});

    // A status none of the three captions names is kept as it is.
    db().exec("update cycles set cycle_status = 7 where number = 150");
    // The unknown status is shown as its number, so saving without touching the field writes 7
    // back.
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        EXPECT_EQ(act::find(d, "CycleStatus")->property("currentText").toString(), "7");
        act::click(d, "SaveBtn");
    });
    form.EditBtn_clicked();
    EXPECT_EQ(db().scalar("select cycle_status from cycles where number = 150"), "7");

    // Cancelled: nothing changes. With 99 taken, the lowest free number is offered.
    db().exec("update cycles set number = 99 where number = 150; update cycles set number = 0 where number = 1");
    // The numbers in use are now 0, 2 and 99. One more than the highest would leave the range, so
    // the gap at 1 is offered.
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        EXPECT_EQ(act::find(d, "CycleNumber")->property("value").toInt(), 1);
        act::setText(d, "Description", "x");
        // Typing a description makes Cancel ask first. The answer to that question must be queued
        // before the click, because the click does not return until the box is closed.
        HostDialogDriver::instance().answerNext([](QWidget* box) { act::click(box, "Закрыть без сохранения"); });
        act::click(d, "CancelBtn");
    });
    form.CreateBtn_clicked();
    EXPECT_EQ(db().scalar("select count(*) from cycles"), "3");
}

// A cycle that would end before it starts is not written: the user is told
// why and the dialog stays open to mend the dates.
TEST_F(CatalogFormsTest, ACycleEndingBeforeItStartsIsRefused)
{
    CyclesListForm form;
    const QString before = db().scalar("select count(*) from cycles");
    // Filled inside the handlers and compared after the editor has closed, so the labels need not
    // exist any more.
    QString told;
    HostDialogDriver::instance().answerNext([&told](QWidget* d) {
        act::setText(d, "DateBegin", "2024-03-31");
        act::setText(d, "DateEnd", "2024-03-01");
        HostDialogDriver::instance().answerNext([&told](QWidget* box) {
            // The name is the one Qt gives the text label inside its own message boxes.
            told = box->findChild<QLabel*>("qt_msgbox_label")->text();
            act::accept(box);
        });
        // Returns after the warning has been accepted, with the editor still open, so the next
        // lines can correct the end date in the same dialog.
        act::click(d, "SaveBtn");
        EXPECT_TRUE(d->isVisible());
        act::setText(d, "DateEnd", "2024-04-30");
        act::click(d, "SaveBtn");
    });
    form.CreateBtn_clicked();
    EXPECT_EQ(told, QStringLiteral("Дата окончания цикла 01.03.2024 раньше даты его начала 31.03.2024. Исправьте даты."));
    // Just one cycle was added, so the refused first attempt left no row.
    EXPECT_EQ(db().scalar("select count(*) from cycles"), QString::number(before.toInt() + 1));
    EXPECT_EQ(db().scalar("select count(*) from cycles where date_start = '2024-03-31' and date_end = '2024-04-30'"),
              "1");
}

TEST_F(CatalogFormsTest, EditingADeletedCycleCannotSave)
{
    CyclesListForm form;
    // Selected while the row still exists. The list keeps showing the cycle after the delete
    // below, as it would when somebody else removes it.
    selectEntry(&form, "Cycles", 0);
    db().exec("delete from cycles where cycle_id = 1");
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        // Saving is blocked when the record could not be read, so empty fields cannot be written
        // under an id that no longer exists.
        EXPECT_FALSE(act::find(d, "SaveBtn")->isEnabled());
        EXPECT_EQ(d->findChild<QLabel*>("LoadError")->text(), "Запись не найдена в базе данных.");
        act::click(d, "CancelBtn");
    });
    form.EditBtn_clicked();
    EXPECT_EQ(db().scalar("select count(*) from cycles"), "1");
}

TEST_F(CatalogFormsTest, FailedCycleWriteIsReportedAndKeepsTheDialogOpen)
{
    // Makes the server refuse the write: the text typed below has 14 characters. The descriptions
    // already in the table are short enough for the constraint to be added.
    db().exec("alter table cycles add constraint short_description check (length(description) < 10)");
    CyclesListForm form;
    // Catches what the host prints from here on, which is where the database error is reported.
    HostTranscript out;
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        act::setText(d, "Description", "слишком длинно");
        act::click(d, "SaveBtn");
        // The input survives a failed write, so the user can shorten the text and save again.
        EXPECT_TRUE(d->isVisible());  // still open
        HostDialogDriver::instance().answerNext([](QWidget* box) { act::click(box, "Закрыть без сохранения"); });
        act::click(d, "CancelBtn");
    });
    form.CreateBtn_clicked();
    EXPECT_TRUE(out.text().contains("Ошибка записи в базу данных:\n")) << out.text().toStdString();
    EXPECT_TRUE(out.text().contains("short_description"));
    EXPECT_EQ(db().scalar("select count(*) from cycles"), "2");
}

// A new cycle whose status cannot be written is not left behind half made:
// saving again after the message writes one cycle, not two.
TEST_F(CatalogFormsTest, FailedStatusOfANewCycleWritesNoCycle)
{
    // Refuses only the status 1, which the caption "Активный" stands for. The same dialog can
    // therefore fail first and then succeed with "План", stored as 0.
    db().exec("alter table cycles add constraint no_active check (cycle_status <> 1)");
    CyclesListForm form;
    HostTranscript out;
    HostDialogDriver::instance().answerNext([this](QWidget* d) {
        act::setText(d, "Description", "зима");
        act::choose(d, "CycleStatus", "Активный");
        act::click(d, "SaveBtn");
        EXPECT_TRUE(d->isVisible());
        // Checked between the two attempts, while the dialog is open: a row left by the first one
        // would show here, and would make two rows in the last check of the test.
        EXPECT_EQ(db().scalar("select count(*) from cycles where description = 'зима'"), "0");
        act::choose(d, "CycleStatus", "План");
        act::click(d, "SaveBtn");
    });
    form.CreateBtn_clicked();
    EXPECT_TRUE(out.text().contains("no_active")) << out.text().toStdString();
    EXPECT_EQ(db().rows("select cycle_status from cycles where description = 'зима'"), QStringList{"0"});
}

TEST_F(CatalogFormsTest, DeleteGuardsAndQuestions)
{
    // The cycle, device and performer with id 1 get a measure in dm_meas, those with id 2 one in
    // rp_meas. This gives every catalogue a row for each of the two ways a delete is stopped.
    db().exec("insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id) values (11, 1, 1, '2023-03-05', 1, 1);"
              "insert into rp_elements (element_id, element_name, position_id) overriding system value values (21, 'РП1', 1);"
              "insert into rp_meas (element_id, cycle_id, device_id, date, meas, performer_id) values (21, 2, 2, '2023-09-05', 1, 2)");
    // One catalogue with its texts, so the same sequence of deletes runs over all three forms.
    struct Case
    {
        std::function<QWidget*()> make;
        const char* list;
        int usedRow;       // used by dm_meas: refused
        int rpOnlyRow;     // used only by rp_meas: the question, then the schema refuses
        QString refusal;
        QString question;  // of rpOnlyRow
        QString table;
    };
    const Case cases[] = {
        {[] { return new CyclesListForm; }, "Cycles", 0, 1, "Цикл содержит измерения. Удаление невозможно!",
         "Удалить цикл измерений 2 - 01.09.23 - 30.09.23 - осень ?", "cycles"},
        {[] { return new DevicesListForm; }, "Devices", 0, 1, "Устройстро содержит измерения. Удаление невозможно!",
         "Удалить устройство Тахеометр - 5678 - тахеометр ?", "devices"},
        {[] { return new PerformersListForm; }, "Performers", 0, 1,
         "Исполнителем выполнены измерения. Удаление невозможно!", "Удалить исполнителя Петров - техник ?", "performers"},
    };
    for (const Case& c : cases) {
        // The factories return bare pointers; this owns the form until the end of the pass.
        std::unique_ptr<QWidget> form(c.make());
        // The form is known only as a QWidget, so the slot is called by its name. A renamed slot
        // would still compile here and fail when the test runs.
        const auto remove = [&] { QMetaObject::invokeMethod(form.get(), "DeleteBtn_clicked"); };
        QVector<Box> seen;

        selectEntry(form.get(), c.list, c.usedRow);
        answerBox(&seen, "Ok");
        remove();
        // Stops the test if no box came up, before the vector is indexed.
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0].title, "Внимание");
        EXPECT_EQ(seen[0].text, c.refusal);

        selectEntry(form.get(), c.list, c.rpOnlyRow);
        // The answer "No" ends the attempt at the question, which is enough to compare its
        // wording.
        answerBox(&seen, "No");
        remove();
        ASSERT_EQ(seen.size(), 2);
        EXPECT_EQ(seen[1].text, c.question);

        HostTranscript out;
        selectEntry(form.get(), c.list, c.rpOnlyRow);
        // This time the delete is really sent. The measure in rp_meas still refers to the row, so
        // the server refuses, the error is printed and both rows stay.
        answerBox(&seen, "Yes");
        remove();
        EXPECT_TRUE(out.text().contains("Ошибка записи в базу данных:\n")) << c.table.toStdString();
        EXPECT_EQ(db().scalar("select count(*) from " + c.table), "2");

        // A row nobody uses goes.
        db().exec("insert into " + c.table + " default values");
        // The list was filled before the insert; without a reload the new row would have no entry
        // to select at index 2.
        reloadList(form.get());
        selectEntry(form.get(), c.list, 2);
        answerBox(&seen, "Yes");
        remove();
        // Back at two rows: the unused one was deleted and the two referenced ones are still
        // there. The list follows without another reload from the test.
        EXPECT_EQ(db().scalar("select count(*) from " + c.table), "2") << c.table.toStdString();
        EXPECT_EQ(entries(form.get(), c.list).size(), 2);
    }
}

TEST_F(CatalogFormsTest, DevicesAndPerformersCreateAndEdit)
{
    DevicesListForm devices;
    EXPECT_EQ(entries(&devices, "Devices"), (QStringList{"Нивелир - 1234 - нивелир", "Тахеометр - 5678 - тахеометр"}));
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Прибор");
        act::setText(d, "Name", "O'Brien \"GPS\"");
        act::setText(d, "Serial", "1234");  // a duplicate serial is accepted
        act::click(d, "SaveBtn");
    });
    devices.CreateBtn_clicked();
    // With no description typed, the entry ends after the serial.
    EXPECT_EQ(entries(&devices, "Devices").last(), "O'Brien \"GPS\" - 1234");
    selectEntry(&devices, "Devices", 2);
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        act::setText(d, "Description", "%1 \\ $1");
        act::click(d, "SaveBtn");
    });
    devices.EditBtn_clicked();
    // The fixture's devices have the ids 1 and 2, so the condition picks the one created here. The
    // name typed at creation must survive an edit that changed only the description.
    EXPECT_EQ(db().rows("select name, serial, description from devices where device_id > 2"),
              QStringList{"O'Brien \"GPS\"|1234|%1 \\ $1"});

    PerformersListForm performers;
    EXPECT_EQ(entries(&performers, "Performers"), (QStringList{"Иванов - геодезист", "Петров - техник"}));
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Исполнитель");
        act::setText(d, "Name", "O'Brien");
        act::setText(d, "FullName", "Patrick O'Brien");
        act::click(d, "SaveBtn");
    });
    performers.CreateBtn_clicked();
    // A performer's entry shows name and post. The post is still empty, so the name stands alone
    // and the full name does not appear.
    EXPECT_EQ(entries(&performers, "Performers").last(), "O'Brien");
    selectEntry(&performers, "Performers", 2);
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        EXPECT_EQ(act::find(d, "FullName")->property("text").toString(), "Patrick O'Brien");
        act::setText(d, "Post", "инженер");
        act::click(d, "SaveBtn");
    });
    performers.EditBtn_clicked();
    EXPECT_EQ(db().rows("select fullname, name, post from performers where performer_id > 2"),
              QStringList{"Patrick O'Brien|O'Brien|инженер"});

    // A performer deleted meanwhile cannot be saved over.
    selectEntry(&performers, "Performers", 2);
    db().exec("delete from performers where performer_id > 2");
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        EXPECT_FALSE(act::find(d, "SaveBtn")->isEnabled());
        // The fields stay empty when the record cannot be read. Nothing was typed, so Cancel
        // closes the editor without a question.
        EXPECT_EQ(act::find(d, "Name")->property("text").toString(), "");
        act::click(d, "CancelBtn");
    });
    performers.EditBtn_clicked();
    EXPECT_EQ(db().scalar("select count(*) from performers"), "2");
}

TEST_F(CatalogFormsTest, ListsWithoutConnectionKeepWhatTheyShow)
{
    DevicesListForm devices;
    PerformersListForm performers;
    CyclesListForm cycles;
    // The three forms have filled their lists by now, so the reloads below have something to lose.
    dropConnection();
    HostTranscript out;
    devices.reload();
    performers.reload();
    cycles.reload();
    // One message for each reload. The entries counted next must be the ones loaded before the
    // connection went.
    EXPECT_EQ(withoutNoConnectionAdvice(out.text()).count("\nНе установлено соединение с базой данных\n"), 3);
    EXPECT_EQ(entries(&devices, "Devices").size(), 2);
    EXPECT_EQ(entries(&performers, "Performers").size(), 2);
    EXPECT_EQ(entries(&cycles, "Cycles").size(), 2);
}

TEST_F(CatalogFormsTest, IconsFromTheLibraryOrThreeDots)
{
    {
        // Lives in a block of its own, so the form is gone before the library is examined directly
        // and then declared missing.
        DevicesListForm form;
        auto* create = form.findChild<QToolButton*>("CreateBTN");
        EXPECT_FALSE(create->icon().isNull());
        EXPECT_EQ(create->iconSize(), QSize(16, 16));
        EXPECT_FALSE(form.findChild<QToolButton*>("DeleteBTN")->icon().isNull());
        EXPECT_FALSE(form.findChild<QToolButton*>("EditBTN")->icon().isNull());
    }
    HostIconLibrary* library = loadIconLibrary(QStringLiteral(VELKA_MODULE_DIR "/PE_RESOURCES.dll"));
    ASSERT_NE(library, nullptr);
    for (int id : {101, 103, 106})
        EXPECT_EQ(icon(library, id).size(), QSize(16, 16)) << id;
    EXPECT_TRUE(icon(library, 999).isNull());
    // A path with a detour must lead back to the library already loaded, shown by the equal
    // pointer.
    EXPECT_EQ(loadIconLibrary(QStringLiteral(VELKA_MODULE_DIR "/../module/PE_RESOURCES.dll")), library);

    // Simulates a missing library. The forms have to be built after this call, as in the loop
    // below; TearDown switches it off again even if a check stops the test.
    setIconLibrariesMissing(true);
    for (QWidget* form : std::initializer_list<QWidget*>{new CyclesListForm, new DevicesListForm, new PerformersListForm}) {
        for (const char* name : {"CreateBTN", "EditBTN", "DeleteBTN"}) {
            auto* button = form->findChild<QToolButton*>(name);
            // Without an icon the button needs a text, or it would be an empty square.
            EXPECT_TRUE(button->icon().isNull()) << name;
            EXPECT_EQ(button->text(), "...");
        }
        delete form;
    }
    // A directory that does not exist must have the same effect on the icon as the simulated
    // absence, which is switched off on the next line.
    ctx().ModuleDir = "/nonexistent/";
    setIconLibrariesMissing(false);
    CyclesListForm elsewhere;
    EXPECT_TRUE(elsewhere.findChild<QToolButton*>("CreateBTN")->icon().isNull());
}

// Under the C locale scripts/run gives, the host's own conventions hold: a cycle's date is typed
// and shown as dd.MM.yyyy.
TEST_F(CatalogFormsTest, CycleDatesAreTypedAndShownDayMonthYearWhateverTheLocale)
{
    // Holds the default locale, which installHostLocale replaces for the whole process. The last
    // line of the test puts it back.
    const QLocale before;
    installHostLocale();
    ctx().Cycles.clear();
    CyclesListForm form;
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        auto* begin = d->findChild<QDateEdit*>("DateBegin");
        EXPECT_EQ(begin->displayFormat(), "dd.MM.yyyy");
        begin->setFocus();
        // Typed section by section, as the keyboard fills day, month and year.
        for (const auto& [section, typed] : {std::pair{QDateTimeEdit::DaySection, "01"},
                                             std::pair{QDateTimeEdit::MonthSection, "03"},
                                             std::pair{QDateTimeEdit::YearSection, "2024"}}) {
            // Typed digits go into the selected section, so each part of the date is chosen before
            // it is filled.
            begin->setSelectedSection(section);
            QTest::keyClicks(begin, typed);
        }
        EXPECT_EQ(begin->date(), QDate(2024, 3, 1)) << begin->text().toStdString();
        act::setText(d, "CycleNumber", "8");
        // The end has to move along with the start: an end before 1 March 2024, such as the
        // offered one in 2023, would be refused on saving.
        act::setText(d, "DateEnd", "2024-03-31");
        act::click(d, "SaveBtn");
    });
    form.CreateBtn_clicked();
    EXPECT_EQ(db().rows("select date_start from cycles where number = 8"), QStringList{"2024-03-01"});
    // Takes the last entry, where the cycle created above stands.
    selectEntry(&form, "Cycles", form.findChild<QListWidget*>("Cycles")->count() - 1);
    // Read inside the handler and compared later, since the date field does not outlive the
    // dialog.
    QString shown;
    HostDialogDriver::instance().answerNext([&shown](QWidget* d) {
        shown = d->findChild<QDateEdit*>("DateBegin")->text();
        act::click(d, "CancelBtn");
    });
    form.EditBtn_clicked();
    EXPECT_EQ(shown, "01.03.2024");
    QLocale::setDefault(before);
}

// Only a new cycle is offered a number from the database: the editor of an
// existing one shows its own and does not ask for the next free one.
TEST_F(CatalogFormsTest, OnlyANewCycleAsksForTheNextFreeNumber)
{
    CyclesListForm form;
    selectEntry(&form, "Cycles", 0);
    // The edit pass goes first and leaves the table unchanged, so the create pass still finds the
    // numbers 1 and 2 in use.
    for (const bool create : {false, true}) {
        SCOPED_TRACE(create ? "create" : "edit");
        // Made anew in each pass, so the statements of one pass are not counted in the other.
        StatementCounter counter(ctx().connection());
        // Stays at -1 if the dialog does not open, a value that neither pass expects.
        int offered = -1;
        HostDialogDriver::instance().answerNext([&offered](QWidget* d) {
            offered = act::find(d, "CycleNumber")->property("value").toInt();
            act::click(d, "CancelBtn");
        });
        if (create)
            form.CreateBtn_clicked();
        else
            form.EditBtn_clicked();
        int asked = 0;
        // The query for the free number is recognised by a piece of its text. Anyone who rewords
        // that query has to change this text too, or the create pass counts 0.
        for (const std::string& statement : counter.statements())
            asked += statement.find("number between 0 and 99") != std::string::npos;
        EXPECT_EQ(asked, create ? 1 : 0);
        // A new cycle is offered 3, as 1 and 2 are taken; the editor of the first entry shows that
        // cycle's own number 1.
        EXPECT_EQ(offered, create ? 3 : 1);
    }
}

// Enter saves what was typed: Save, not Cancel, is the button Enter presses in
// the editors of a cycle, a device and a performer, whichever field has the focus.
TEST_F(CatalogFormsTest, EnterSavesWhatWasTyped)
{
    // One editor with a field to press Enter in, and a query that finds the row only if both this
    // field and the text typed before were saved.
    struct Case
    {
        const char* what;
        std::function<CatalogListForm*()> make;
        const char* typedField;  // a line edit or a date, where Enter is not a line break
        const char* typed;
        const char* check;
    };
    const Case cases[] = {
        {"cycle", [] { return new CyclesListForm; }, "DateEnd", "2024-08-31",
         "select count(*) from cycles where date_end = '2024-08-31' and description = 'лето'"},
        {"device", [] { return new DevicesListForm; }, "Serial", "N-1001",
         "select count(*) from devices where serial = 'N-1001' and name = 'лето'"},
        {"performer", [] { return new PerformersListForm; }, "Post", "техник",
         "select count(*) from performers where post = 'техник' and name = 'лето'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CatalogListForm> form(c.make());
        QString defaultButton;
        HostDialogDriver::instance().answerNext([&](QWidget* d) {
            // A cycle has no name, so its description takes the common text that the queries look
            // for.
            act::setText(d, QString::fromLatin1(c.what) == "cycle" ? "Description" : "Name", "лето");
            act::setText(d, c.typedField, c.typed);
            // Notes which button is the default one, so a failure tells whether the wrong button
            // was set or Enter did not reach it.
            for (auto* button : d->findChildren<QPushButton*>())
                if (button->isDefault())
                    defaultButton = button->objectName();
            QWidget* field = act::find(d, c.typedField);
            field->setFocus();
            // The key goes to the field and not to the button. The dialog has to pass it on to its
            // default button, and no Save click follows that could hide a failure.
            QTest::keyClick(field, Qt::Key_Return);
        });
        form->CreateBtn_clicked();
        EXPECT_EQ(defaultButton, "SaveBtn");
        EXPECT_EQ(db().scalar(c.check), "1");
    }
}

// A dialog closed with something typed asks first; "Вернуться к вводу" keeps
// it open with the input, a dialog left as it opened closes without a question.
TEST_F(CatalogFormsTest, ClosingWithTypedInputAsks)
{
    DevicesListForm devices;
    QVector<Box> seen;
    // Set inside the handler, while the dialog can still be inspected, and checked after it has
    // closed.
    bool stayed = false;
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        act::setText(d, "Name", "Тахеометр 2");
        // Queued before the click on Cancel, which blocks until the question is answered. The
        // click then returns with the editor open again.
        answerBox(&seen, "Вернуться к вводу");
        act::click(d, "CancelBtn");
        stayed = d->isVisible() && act::find(d, "Name")->property("text").toString() == "Тахеометр 2";
        answerBox(&seen, "Закрыть без сохранения");
        // Escape has to ask the same question as Cancel; this time the answer lets the dialog
        // close.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    devices.CreateBtn_clicked();
    EXPECT_TRUE(stayed);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].title, "Внимание");
    EXPECT_EQ(seen[0].text, "Введенные данные не сохранены. Закрыть окно без сохранения?");
    EXPECT_EQ(db().scalar("select count(*) from devices"), "2");

    // Nothing typed: no question.
    HostDialogDriver::instance().answerNext([](QWidget* d) { act::click(d, "CancelBtn"); });
    devices.CreateBtn_clicked();
    // An editor whose field was typed back to what it showed asks nothing either.
    selectEntry(&devices, "Devices", 0);
    // The text is compared with the one shown at opening, not with a mark that something was
    // typed, so restoring it brings back the state without a question.
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        const QString name = act::find(d, "Name")->property("text").toString();
        act::setText(d, "Name", "другое");
        act::setText(d, "Name", name);
        act::click(d, "CancelBtn");
    });
    devices.EditBtn_clicked();
    // Still the two boxes from the first dialog. A question in either of the last two dialogs
    // would have no queued answer and be caught in TearDown as well.
    EXPECT_EQ(seen.size(), 2);
}

// A day typed after a click into the day of a date replaces it: the click
// selects the section under the pointer.
TEST_F(CatalogFormsTest, ADayTypedAfterAClickIsTaken)
{
    const QLocale before;
    // Gives the field the order day, month, year, on which the position of the click below
    // depends.
    installHostLocale();
    CyclesListForm form;
    QDate typed;
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        auto* begin = d->findChild<QDateEdit*>("DateBegin");
        // A fixed date makes the text "01.03.2024", so the click does not depend on the date the
        // editor offers.
        begin->setDate(QDate(2024, 3, 1));
        // The line edit inside the date field is what a mouse click really hits, so the events are
        // sent there and not to the date field.
        auto* text = begin->findChild<QLineEdit*>();
        ASSERT_TRUE(text);
        // A click into the day of "01.03.2024", past its first digit.
        const int x = text->fontMetrics().horizontalAdvance(QStringLiteral("0")) + 4;
        // Starts from the front of the text, so the selection tested comes from the click alone.
        text->setCursorPosition(0);
        QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, QPoint(x, text->height() / 2));
        // If the click had only placed the cursor between the digits of "01", the typed 15 would
        // not replace the day as a whole.
        QTest::keyClicks(text, "15");
        typed = begin->date();
        // The changed date counts as typed input, so Cancel asks and needs an answer waiting.
        HostDialogDriver::instance().answerNext([](QWidget* box) { act::click(box, "Закрыть без сохранения"); });
        act::click(d, "CancelBtn");
    });
    form.CreateBtn_clicked();
    EXPECT_EQ(typed, QDate(2024, 3, 15));
    QLocale::setDefault(before);
}
