/*
 * Drives the bulk export and import of inspections as a user does, partly on dialogs built
 * directly and partly through the commands that open them. Steps for a dialog and answers for its
 * file chooser are queued first, then the command is called and consumes them. What the command
 * printed is read from a HostTranscript created beforehand, and its effect from the written file
 * or the inspection table. Queue order matters: an answer pushed too late would not be there when
 * the button asks for it.
 */
#include "ExchangeDbFixture.h"

#include "exchange/ExchangeFile.h"
#include "exchange/InspectionExport.h"
#include "exchange/InspectionImport.h"
#include "exchange/InspectionsBulkExportDialog.h"
#include "exchange/InspectionsBulkImportDialog.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "support/PictureBytes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Runs nothing itself: the steps wait for the next dialog the driver meets. Lambdas that capture
// by reference therefore need their locals alive until the command has returned.
void act(const std::function<void(QWidget*)>& steps)
{
    HostDialogDriver::instance().answerNext(steps);
}

// A control that cannot be clicked fails the test with the driver's reason, but the remaining
// steps still run, because EXPECT does not stop them.
void click(QWidget* dialog, const QString& name)
{
    QString error;
    EXPECT_TRUE(HostDialogActions::click(dialog, name, &error)) << error.toStdString();
}

// Runs the export command, choosing the target file and cycle #1 in its dialog.
void exportFirstCycleTo(const QString& target)
{
    act([&](QWidget* w) {
        // The path has to be waiting before BrowseBtn is clicked, since that click is what asks
        // for a file.
        HostFileAnswers::instance().push(target);
        click(w, QStringLiteral("BrowseBtn"));
        QString error;
        EXPECT_TRUE(HostDialogActions::choose(w, QStringLiteral("CycleCombo"), QStringLiteral("#1"), &error));
        click(w, QStringLiteral("ExportBtn"));
    });
    // The queued steps run while this call has its dialog open, so callers can look at the file
    // and the printed text as soon as it returns.
    cmdExportInspections();
}

} // namespace

TEST_F(ExchangeDbTest, ExportDialogAndCommand)
{
    InspectionsBulkExportDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Массовый экспорт инспекций"));
    EXPECT_EQ(dialog.minimumWidth(), 400);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("PathEdit")->text(), dir() + QStringLiteral("/inspections_export.json.gz"));
    EXPECT_TRUE(dialog.findChild<QLineEdit*>("PathEdit")->isReadOnly());
    EXPECT_EQ(dialog.cycleCombo()->count(), 2);
    // The export dialog opens on cycle 1, the import dialog on the current cycle 2; the two
    // defaults differ.
    EXPECT_EQ(dialog.cycleCombo()->currentData().toInt(), 1);
    EXPECT_EQ(dialog.cycleCombo()->currentText(), QStringLiteral("1 | 01.05.24 | 31.05.24 | C1"));
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("AnalyticCheck")->isChecked());
    // Earlier requests are cleared so that back() below is the one made by this click. The
    // cancelled choice must leave the default path standing.
    HostFileAnswers::instance().clearRequests();
    HostFileAnswers::instance().pushCancel();
    dialog.findChild<QPushButton*>("BrowseBtn")->click();
    EXPECT_EQ(dialog.path(), dir() + QStringLiteral("/inspections_export.json.gz"));
    const auto& request = HostFileAnswers::instance().requests().back();
    EXPECT_EQ(request.caption, QStringLiteral("Сохранить экспорт"));
    EXPECT_EQ(request.filter, QStringLiteral("GZIP Archive (*.gz);;JSON files (*.json);;All files (*.*)"));

    // The chosen name has no .gz ending and the export adds it: out.json is announced and written
    // as out.json.gz.
    const QString target = dir() + QStringLiteral("/out.json");
    HostTranscript out;
    exportFirstCycleTo(target);
    EXPECT_TRUE(out.text().endsWith(QStringLiteral("\nЭкспорт (Иерархическая структура) успешно завершен: %1.gz\n").arg(target)));
    EXPECT_EQ(readExchangeFile(target + QStringLiteral(".gz")).status, ExchangeRead::Ok);

    // A cancelled dialog must print nothing. The transcript still holds the success line of the
    // export above, so it is cleared before the command runs.
    act([&](QWidget* w) { click(w, QStringLiteral("CancelBtn")); });
    out.clear();
    cmdExportInspections();
    EXPECT_TRUE(out.text().isEmpty());

    // With the cycles taken out of the project context there is none to select, so ExportBtn has
    // to end in the error line and not in an export.
    projectContext().Cycles.clear();
    projectContext().CycleOrder.clear();
    act([&](QWidget* w) { click(w, QStringLiteral("ExportBtn")); });
    cmdExportInspections();
    EXPECT_EQ(out.text(), QStringLiteral("\nОшибка: Цикл не выбран.\n"));
}

