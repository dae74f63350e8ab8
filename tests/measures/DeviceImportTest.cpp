/*
 * Tests the path of a device file: its lines are read, cut into items by column roles and written
 * to the devices table by serial number, first through the free functions and then through the
 * import dialog and the device list. A known serial raises a question whose answer decides between
 * update and skip; an unknown one is inserted. The log is collected by a HostTranscript and the
 * table is read back. Dialog answers are queued before the call that opens the dialog, because
 * that call does not return until the dialog is answered.
 */
#include "MeasuresFixture.h"
#include "core/LockWaitBound.h"
#include "core/Sql.h"
#include "measures/DeviceImport.h"
#include "measures/DevicesImportForm.h"
#include "measures/DevicesListForm.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "support/HostTranscript.h"
#include "support/ServerRefusalClasses.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>

namespace act = HostDialogActions;

namespace {

// The file is closed by QFile's destructor on return, which flushes the bytes before the caller
// gives the path to a reader.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

QStringList previewRows(const QVector<DevicePreviewRow>& rows)
{
    QStringList out;
    for (const DevicePreviewRow& r : rows)
        out << r.cells.join('|');
    return out;
}

// A cell without an item reads as an empty string, so a missing item and an empty text look the
// same to the comparison.
QStringList tableRows(const QTableWidget* table)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
        out << cells.join('|');
    }
    return out;
}

QStringList headers(const QTableView* view)
{
    QStringList out;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        out << view->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

} // namespace

TEST(DeviceImport, PreviewByColumnRoles)
{
    // Quotes do not protect a separator: the last line is cut into a, b, 9 and c, and the quote
    // marks are stripped from the pieces.
    const QStringList lines = {"\"Нивелир\" ; 1234 ;Описание", "Тахеометр;5678;", "Пустой;;x", "короткая", "\"a;b\";9;c"};
    struct Case
    {
        DeviceColumnRoles roles;
        QStringList expected;
    };
    // Roles are the column numbers of name, serial and description, with -1 for a role no column
    // holds. The default texts stand in for a missing role, not for an empty cell: 5678 keeps an
    // empty description while column 2 has that role. An empty serial is marked Ошибка.
    const Case cases[] = {
        {{0, 1, 2},
         {"Нивелир|1234|Описание|OK", "Тахеометр|5678||OK", "Пустой||x|Ошибка", "|||Ошибка", "a|b|9|OK"}},
        // Name removed: the default name; description removed: the default text.
        {{-1, 1, -1},
         {"Имя по умолчанию|1234|Устройство|OK", "Имя по умолчанию|5678|Устройство|OK",
          "Имя по умолчанию||Устройство|Ошибка", "|||Ошибка", "Имя по умолчанию|b|Устройство|OK"}},
        // A role beyond the lines' fields: every short line fails.
        {{0, 5, 2}, {"|||Ошибка", "|||Ошибка", "|||Ошибка", "|||Ошибка", "|||Ошибка"}},
        // No serial column: nothing at all.
        {{0, -1, 2}, {}},
    };
    for (const Case& c : cases) {
        QVector<DevicePreviewRow> preview;
        const QVector<DeviceImportItem> items =
            buildDeviceImportItems(lines, ";", c.roles, "Имя по умолчанию", "Устройство", &preview);
        EXPECT_EQ(previewRows(preview), c.expected);
        // Rows beginning with ||| come from lines too short for the roles. A line that merely
        // lacks a serial value is marked Ошибка yet still yields an item, so the first case
        // expects 4 items from 5 lines.
        int shown = 0;
        for (const QString& row : c.expected)
            shown += row.startsWith("|||") ? 0 : 1;
        EXPECT_EQ(items.size(), shown);  // lines too short add no item
    }
}

TEST(DeviceImport, LinesInEitherEncodingWithoutLineEnds)
{
    QTemporaryDir dir;
    const QString text = QStringLiteral("Нивелир;1234;Описание\r\nТахеометр;5678;\n");
    // The UTF-8 file starts with a byte order mark, which must not reach the first name. The text
    // mixes both kinds of line end and closes with one, which must not add an empty third line.
    const QString utf8 = writeFile(dir, "u.csv", "\xEF\xBB\xBF" + text.toUtf8());
    const QString cp1251 = writeFile(dir, "w.csv", QTextCodec::codecForName("Windows-1251")->fromUnicode(text));
    const QStringList expected = {"Нивелир;1234;Описание", "Тахеометр;5678;"};
    EXPECT_EQ(readDeviceFileLines(utf8, false), expected);
    EXPECT_EQ(readDeviceFileLines(cp1251, true), expected);
    EXPECT_NE(readDeviceFileLines(cp1251, false), expected);  // the wrong encoding garbles
    // A file that does not exist gives an empty list.
    EXPECT_TRUE(readDeviceFileLines(dir.filePath("none.csv"), false).isEmpty());
}

// Ties scripted dialog answers to a single database test. The answers live in a shared driver, so
// TearDown fails a test that left one unused and then clears the queue, or the leftover would
// answer a dialog of the next test.
class DeviceImportDbTest : public MeasuresDbTest
{
protected:
    void TearDown() override
    {
        EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
        HostDialogDriver::instance().clearAnswers();
        MeasuresDbTest::TearDown();
    }

    // The default roles put name, serial and description in columns 0, 1 and 2; the null preview
    // says that no preview rows are wanted.
    QVector<DeviceImportItem> items(const QStringList& lines)
    {
        return buildDeviceImportItems(lines, ";", DeviceColumnRoles(), "x", "y", nullptr);
    }
};

TEST_F(DeviceImportDbTest, AnswersForKnownSerials)
{
    // Serials 1234 and 5678 come from the base fixture as devices 1 and 2; these two rows bring
    // the known serials to four.
    db().exec("insert into devices (device_id, name, serial, description) overriding system value values "
              "(3, 'Третий', '777', ''), (4, 'Четвёртый', '888', '')");
    // Serial 1000 occurs twice to see a device added earlier in the same run found again, O'Brien
    // carries a quote into the insert, and the line with an empty serial must leave neither a row
    // nor a message.
    QVector<DeviceImportItem> list =
        items({"Новый;1000;O'Brien", "A;1234;a", "B;5678;b", "C;777;c", "D;888;d", "Новый2;1000;e", "E;;пусто"});
    QStringList asked;
    // The lambda hands out one answer per question in this order, so the array must be as long as
    // the number of questions expected: three, for 1234, 5678 and 777.
    const KnownSerialAnswer answers[] = {KnownSerialAnswer::Yes, KnownSerialAnswer::No, KnownSerialAnswer::YesAll};
    int next = 0;
    HostTranscript out;
    importDevices(list, [&](const QString& serial) {
        asked << serial;
        return answers[next++];
    });
    // The second line of the new serial finds the first; "Да (все)" answers the rest.
    EXPECT_EQ(asked, (QStringList{"1234", "5678", "777"}));
    // The database assigns the id, so it is read back; arg then puts it in both %1 places of the
    // expected text.
    const int newId = db().scalar("select device_id from devices where serial = '1000'").toInt();
    EXPECT_EQ(out.text(), QStringLiteral("Добавлено устройство Новый-1000-O'Brien (ID:%1)"
                                         "Обновление устройства  SN: 1234  (ID: 1)"
                                         "Пропуск устройства  SN: 5678  (ID: 2)"
                                         "Обновление устройства  SN: 777  (ID: 3)"
                                         "Обновление устройства  SN: 888  (ID: 4)"
                                         "Обновление устройства  SN: 1000  (ID: %1)")
                              .arg(newId));
    EXPECT_EQ(db().rows("select name, serial, description from devices order by device_id"),
              (QStringList{"A|1234|a", "Тахеометр|5678|тахеометр", "C|777|c", "D|888|d", "Новый2|1000|e"}));

    // "Нет (все)" skips every later known serial; new ones still go in.
    QVector<DeviceImportItem> again = items({"Z;1234;z", "Z;5678;z", "N;2000;n"});
    asked.clear();
    out.clear();
    importDevices(again, [&](const QString& serial) {
        asked << serial;
        return KnownSerialAnswer::NoAll;
    });
    EXPECT_EQ(asked, QStringList{"1234"});
    EXPECT_TRUE(out.text().startsWith("Пропуск устройства  SN: 1234  (ID: 1)Пропуск устройства  SN: 5678  (ID: 2)"
                                      "Добавлено устройство N-2000-n (ID:"));
}

TEST_F(DeviceImportDbTest, SerialHeldTwiceIsTheLowestDevice)
{
    // Device 9 shares serial 1234 with device 1. The count of 2 afterwards shows that the import
    // added no third row, and device 1 is the one that takes the new name.
    db().exec("insert into devices (device_id, name, serial) overriding system value values (9, 'Копия', '1234')");
    QVector<DeviceImportItem> list = items({"Новое;1234;x"});
    HostTranscript out;
    importDevices(list, [](const QString&) { return KnownSerialAnswer::Yes; });
    EXPECT_EQ(out.text(), "Обновление устройства  SN: 1234  (ID: 1)");
    EXPECT_EQ(db().scalar("select count(*) from devices where serial = '1234'"), "2");
    EXPECT_EQ(db().scalar("select name from devices where device_id = 1"), "Новое");
}