TEST_F(ExchangeDbTest, ImportDialogAndCommand)
{
    InspectionsBulkImportDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Массовый импорт обследований"));
    HostFileAnswers::instance().clearRequests();
    HostFileAnswers::instance().pushCancel();
    dialog.findChild<QPushButton*>("BrowseBtn")->click();
    const auto& request = HostFileAnswers::instance().requests().back();
    EXPECT_EQ(request.caption, QStringLiteral("Выберите JSON файл для импорта"));
    EXPECT_EQ(request.filter, QStringLiteral("JSON Files (*.json *.md);;GZ files (*.gz);;All Files (*.*)"));
    // The dialog is shown so that isVisible can tell whether the button closed it; a window that
    // was never shown would be invisible in either case.
    dialog.show();
    dialog.findChild<QPushButton*>("ImportBtn")->click();
    EXPECT_TRUE(dialog.isVisible());  // no file chosen yet

    // JSON under an .md name, which the dialog's first filter admits. The records give no
    // cycle_id, so the 2 found in the table comes from the dialog's selection. The second and
    // third bring nothing but an element_id, yet each makes a new sheet and is counted.
    const QString file = writeBytes(R"({"dm": [{"element_id": 11, "note": "a"}, {"element_id": 12}, {"element_id": 13}]})",
                                    QStringLiteral("data.md"));
    int current = 0;
    act([&](QWidget* w) {
        // Read before the clicks, while the combo still shows what the dialog opened with.
        current = w->findChild<QComboBox*>("CycleCombo")->currentData().toInt();
        HostFileAnswers::instance().push(file);
        click(w, QStringLiteral("BrowseBtn"));
        click(w, QStringLiteral("ImportBtn"));
    });
    HostTranscript out;
    cmdImportInspections();
    EXPECT_EQ(current, 2);  // the current cycle
    EXPECT_TRUE(out.text().endsWith(QStringLiteral("\nИмпорт завершен. Успешно вставлено записей: 3, Ошибок: 0\n")));
    EXPECT_EQ(db().rows("select element_id, cycle_id from dm_inspection order by element_id"),
              (QStringList{"11|2", "12|2", "13|2"}));
}

// As the user runs it: the import names the element each written record
// landed on, skips a record repeating one written before it without counting
// it, and refuses one that would change what another record of the file wrote.
TEST_F(ExchangeDbTest, TheCommandsImportSaysWhereEachRecordLandedAndWhatItSkipsOrRefuses)
{
    // Records 1 and 2 are equal, so the second is a repeat. Records 3 and 4 give element 12 the
    // notes b and c, so the fourth is refused. That makes 2 written, 1 not written and 1 repeat,
    // with b left in the table.
    const QString file = writeBytes(R"({"dm": [{"element_id": 11, "note": "a"}, {"element_id": 11, "note": "a"},
                                               {"element_id": 12, "note": "b"}, {"element_id": 12, "note": "c"}]})",
                                    QStringLiteral("repeats.json"));
    act([&](QWidget* w) {
        HostFileAnswers::instance().push(file);
        click(w, QStringLiteral("BrowseBtn"));
        click(w, QStringLiteral("ImportBtn"));
    });
    HostTranscript out;
    cmdImportInspections();
    // The refusal of record 4 is looked for in two pieces, its beginning and its reference to
    // record 3; the words between them are not pinned here.
    for (const QString& line :
         {QStringLiteral(" Запись 1 группы dm записана: Деформационная марка «ДМ.1» (element_id: 11)\n"),
          QStringLiteral(" Запись 2 группы dm (element_id: 11) пропущена: повторяет запись 1.\n"),
          QStringLiteral(" Запись 3 группы dm записана: Деформационная марка «ДМ.2» (element_id: 12)\n"),
          QStringLiteral(" Ошибка в группе dm, запись 4 (element_id: 12): поле note: "),
          QStringLiteral("а запись 3 этого файла уже записала для этого элемента ")})
        EXPECT_TRUE(out.text().contains(line)) << line.toStdString() << "\n" << out.text().toStdString();
    EXPECT_TRUE(out.text().endsWith(QStringLiteral("\nИмпорт завершен с ошибками. Записано записей: 2, не записано: 1 "
                                                   "(причины выше)\nПовторов пропущено: 1\n")))
        << out.text().toStdString();
    EXPECT_EQ(db().rows("select element_id, note from dm_inspection where cycle_id = 2 order by element_id"),
              (QStringList{"11|a", "12|b"}));
}