TEST_F(DeviceImportDbTest, FailedInsertIsReportedAndTheOthersGoOn)
{
    // The check constraint makes the server refuse one insert. Its name has to come through in the
    // message, and the line after the refused one must still be written.
    db().exec("alter table devices add constraint no_bad check (name <> 'плохое')");
    QVector<DeviceImportItem> list = items({"плохое;100;x", "хорошее;101;y"});
    HostTranscript out;
    importDevices(list, [](const QString&) { return KnownSerialAnswer::Yes; });
    EXPECT_TRUE(out.text().startsWith("Не удалось добавить устройство плохое-100-x: ")) << out.text().toStdString();
    EXPECT_TRUE(out.text().contains("no_bad"));
    EXPECT_TRUE(out.text().contains("Добавлено устройство хорошее-101-y (ID:"));
    EXPECT_EQ(db().rows("select serial from devices order by device_id"), (QStringList{"1234", "5678", "101"}));
}

// A colleague keeps some of the devices the import writes without importing:
// the row of a device it updates (FOR UPDATE, an edit not yet stored) or the
// whole list against writers (SHARE). The import, run as a command runs it
// with a short bound, waits within the bound: each device it could not write
// is named with the colleague in words, the device he keeps is as it was and
// the others are written.
TEST_F(DeviceImportDbTest, ADeviceAColleagueKeepsIsWaitedForWithinTheBoundAndHeIsNamed)
{
    // The name expected in the messages is the test server's user, since the colleague's session
    // is opened by the test itself.
    const QString role = TestDatabase::server().user;
    struct Kept
    {
        const char* what;
        const char* statement;
        // The devices as the import leaves them, and how many it could not write.
        QStringList after;
        int refused;
    };
    const QStringList before = db().rows("select name, serial, description from devices order by device_id");
    // FOR UPDATE holds device 5678 alone, so 1 of the 3 items fails. SHARE mode conflicts with the
    // table lock that INSERT and UPDATE take, so all 3 fail. Plain reads pass in both cases, and
    // the serials can still be looked up.
    const Kept kept[] = {
        {"the updated device's row", "select 1 from devices where serial = '5678' for update",
         {"A|1234|a", "Тахеометр|5678|тахеометр", "C|999|c"}, 1},
        {"the devices against writers", "lock table devices in share mode", before, 3},
    };
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.what);
        // Undoes the previous pass: the inserted 999 goes and device 1 gets its old name and
        // description back. Otherwise the second pass would not start from the rows stored in
        // before.
        db().exec("delete from devices where device_id > 2;"
                  "update devices set name = 'Нивелир', description = 'нивелир' where device_id = 1");
        QVector<DeviceImportItem> list = items({"A;1234;a", "B;5678;b", "C;999;c"});
        // The transaction is left open on the test's own connection, so the lock stands until the
        // rollback below.
        db().exec(QStringLiteral("begin; ") + QLatin1String(k.statement));
        // The 200 ms limit goes on the import's connection, the one that has to wait, and keeps
        // each blocked write short.
        ASSERT_TRUE(sql::exec(ctx().connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
        HostTranscript out;
        {
            // Lives for the import alone: the block ends it before the colleague's lock is
            // released and the table is read back.
            const LockWaitBound command;
            importDevices(list, [](const QString&) { return KnownSerialAnswer::Yes; });
        }
        db().exec("rollback");
        // A plain SET lasts for the whole session, so the limit is taken off again once the pass
        // is over.
        sql::exec(ctx().connection(), QStringLiteral("RESET lock_timeout"));
        const QString said = out.text();
        for (const char* raw : kServerRawTexts)
            EXPECT_FALSE(said.contains(QLatin1String(raw))) << raw << "\n" << said.toStdString();
        // The user is named once per refused device, so counting the name also counts the
        // refusals: 1 in the first case, 3 in the second.
        EXPECT_EQ(said.count(QStringLiteral("пользователь %1").arg(role)), k.refused) << said.toStdString();
        EXPECT_EQ(db().rows("select name, serial, description from devices order by device_id"), k.after)
            << said.toStdString();
    }
}

TEST_F(DeviceImportDbTest, DialogRolesPreviewAndImport)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir, "devices.csv", "Нивелир;1234;Описание\nТахеометр;5678;\nПустой;;\n");
    DevicesImportForm form;
    EXPECT_EQ(form.windowTitle(), "DevicesImportForm");
    EXPECT_EQ(form.findChild<QLabel*>("Project")->text(), "Проект");
    // Before a file is read only the separator and encoding it is read at are ticked.
    for (QRadioButton* button : form.findChildren<QRadioButton*>())
        EXPECT_EQ(button->isChecked(),
                  button->objectName() == QLatin1String("SeparatorSemi") || button->objectName() == QLatin1String("EncodingUTF8"))
            << button->objectName().toStdString();

    // The file dialog's answer has to be waiting before openFile asks for it.
    HostFileAnswers::instance().push(file);
    form.openFile();
    EXPECT_TRUE(form.findChild<QRadioButton*>("SeparatorSemi")->isChecked());
    EXPECT_TRUE(form.findChild<QRadioButton*>("EncodingUTF8")->isChecked());
    auto* raw = form.findChild<QTableView*>("RawInput");
    auto* preview = form.findChild<QTableWidget*>("ImportPrewiew");
    EXPECT_EQ(headers(raw), (QStringList{"Имя", "Серийный номер", "Описание"}));
    EXPECT_EQ(tableRows(preview), (QStringList{"Нивелир|1234|Описание|OK", "Тахеометр|5678||OK", "Пустой|||Ошибка"}));

    // Remove the serial role: the preview empties and the import does nothing.
    raw->setCurrentIndex(raw->model()->index(0, 1));
    form.removeColumnRole();
    EXPECT_EQ(headers(raw), (QStringList{"Имя", "2", "Описание"}));
    EXPECT_EQ(preview->rowCount(), 0);
    EXPECT_TRUE(form.importList().isEmpty());

    // Give the serial role to column 3: the descriptions become serials.
    raw->setCurrentIndex(raw->model()->index(0, 2));
    // A column holds one role at a time, so taking the serial role costs this column its
    // description role. Two of the three lines have nothing there, hence their Ошибка.
    form.assignSerialColumn();
    EXPECT_EQ(headers(raw), (QStringList{"Имя", "2", "Серийный номер"}));
    EXPECT_EQ(form.roles().description, -1);
    EXPECT_EQ(tableRows(preview),
              (QStringList{"Нивелир|Описание|Устройство|OK", "Тахеометр||Устройство|Ошибка", "Пустой||Устройство|Ошибка"}));

    // The header menu offers only the roles no column holds.
    auto menuTexts = std::make_shared<QStringList>();
    // The open menu holds showColumnMenu until it closes, so the timer is started beforehand. It
    // fires inside the menu's event loop, notes the entries and closes the popup, which lets the
    // call return.
    QTimer::singleShot(50, [menuTexts] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                *menuTexts << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? "" : " (off)"));
            menu->close();
        }
    });
    form.showColumnMenu(QPoint(5, 5));
    EXPECT_EQ(*menuTexts, (QStringList{"Имя (off)", "Серийный номер (off)", "Описание", "-", "Убрать"}));

    // Back to column 2, then import through the dialog.
    raw->setCurrentIndex(raw->model()->index(0, 2));
    form.removeColumnRole();
    raw->setCurrentIndex(raw->model()->index(0, 1));
    form.assignSerialColumn();
    // Answers are used in the order queued: Нет for 1234, then Да (все) for 5678. The third line
    // has an empty serial and asks nothing, so a third answer would be left over and fail
    // TearDown.
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        // A failed ASSERT leaves this lambda, not the test, which is enough to keep the lines
        // below from using a null box.
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Внимание");
        EXPECT_EQ(box->text(), "Устройство с SN 1234 уже есть в базе .                \n Обновить данные замену?");
        act::click(d, "Нет");
    });
    HostDialogDriver::instance().answerNext([](QWidget* d) { act::click(d, "Да (все)"); });
    HostTranscript out;
    form.importDevices();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(out.text(), "Пропуск устройства  SN: 1234  (ID: 1)Обновление устройства  SN: 5678  (ID: 2)");
    EXPECT_EQ(db().rows("select name, serial, description from devices order by device_id"),
              (QStringList{"Нивелир|1234|нивелир", "Тахеометр|5678|Устройство"}));  // the description role was given up
}

TEST_F(DeviceImportDbTest, ListFormOpensTheImport)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir, "devices.csv", "Новый;4321;x\n");
    DevicesListForm list;
    // This answer runs while ImportDev_clicked has the import dialog open. The file name is queued
    // inside it, ahead of the click that asks for a file.
    HostDialogDriver::instance().answerNext([file](QWidget* d) {
        HostFileAnswers::instance().push(file);
        act::click(d, "OpenFileBtn");
        act::click(d, "ImportBtn");
    });
    list.ImportDev_clicked();
    const QListWidget* entries = list.findChild<QListWidget*>("Devices");
    // Two devices of the fixture and the new one. A shorter list must stop the test here, because
    // item(2) would be null.
    ASSERT_EQ(entries->count(), 3);
    EXPECT_EQ(entries->item(2)->text(), "Новый - 4321 - x");
}