// As the user runs them: the export writes the sheet's photograph in "sheet_photo" beside the element's
// files in "photos"; the import takes the sheet's photograph from "sheet_photo" and names the element's
// files it does not keep.
TEST_F(ExchangeDbTest, TheCommandsCarryTheSheetPhotographBesideTheElementsFiles)
{
    const QByteArray photo = pictureBytes(3, 2);
    db().exec(QStringLiteral("insert into dm_inspection (element_id, cycle_id, note, photos) values (11, 2, 'с фото', '\\x%1')")
                  .arg(QString::fromLatin1(photo.toHex())));
    db().exec("insert into dm_files (element_id, file_type, content) values (11, 'photo', '\\xffee'), (11, 'abris', '\\x00')");
    const QString target = dir() + QStringLiteral("/sheets.json");
    HostTranscript out;
    exportFirstCycleTo(target);
    const ExchangeRead read = readExchangeFile(target + QStringLiteral(".gz"));
    ASSERT_EQ(read.status, ExchangeRead::Ok);
    const QString exported = QString::fromUtf8(read.data);
    // Base64 text may contain a plus sign, which is an operator in a regular expression, so the
    // text is escaped before it goes into the pattern. The \s* after the colon leaves the spacing
    // open.
    EXPECT_TRUE(exported.contains(QRegularExpression(QStringLiteral("\"sheet_photo\":\\s*\"%1\"")
                                                         .arg(QRegularExpression::escape(QString::fromLatin1(photo.toBase64()))))))
        << exported.toStdString();
    // The bytes FF EE are /+4= in Base64 and the byte 00 is AA==. The pattern accepts the two
    // files in either order.
    EXPECT_TRUE(exported.contains(QRegularExpression(QStringLiteral("\"photos\":\\s*\\[\\s*\"(/\\+4=|AA==)\",\\s*\"(/\\+4=|AA==)\"\\s*\\]"))))
        << exported.toStdString();

    // Emptied so that the photograph found afterwards can have come from the import alone.
    db().exec("delete from dm_inspection");
    // The array in "photos" stands for the element's files, and its two entries give the (2) in
    // the message below. The string in "sheet_photo" is what has to reach the photos column.
    const QString file = writeBytes(QStringLiteral(R"({"dm": [{"element_id": 11, "photos": ["/+4=", "AA=="], "sheet_photo": "%1"}]})")
                                        .arg(QString::fromLatin1(photo.toBase64()))
                                        .toUtf8(),
                                    QStringLiteral("sheets.md"));
    act([&](QWidget* w) {
        HostFileAnswers::instance().push(file);
        click(w, QStringLiteral("BrowseBtn"));
        click(w, QStringLiteral("ImportBtn"));
    });
    out.clear();
    cmdImportInspections();
    EXPECT_EQ(db().scalar("select encode(photos, 'hex') from dm_inspection where element_id = 11 and cycle_id = 2"),
              QString::fromLatin1(photo.toHex()));
    EXPECT_TRUE(out.text().contains(QStringLiteral("не сохранено: файлы элемента в поле photos (2) — импорт хранит только фото листа")))
        << out.text().toStdString();
}
