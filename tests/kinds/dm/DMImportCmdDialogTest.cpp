/*
 * Drives the DM import dialog from a written text file through to the rows in dm_meas. A test
 * writes a header and data lines to a file, opens it in the dialog and usually gives the performer
 * to all rows, which lets the dialog settle status, tick and verdict. It then reads the preview
 * model or presses the import and compares the database, the questions asked and the transcript.
 * Answers to message boxes are queued before the press that raises them, in the order the boxes
 * will appear. Cycle 2 is the cycle that the March 2024 lines fall into, and cycle 1 holds the
 * measurements they are compared with.
 */
#include "DmDbFixture.h"

#include "kinds/dm/DMImportCmdDialog.h"
#include "kinds/dm/DMMeasure.h"
#include "hostui/HostApplicationSetup.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/HostTranscript.h"
#include "support/ImportCellTexts.h"
#include "support/PreviewCell.h"
#include "support/CutTexts.h"
#include "support/StatementCounter.h"
#include "core/ProjectContext.h"
#include "core/MeasuredValues.h"
#include "analytics/NormBands.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QMessageBox>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTableView>
#include <QToolButton>
#include <memory>
#include <cmath>

namespace {

const QString kHeader = QStringLiteral("Имя;Дата;Отметка;SN прибора\n");

// What a preview row shows, taken from two cells: the first three fields come from column 0 and
// the verdict from column 6.
struct Row
{
    QString status;
    bool checked;
    bool enabled;
    QString validity;
};

// Row r must exist in the model, which is why the callers check the number of records first.
Row rowOf(QAbstractItemModel* m, int r)
{
    const PreviewCell s(m, r, 0);
    // Column 0 carries three things at once: the status text, the tick that selects the row for
    // import, and whether the user may change that tick.
    return {s.text(), s.checkState() == Qt::Checked, s.isEnabled(), PreviewCell(m, r, 6).text()};
}

// The counters are read from the progress bar's format string, so they can be compared even though
// the bar itself does not paint its text. A bar of that name must exist, since the result of the
// search is used unchecked.
QString summaryOf(DMImportCmdDialog& d)
{
    return d.findChild<QProgressBar*>(QStringLiteral("ReadProgress"))->format();
}

// Answers the next message box with the button of that text, remembering its text.
void answerBox(const QString& button, QStringList* texts)
{
    // The answer is only queued here and runs later, when a box opens. The button text is captured
    // by value, but the list by pointer, so the caller's list has to outlive the import that
    // raises the box.
    HostDialogDriver::instance().answerNext([button, texts](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // A failed ASSERT leaves only this lambda, not the test that queued it; the test then goes
        // on and may report further differences.
        ASSERT_TRUE(box);
        // Title and text are joined with a bar, so one expected string such as "Внимание|..."
        // checks both. Passing null skips the recording.
        if (texts)
            *texts << box->windowTitle() + QLatin1Char('|') + box->text();
        // The button is found by its exact caption, so a renamed button fails the test instead of
        // another one being pressed.
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == button) {
                b->click();
                // Returning right after the click keeps the failure below for the case where no
                // caption matched.
                return;
            }
        }
        FAIL() << "no button " << button.toStdString();
    });
}

} // namespace

// Each line is read twice from one dialog: as opened, and again after the performer is given.
// Without a performer the rows are unticked, disabled and have an unknown verdict, whatever else
// is right or wrong with them.
TEST_F(DmDbTest, PreviewRowsBeforeAndAfterThePerformer)
{
    struct Case
    {
        const char* line;
        Row before;
        Row after;
    };
    // The missing performer is appended after any other fault, so the expected texts are built by
    // adding this one to them.
    const QString noPerformer = QStringLiteral("Не определен исполнитель. ");
    // The first two lines lie one millimetre apart on either side of the limit: 100,021 exceeds it
    // and 100,020 does not. An exceeding row is still OK and ticked, because the verdict leads to
    // a question and not to a refusal. The opposite also occurs: with the unknown device 999 the
    // verdict is correct, yet the row cannot be ticked.
    const Case cases[] = {
        {"DM-001;15.03.24;100,021;1234", {noPerformer, false, false, "Неизвестно"}, {"OK", true, true, "Превышение значения"}},
        {"DM-001;15.03.24;100,020;1234", {noPerformer, false, false, "Неизвестно"}, {"OK", true, true, "Корректно"}},
        {"ДМ.002;15.03.2024;10;1234", {noPerformer, false, false, "Неизвестно"}, {"OK", true, true, "Нет данных сравнения"}},
        {"ДМ.001;15.03.2024;;1234", {noPerformer, false, false, "Неизвестно"}, {"Нет данных", false, false, "Не проверено: нет значения"}},
        {"XX-9;15.03.2024;10;1234", {"Имя XX-9 не найдено.\n" + noPerformer, false, false, "Неизвестно"},
         {"Имя XX-9 не найдено.", false, false, "Не проверено: марка не найдена"}},
        {"ДМ.001;15.03.2024;100,01;999", {"Устройство SN 999 не найдено.\n" + noPerformer, false, false, "Неизвестно"},
         {"Устройство SN 999 не найдено.", false, false, "Корректно"}},
        // No cycle for a date outside the cycles; a text that is no date is named with its place.
        {"ДМ.001;15.03.2020;10;1234", {"Не определен цикл. \n" + noPerformer, false, false, "Неизвестно"},
         {"Не определен цикл. ", false, false, "Нет данных сравнения"}},
        {"ДМ.001;15.13.2024;10;1234",
         {"Неверная дата «15.13.2024» (строка 2, столбец 2).\nНе определен цикл. \n" + noPerformer, false, false,
          "Неизвестно"},
         {"Неверная дата «15.13.2024» (строка 2, столбец 2). Не определен цикл. ", false, false, "Нет данных сравнения"}},
        // The forms every door reads, after the template's format.
        {"DM-001;2024-03-15;100,020;1234", {noPerformer, false, false, "Неизвестно"}, {"OK", true, true, "Корректно"}},
        {"DM-001;15/03/2024;100,020;1234", {noPerformer, false, false, "Неизвестно"}, {"OK", true, true, "Корректно"}},
        {"DM-001;15.3.2024;100,020;1234", {noPerformer, false, false, "Неизвестно"}, {"OK", true, true, "Корректно"}},
        {"ДМ.001;31.02.2024;10;1234",
         {"Неверная дата «31.02.2024» (строка 2, столбец 2).\nНе определен цикл. \n" + noPerformer, false, false,
          "Неизвестно"},
         {"Неверная дата «31.02.2024» (строка 2, столбец 2). Не определен цикл. ", false, false, "Нет данных сравнения"}},
    };
    // A new dialog for each case keeps ticks and performers of one line from reaching the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        DMImportCmdDialog dialog;
        dialog.openFile(writeFile(kHeader + QString::fromUtf8(c.line)));
        // Stops the test before row 0 is read from a model that might be empty.
        ASSERT_EQ(dialog.records().size(), 1);
        const Row before = rowOf(dialog.previewModel(), 0);
        // Both sides are trimmed because the status is put together from pieces that end in a
        // space or a line feed.
        EXPECT_EQ(before.status.trimmed(), QString(c.before.status).trimmed());
        EXPECT_EQ(before.checked, c.before.checked);
        EXPECT_EQ(before.enabled, c.before.enabled);
        EXPECT_EQ(before.validity, QString::fromUtf8(c.before.validity.toUtf8()));
        // This is the step that turns the unknown verdict into a real one; what is read before it
        // and after it must not be swapped.
        givePerformerToAll(dialog);
        const Row after = rowOf(dialog.previewModel(), 0);
        EXPECT_EQ(after.status.trimmed(), QString(c.after.status).trimmed());
        EXPECT_EQ(after.checked, c.after.checked);
        EXPECT_EQ(after.enabled, c.after.enabled);
        EXPECT_EQ(after.validity, c.after.validity);
    }
}

// A change exactly on the position's bound (2 cm) up or down, from a positive
// and a negative elevation, is within it; a tenth of a millimetre more is
// not. The doubles of 100.1 and 100.12 lie 0.02000000000001 apart, those of
// -0.3 and -0.32 0.020000000000000018: the change is taken on the decimals.
TEST_F(DmDbTest, AChangeExactlyOnTheBoundIsCorrectWithEitherSign)
{
    // The update has no cycle in its condition and so changes every measurement of mark 11. Mark
    // 12 has nothing to be compared with until the insert gives it a value in cycle 1.
    db().exec("update dm_meas set meas = 100.1 where element_id = 11;"
              "insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id) values"
              " (12, 1, 1, '2024-01-15', -0.3, 1)");
    // For each mark, two values lie exactly 0.02 from the earlier one and two lie 0.0001 beyond:
    // from 100.1, the value 100.1201 is a change of 0.0201 and 100.0799 one of -0.0201. From -0.3,
    // the same distances give -0.3201 and -0.2799.
    const struct
    {
        const char* line;
        const char* validity;
    } cases[] = {
        {"ДМ.001;15.03.2024;100,12;1234", "Корректно"},
        {"ДМ.001;15.03.2024;100,08;1234", "Корректно"},
        {"ДМ.001;15.03.2024;100,1201;1234", "Превышение значения"},
        {"ДМ.001;15.03.2024;100,0799;1234", "Превышение значения"},
        {"ДМ.002;15.03.2024;-0,32;1234", "Корректно"},
        {"ДМ.002;15.03.2024;-0,28;1234", "Корректно"},
        {"ДМ.002;15.03.2024;-0,3201;1234", "Превышение значения"},
        {"ДМ.002;15.03.2024;-0,2799;1234", "Превышение значения"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        DMImportCmdDialog dialog;
        dialog.openFile(writeFile(kHeader + QString::fromUtf8(c.line)));
        ASSERT_EQ(dialog.records().size(), 1);
        // The verdict stays unknown until a performer is given, so this has to come before the
        // comparison.
        givePerformerToAll(dialog);
        EXPECT_EQ(rowOf(dialog.previewModel(), 0).validity, QString::fromUtf8(c.validity));
    }
}

// A name found nowhere is said as such in its cell, never as the id -1.
TEST_F(DmDbTest, AMarkNotFoundIsNamedSoInItsCell)
{
    DMImportCmdDialog dialog;
    dialog.openFile(writeFile(kHeader + "XX-9;15.03.2024;10;1234\nДМ.001;15.03.2024;100,01;1234"));
    // A line with an unknown mark still makes a record, so the preview keeps the order and number
    // of the file's lines.
    ASSERT_EQ(dialog.records().size(), 2);
    EXPECT_EQ(PreviewCell(dialog.previewModel(), 0, 1).text(), QStringLiteral("XX-9 (не найден в БД)"));
    // Only the beginning of the cell is compared here; the id itself is checked where the error
    // list is read.
    EXPECT_TRUE(PreviewCell(dialog.previewModel(), 1, 1).text().startsWith(QStringLiteral("ДМ.001 (ID: ")));
}

// No performer is given, because the elevation column is filled by reading the file alone. The
// cell shows a decimal point although the file is written with a comma.
TEST_F(DmDbTest, PreviewShowsTheElevationAsItWillBeStored)
{
    // Every decimal the file gives is kept (the doubles nearest 98.70925 and 98.70425 lie just
    // below the half, which no longer matters); four decimals or less are padded to four.
    const std::pair<const char*, const char*> cases[] = {
        {"98,70925", "98.70925"}, {"98,70425", "98.70425"}, {"100,021", "100.0210"}, {"99,99995", "99.99995"},
        {"-100,02005", "-100.02005"},
        // No number: no data, never "inf".
        {"abc", "-"}};
    for (const auto& [written, shown] : cases) {
        SCOPED_TRACE(written);
        DMImportCmdDialog dialog;
        dialog.openFile(writeFile(kHeader + QStringLiteral("DM-001;15.03.24;%1;1234").arg(QString::fromLatin1(written))));
        ASSERT_EQ(dialog.records().size(), 1);
        EXPECT_EQ(PreviewCell(dialog.previewModel(), 0, 5).text(), QString::fromLatin1(shown));
        // The comparison is exact on purpose: the record must hold the very double that the shown
        // decimals parse to, with no rounding in between. A cell without a number is held as
        // infinity, which the preview turns into a dash.
        if (QLatin1String(shown) != QLatin1String("-"))
            EXPECT_EQ(dialog.records().front()->meas, QString::fromLatin1(shown).toDouble());
        else
            EXPECT_TRUE(std::isinf(dialog.records().front()->meas));
    }
}

// An elevation levelled to 0.01 mm is stored with its fifth decimal, whatever its sign, so a mark
// moving 20.05 mm from +100 m and one moving as much from -100 m get the same movement and verdict.
TEST_F(DmDbTest, AnImportStoresEachElevationAsWritten)
{
    db().exec("update positions_attributes set averagediff = 100000 where position_id = 1");  // no question asked
    // The first two pairs move by the same amount from opposite signs: 99.97995 - 100 and
    // -100.02005 + 100 are both -0.02005. The others try the smallest fifth decimal in both
    // directions and a value with all five decimals in use.
    const struct
    {
        const char* before;
        const char* after;
    } cases[] = {
        {"100", "99.97995"}, {"-100", "-100.02005"}, {"0", "0.00005"}, {"0", "-0.00005"}, {"100", "100.12345"},
    };
    // Both lists grow by one entry per case, so the index in the checks after the loop is the
    // index in the table.
    QStringList changes;
    QList<int> states;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        // The earlier value is replaced for each case, and the row of cycle 2 is deleted next so
        // that the import meets no overwrite question, for which no answer is queued.
        db().exec(QStringLiteral("update dm_meas set meas = %1 where element_id = 11 and cycle_id = 1").arg(c.before));
        db().exec("delete from dm_meas where cycle_id = 2");
        DMImportCmdDialog dialog;
        // The table is written with a point so that it can be compared as a number, and the file
        // needs the comma, hence the replacement.
        dialog.openFile(writeFile(kHeader + QStringLiteral("ДМ.001;15.03.2024;%1;1234")
                                                .arg(QString::fromLatin1(c.after).replace(QLatin1Char('.'), QLatin1Char(',')))));
        givePerformerToAll(dialog);
        HostTranscript transcript;
        dialog.ImportBtn_clicked();
        // The value is fetched as the database's own text and then parsed, so the comparison is
        // between two doubles and not between two spellings.
        const QString stored = db().scalar("select meas::text from dm_meas where element_id = 11 and cycle_id = 2");
        EXPECT_EQ(stored.toDouble(), QString::fromLatin1(c.after).toDouble());  // the same float8, shortest text
        const DecimalValue change = measured::elevationChange(QString::fromLatin1(c.before).toDouble(), stored.toDouble());
        changes << change.signedText(0);
        // The limit has the digits of the 0.02005 movement, so a stray last binary digit in one of
        // the changes could be enough to split the states of the first two cases.
        states << normbands::settlementState(change, 2.005);
    }
    EXPECT_EQ(changes, (QStringList{"-0.02005", "-0.02005", "+0.00005", "-0.00005", "+0.12345"}));
    // The same movement from +100 and from -100 must be judged alike, and also like the decimal
    // value built directly from -0.02005, which has no subtraction behind it.
    EXPECT_EQ(states[0], states[1]);
    EXPECT_EQ(states[0], normbands::settlementState(DecimalValue::of(-0.02005), 2.005));
}

// Every cell text of the shared table, through the real import: the elevation
// stored as written (a unit converted to metres), or the line left out and
// counted with its reason.
TEST_F(DmDbTest, EveryCellTextIsStoredAsWrittenOrItsLineRefused)
{
    db().exec("update positions_attributes set averagediff = 100000 where position_id = 1");  // no question asked
    // The shared table calls this function with one cell text at a time. Each call is a complete
    // import into an emptied cycle, so what it returns belongs to that text alone.
    importcells::expectEveryCase(&importcells::Case::metre, false, [this](const QString& text) {
        db().exec("delete from dm_meas where cycle_id = 2");
        DMImportCmdDialog dialog;
        dialog.openFile(writeFile(kHeader + QStringLiteral("ДМ.001;15.03.2024;%1;1234").arg(text)));
        givePerformerToAll(dialog);
        HostTranscript transcript;
        dialog.ImportBtn_clicked();
        // The stored value and the transcript go back together, since a case ends either in a
        // value or in a reason. The coalesce acts only on a row that exists with a null elevation;
        // when no row was written the query returns no row at all.
        return importcells::Outcome{
            db().scalar("select coalesce(meas::text, 'NULL') from dm_meas where element_id = 11 and cycle_id = 2"),
            transcript.text()};
    });
}

// Before the performer the row counts only in the total. Afterwards it is verified, and the
// bracket splits that 1 into 0 valid rows and 1 that the import will ask about.
TEST_F(DmDbTest, SummaryBeforeAndAfterThePerformer)
{
    DMImportCmdDialog dialog;
    dialog.openFile(writeFile(kHeader + "DM-001;15.03.24;100,021;1234"));
    EXPECT_EQ(summaryOf(dialog), QStringLiteral("Всего: 1 | Без данных: 0 | Верифицированных: 0"));
    givePerformerToAll(dialog);
    EXPECT_EQ(summaryOf(dialog), QStringLiteral("Всего: 1 | Без данных: 0 | Верифицированных: 1 (валидных 0, с вопросом "
                                                "при импорте 1: Превышение значения 1)"));
}

// Rows whose status reads OK are never counted as errors: those the import
// asks about are counted under the verdict their last column shows.
TEST_F(DmDbTest, SummaryCountsTheRowsAskedAboutUnderTheirVerdicts)
{
    DMImportCmdDialog dialog;
    dialog.findChild<QCheckBox*>(QStringLiteral("AllDatabase"))->click();  // ДМ.003 lies in position 2, without criterion
    // In file order the lines give: exceeded, correct, nothing to compare with, no criterion
    // twice, no value, and an unknown mark.
    dialog.openFile(writeFile(kHeader + "DM-001;15.03.24;100,021;1234\n"
                                        "DM-001;15.03.24;100,020;1234\n"
                                        "ДМ.002;15.03.2024;10;1234\n"
                                        "ДМ.003;15.03.2024;50,01;1234\n"
                                        "ДМ.003;15.03.2024;50,02;1234\n"
                                        "ДМ.001;15.03.2024;;1234\n"
                                        "XX-9;15.03.2024;10;1234"));
    ASSERT_EQ(dialog.records().size(), 7);
    givePerformerToAll(dialog);
    QStringList statuses;
    // Only the first five rows are read, since the last two have no usable value or mark and do
    // not show OK.
    for (int r = 0; r < 5; ++r)
        statuses << rowOf(dialog.previewModel(), r).status.trimmed();
    EXPECT_EQ(statuses, (QStringList{"OK", "OK", "OK", "OK", "OK"}));
    // The numbers add up as 5 verified = 1 valid + 4 asked about, and 4 = 1 + 1 + 2 by verdict.
    // With the 1 row without data that makes 6 of 7; the unknown mark is counted only in the
    // total.
    EXPECT_EQ(summaryOf(dialog),
              QStringLiteral("Всего: 7 | Без данных: 1 | Верифицированных: 5 (валидных 1, с вопросом при импорте 4: "
                             "Превышение значения 1; Нет данных сравнения 1; Не задан критерий 2)"));
}

// One dialog is used for both files, so the second part also shows that a failed reading leaves
// nothing of the earlier file behind.
TEST_F(DmDbTest, APositionWithoutCriterionAndAnUnreadableFile)
{
    DMImportCmdDialog dialog;
    dialog.findChild<QCheckBox*>(QStringLiteral("AllDatabase"))->click();  // ДМ.003 lies in position 2
    dialog.openFile(writeFile(kHeader + "ДМ.003;15.03.2024;50,01;1234"));
    ASSERT_EQ(dialog.records().size(), 1);
    givePerformerToAll(dialog);
    EXPECT_EQ(rowOf(dialog.previewModel(), 0).validity, QStringLiteral("Не задан критерий"));

    // The dialog holds one record at this point. Opening a missing file must empty the records and
    // the raw table and add the reason to the zeroed counters, or the old rows could still be
    // imported.
    dialog.openFile(QStringLiteral("/no/such/file.csv"));
    EXPECT_EQ(dialog.records().size(), 0);
    EXPECT_EQ(dialog.rawModel()->rowCount(), 0);
    EXPECT_EQ(summaryOf(dialog), QStringLiteral("Всего: 0 | Без данных: 0 | Верифицированных: 0 | Файл не прочитан: файла нет"));
}

TEST_F(DmDbTest, ImportWritesTheRowAndASecondImportMeetsTheOverwriteQuestion)
{
    HostTranscript transcript;
    DMImportCmdDialog dialog;
    dialog.openFile(writeFile(kHeader + "DM-001;15.03.24;100,021;1234"));
    givePerformerToAll(dialog);

    QStringList asked;
    // Queued before the press, because the box opens and is answered while the import is running.
    answerBox(QStringLiteral("Да"), &asked);
    dialog.ImportBtn_clicked();
    // The question uses the mark's name as the file writes it, DM-001, and counts the lines behind
    // each reason.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Внимание|Деформационная марка DM-001 содержит невалидные данные .\n Импортировать их? "
                                                  "\nПричина: Превышение значения — 1 строка")});
    // The stored row shows how the line was resolved: DM-001 became mark 11, serial number 1234
    // device 1, 15.03.24 the date 2024-03-15, and that date gave cycle 2.
    EXPECT_EQ(db().rows("select element_id, cycle_id, device_id, date, meas, performer_id from dm_meas where cycle_id = 2"),
              QStringList{QStringLiteral("11|2|1|2024-03-15|100.021|1")});
    EXPECT_EQ(transcript.text(), QStringLiteral("\nИмпорт измерений для деформационной марки DM-001 завершен"
                                                "Импорт измерений завершен. В базе данных создано (обновлено) измерений - 1 "));

    // Again: the invalid-data question, then the overwrite question; "Нет" writes nothing.
    transcript.clear();
    // The answers append to the same list, so it is emptied for the index below to count from this
    // press.
    asked.clear();
    answerBox(QStringLiteral("Да"), &asked);
    // The answers are used in the order they were queued: the first belongs to the invalid data,
    // this one to the overwriting.
    answerBox(QStringLiteral("Нет"), &asked);
    dialog.ImportBtn_clicked();
    // Has to stop the test when a question is missing, since the second entry is read next.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1], QStringLiteral("Внимание|Деформационная марка DM-001 уже содержит измерения для заданного цикла.\n Перезаписать данные измерений? "));
    EXPECT_EQ(transcript.text(), QStringLiteral("Импорт измерений завершен. Ничего не изменилось"));
    // The three rows are the one written above for cycle 2 and two from other cycles; the refused
    // overwriting added none.
    EXPECT_EQ(db().scalar("select count(*) from dm_meas"), QStringLiteral("3"));
}

TEST_F(DmDbTest, ForAllAnswersLastOnePress)
{
    // Two invalid rows (no earlier measurement for ДМ.002, and ДМ.001 exceeding), one correct row.
    const QString file = kHeader + "ДМ.002;15.03.2024;10;1234\nДМ.001;15.03.2024;100,5;1234\nДМ.001;16.03.2024;100,01;1234";
    // "Нет для всех" skips both invalid rows and still writes the correct one; "Да для всех"
    // writes both invalid rows, and the correct row then meets the overwrite question.
    struct Case { QString invalidAnswer; bool overwriteAsked; int written; };
    const Case cases[] = {
        {QStringLiteral("Нет для всех"), false, 1},
        {QStringLiteral("Да для всех"), true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.invalidAnswer.toStdString());
        // Without this the second case would find the row written by the first and be asked one
        // question more.
        db().exec("delete from dm_meas where cycle_id = 2");
        DMImportCmdDialog dialog;
        dialog.openFile(writeFile(file));
        givePerformerToAll(dialog);
        // Makes sure that the third row raises no question about invalid data, or the expected
        // number of questions would be wrong.
        ASSERT_EQ(PreviewCell(dialog.previewModel(), 2, 6).text(), QStringLiteral("Корректно"));
        QStringList asked;
        answerBox(c.invalidAnswer, &asked);
        // Queued only where the question is expected; an answer left over would fail the check of
        // pending answers below and could be taken by a later box.
        if (c.overwriteAsked)
            answerBox(QStringLiteral("Нет"), &asked);
        dialog.ImportBtn_clicked();
        // Together the two checks fix the number of boxes: none of the queued answers is left, and
        // the list holds one text for each box shown.
        EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
        EXPECT_EQ(asked.size(), c.overwriteAsked ? 2 : 1);
        EXPECT_EQ(db().scalar("select count(*) from dm_meas where cycle_id = 2"), QString::number(c.written));
    }
}

TEST_F(DmDbTest, RowsUntickedByHandStayUntickedAndAreListedAsErrors)
{
    DMImportCmdDialog dialog;
    dialog.openFile(writeFile(kHeader + "ДМ.001;15.03.2024;100,01;1234\nXX;15.03.2024;1;1234"));
    givePerformerToAll(dialog);
    QAbstractItemModel* m = dialog.previewModel();
    // Giving the performer again runs the whole validation once more, and a row that is OK would
    // be ticked by it. The choice made by hand has to survive that.
    PreviewCell(m, 0, 0).setCheckState(Qt::Unchecked);
    givePerformerToAll(dialog);
    EXPECT_EQ(PreviewCell(m, 0, 0).checkState(), Qt::Unchecked);

    // The list takes the rows that are not ticked, so a row the user unticked appears in it
    // although its status is OK. Its columns are separated by tabs, status first and mark second.
    const QString errors = dialog.errorsText();
    const QStringList lines = errors.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);  // two rows, each ending in a line feed
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("OK\tДМ.001 (ID: 11)\t"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Имя XX не найдено.\t"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].isEmpty());

    // Once ticked again the row leaves the list, and only the line with the unknown mark remains.
    PreviewCell(m, 0, 0).setCheckState(Qt::Checked);
    EXPECT_EQ(dialog.errorsText().count(QLatin1Char('\n')), 1);

    HostTranscript transcript;
    dialog.ImportBtn_clicked();  // the only checked row is correct: no question
    EXPECT_EQ(db().scalar("select meas from dm_meas where cycle_id = 2"), QStringLiteral("100.01"));
}

// Editing a cell runs the same path as reading a file: the text is parsed with a decimal comma,
// the record changes, and verdict, status and tick follow.
TEST_F(DmDbTest, AnEditedValueCellIsReadLikeAFileValue)
{
    DMImportCmdDialog dialog;
    dialog.openFile(writeFile(kHeader + "ДМ.001;15.03.2024;100,5;1234"));
    givePerformerToAll(dialog);
    QAbstractItemModel* m = dialog.previewModel();
    EXPECT_EQ(PreviewCell(m, 0, 6).text(), QStringLiteral("Превышение значения"));
    // The new value lies within the limit, so the verdict must change without the performer being
    // given again.
    PreviewCell(m, 0, 5).setText(QStringLiteral("100,01"));
    EXPECT_DOUBLE_EQ(dialog.records()[0]->meas, 100.01);
    EXPECT_EQ(PreviewCell(m, 0, 6).text(), QStringLiteral("Корректно"));
    // Text without a number makes the value infinite, as an unreadable file cell does, and the row
    // loses its tick so that it cannot be imported.
    PreviewCell(m, 0, 5).setText(QStringLiteral("нет"));
    EXPECT_TRUE(std::isinf(dialog.records()[0]->meas));
    EXPECT_EQ(PreviewCell(m, 0, 0).text(), QStringLiteral("Нет данных"));
    EXPECT_EQ(PreviewCell(m, 0, 0).checkState(), Qt::Unchecked);
}

TEST_F(DmDbTest, ARowWithoutDateIsWrittenWithItsCyclesMiddleDate)
{
    DMImportCmdDialog dialog;
    // The second line has no readable date and therefore no cycle of its own, so the cycle must be
    // given by hand before the row can be imported.
    dialog.openFile(writeFile(kHeader + "ДМ.001;15.03.2024;100,01;1234\nДМ.002;bad;7;1234"));
    givePerformerToAll(dialog);
    auto* cycles = dialog.findChild<QComboBox*>(QStringLiteral("CyclesCombo"));
    // The entry is found by the cycle's id kept as its data, not by its position in the list. It
    // must be chosen before the button passes it on to all rows.
    cycles->setCurrentIndex(cycles->findData(2));
    dialog.findChild<QToolButton*>(QStringLiteral("BTNCyclesToAll"))->click();
    // Mark 12 has no earlier measurement and so raises a question. Its text is not looked at here,
    // hence the null list.
    answerBox(QStringLiteral("Да для всех"), nullptr);
    dialog.ImportBtn_clicked();
    // The line with a date keeps 2024-03-15, although the cycle was set for all rows; only the
    // line without one gets the middle of the cycle, 2024-03-16.
    EXPECT_EQ(db().rows("select element_id, date from dm_meas where cycle_id = 2 order by element_id"),
              (QStringList{QStringLiteral("11|2024-03-15"), QStringLiteral("12|2024-03-16")}));
}

TEST_F(DmDbTest, OverwriteForAllAnswersAndACellEditedThroughItsDelegate)
{
    // Both marks already have a measurement in cycle 2, so both rows will run into the overwrite
    // question.
    db().exec("insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id) values"
              " (11, 2, 1, '2024-03-02', 100.001, 1), (12, 2, 1, '2024-03-02', 7, 1)");
    DMImportCmdDialog dialog;
    // The second line names no known mark and cannot be imported as it stands; its value is kept
    // while the mark is chosen below.
    dialog.openFile(writeFile(kHeader + "ДМ.001;15.03.2024;100,01;1234\nXX;15.03.2024;100,015;1234"));
    givePerformerToAll(dialog);

    // The second row's mark is chosen in its cell: ДМ.001 is given through the element delegate.
    auto* view = dialog.findChild<QTableView*>(QStringLiteral("measuresView"));
    QAbstractItemDelegate* delegate = view->itemDelegateForColumn(1);
    ASSERT_TRUE(delegate);
    QAbstractItemModel* m = dialog.previewModel();
    const QModelIndex cell = m->index(1, 1);
    QStyleOptionViewItem option;
    // The editor is made by hand and not by the view, so nobody else closes it. It is declared
    // after the dialog and is therefore destroyed before the view it was given as parent.
    std::unique_ptr<QWidget> editor(delegate->createEditor(view, option, cell));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_TRUE(combo);
    // The entries carry the id of their mark as data, so 12 selects ДМ.002 whatever its place in
    // the list.
    combo->setCurrentIndex(combo->findData(12));
    // This is the call that writes the choice into the model; until then the record still has no
    // mark. The row is then validated anew and ticked.
    delegate->setModelData(combo, m, cell);
    EXPECT_EQ(dialog.records()[1]->elementId, 12);
    EXPECT_EQ(PreviewCell(m, 1, 0).checkState(), Qt::Checked);
    // The measurement already in cycle 2 does not serve as comparison, because it belongs to the
    // cycle being imported.
    EXPECT_EQ(PreviewCell(m, 1, 6).text(), QStringLiteral("Нет данных сравнения"));

    QStringList asked;
    answerBox(QStringLiteral("Да для всех"), &asked);   // row 2's invalid data: import them
    answerBox(QStringLiteral("Да"), &asked);            // one question for both rows' overwrites
    HostTranscript transcript;
    dialog.ImportBtn_clicked();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("ДМ.002 содержит невалидные данные"))) << asked[0].toStdString();
    EXPECT_TRUE(asked[1].contains(QStringLiteral("ДМ.001, ДМ.002 уже содержат измерения для заданного цикла (2 строки файла)")))
        << asked[1].toStdString();
    // Still one row for each mark: the old values 100.001 and 7 were replaced, and no second row
    // was added beside them.
    EXPECT_EQ(db().rows("select element_id, meas from dm_meas where cycle_id = 2 order by element_id"),
              (QStringList{QStringLiteral("11|100.01"), QStringLiteral("12|100.015")}));
    EXPECT_TRUE(transcript.text().endsWith(QStringLiteral("измерений - 2 ")));
}

TEST_F(DmDbTest, AVeryLongPositionNameKeepsTheDialogOnTheScreen)
{
    // Held for the whole test, since both dialogs must be shown while the fitting is installed.
    std::unique_ptr<QObject> fitting(installWindowFitting(*qApp));
    // The first dialog, with its ordinary name, sets the measure for the second. It is closed and
    // destroyed at the end of the block.
    int usual = 0;
    {
        DMImportCmdDialog dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        usual = std::max(dialog.width(), dialog.screen()->availableGeometry().width());
    }
    const QString name(10000, QChar(0x0416));
    // Changed before the second dialog is built, so that it comes up with the long name.
    db().exec(QStringLiteral("update positions set position = '%1' where position_id = 1").arg(name));
    DMImportCmdDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // No wider than the screen, or than the dialog is anyway on a screen narrower than it.
    EXPECT_LE(dialog.width(), usual);
    auto* position = dialog.findChild<QLabel*>(QStringLiteral("ProjectPosition"));
    ASSERT_TRUE(position);
    // The label may shorten the name, but the whole of it must remain readable in the tool tip.
    EXPECT_TRUE(position->toolTip().contains(name));
    EXPECT_LT(position->text().size(), 1000);
    EXPECT_TRUE(dialog.findChild<QWidget*>(QStringLiteral("CloseBtn"))->isVisibleTo(&dialog));
}

// At 1280 × 800 the counters of a file of 20 rows, with the verdicts asked
// about and the lines without a measurement, are read whole under the form,
// before and after the import.
TEST_F(DmDbTest, TheSummaryOfTwentyRowsIsReadWholeAt1280x800)
{
    // Adds marks 101 to 117, named ДМ.101 to ДМ.117, all in position 1. Only the first 16 get an
    // earlier value of 100.000, so the last has nothing to be compared with.
    db().exec("insert into dm_elements (element_id, type_id, element_name, state_id, position_id) overriding system value"
              " select 100 + i, 'dm', 'ДМ.1' || lpad(i::text, 2, '0'), 'exist', 1 from generate_series(1, 17) i;"
              "insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id)"
              " select 100 + i, 1, 1, '2024-01-15', 100.000, 1 from generate_series(1, 16) i;");
    QString file = kHeader;
    // Numbers 3, 6, 9, 12 and 15 get 99,95, which is 5 cm below the earlier value; the others get
    // 100,01, a change of 1 cm.
    for (int i = 1; i <= 17; ++i)  // every third one settles past the limit, the last has nothing to compare with
        file += QStringLiteral("ДМ.1%1;15.03.2024;%2;1234\n").arg(i, 2, 10, QChar('0')).arg(i % 3 ? "100,01" : "99,95");
    // Three more lines bring the file to 20: an unknown mark, a text that is not one number, and
    // an empty value.
    file += QStringLiteral("XX-9;15.03.2024;10;1234\nДМ.001;15.03.2024;1.234.5;1234\nДМ.002;15.03.2024;;1234\n");
    const QSize screen(1280, 800);
    const auto expectWhole = [&](DMImportCmdDialog& dialog, const QString& place) {
        // The form's own texts are whole (the cells of the file's lines and of the preview are not its).
        const QStringList cut = cutTextsShown(&dialog, place, screen)
                                    .filter(QRegularExpression(QStringLiteral("^[^:]*: (?!measuresView |RawInput )")));
        EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
        auto* summary = dialog.findChild<QLabel*>(QStringLiteral("ImportSummary"));
        ASSERT_TRUE(summary);
        // The label under the form and the format of the progress bar carry the same text, so
        // reading either gives the same counters.
        EXPECT_EQ(summary->text(), summaryOf(dialog));
        EXPECT_TRUE(summary->isVisible());
        // A label that wraps needs more height the narrower it is; less than this would cut off
        // its last line.
        EXPECT_GE(summary->height(), summary->heightForWidth(summary->width())) << place.toStdString();
        EXPECT_TRUE(dialog.rect().contains(summary->geometry())) << place.toStdString();
        EXPECT_FALSE(dialog.findChild<QProgressBar*>(QStringLiteral("ReadProgress"))->isTextVisible());
    };

    DMImportCmdDialog dialog;
    dialog.openFile(writeFile(file));
    ASSERT_EQ(dialog.records().size(), 20);
    givePerformerToAll(dialog);
    const QString summary = summaryOf(dialog);
    EXPECT_TRUE(summary.contains(QStringLiteral("с вопросом при импорте"))) << summary.toStdString();
    // Guards the sense of the test: a short summary would fit in any layout and prove nothing.
    EXPECT_GT(QFontMetrics(dialog.font()).horizontalAdvance(summary), dialog.width() / 2);
    expectWhole(dialog, QStringLiteral("DMImportCmdDialog-20-rows"));

    // One answer serves the five marks past the limit and the one without an earlier value, six
    // rows in all.
    answerBox(QStringLiteral("Да для всех"), nullptr);
    dialog.ImportBtn_clicked();
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
    // The 17 added marks are stored; the unknown mark, the unreadable number and the empty value
    // are not.
    EXPECT_EQ(db().scalar("select count(*) from dm_meas where cycle_id = 2"), QStringLiteral("17"));
    expectWhole(dialog, QStringLiteral("DMImportCmdDialog-20-rows-imported"));
}

// "Все" validates every row against the previous measurements read in one
// statement, with the states each row's own check gives.
TEST_F(DmDbTest, ThePerformerForAllReadsThePreviousMeasurementsOnce)
{
    DMImportCmdDialog dialog;
    dialog.openFile(writeFile(kHeader + "DM-001;15.03.24;100,021;1234\nDM-001;15.03.24;100,020;1234\n"
                                        "ДМ.002;15.03.2024;10;1234\nДМ.001;15.13.2024;10;1234"));
    ASSERT_EQ(dialog.records().size(), 4);
    // Declared outside the block, so that the count outlives the counter.
    long sent = 0;
    {
        // The counter lives only as long as the performer is being given, so the statements sent
        // for opening the file are not counted.
        StatementCounter statements(projectContext().connection());
        givePerformerToAll(dialog);
        sent = statements.count();
    }
    QStringList validity;
    for (int r = 0; r < 4; ++r)
        validity << PreviewCell(dialog.previewModel(), r, 6).text();
    EXPECT_EQ(validity, (QStringList{"Превышение значения", "Корректно", "Нет данных сравнения", "Нет данных сравнения"}));
    // The limit lies below the number of rows, so reading the previous measurement separately for
    // each of them would exceed it.
    EXPECT_LE(sent, 2);
}

// An elevation cell is one whole number, its exponent included, or its line
// is refused with the reason and the line number: never the first number
// found in it, and nothing of a refused line is stored.
TEST_F(DmDbTest, AnElevationCellIsReadWholeOrItsLineIsRefused)
{
    // The first three texts are one number each, written with an exponent or a unit: 1,00021e2 and
    // 10002,1E-2 both mean 100.021. In the last three a reader that stops at the first number
    // would take 1.234 or 100.021 and store a wrong elevation.
    const struct
    {
        const char* written;
        double value;          // infinity: no value
        const char* reason;    // empty: the line reads
    } cases[] = {
        {"1,00021e2", 100.021, ""},
        {"10002,1E-2", 100.021, ""},
        {"100,021 м", 100.021, ""},
        {"1.234.5", INFINITY, "Неверное число «1.234.5» — не одно число (строка 2)."},
        {"1e309", INFINITY, "Неверное число «1e309» — число вне допустимого диапазона (строка 2)."},
        {"100,021-2", INFINITY, "Неверное число «100,021-2» — не одно число (строка 2)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        DMImportCmdDialog dialog;
        dialog.openFile(writeFile(kHeader + QStringLiteral("DM-001;15.03.24;%1;1234").arg(QString::fromUtf8(c.written))));
        ASSERT_EQ(dialog.records().size(), 1);
        const DMMeasure* record = dialog.records().front();
        // The whole text is compared, including the line number 2; a line that reads well must
        // give an empty fault.
        EXPECT_EQ(record->valueFault(), QString::fromUtf8(c.reason));
        if (std::isinf(c.value))
            EXPECT_TRUE(std::isinf(record->meas));
        else
            EXPECT_DOUBLE_EQ(record->meas, c.value);
        // True when the reason is not an empty text, that is, for the refused lines only.
        if (*c.reason) {
            const Row row = rowOf(dialog.previewModel(), 0);
            EXPECT_FALSE(row.checked);
            EXPECT_FALSE(row.enabled);
            // The performer has not been given here, so the status may say more than this reason;
            // it is enough that the reason is in it.
            EXPECT_TRUE(row.status.contains(QString::fromUtf8(c.reason))) << row.status.toStdString();
        }
    }

    // The whole number is what is stored; a refused line stores nothing.
    HostTranscript transcript;
    {
        DMImportCmdDialog dialog;
        dialog.openFile(writeFile(kHeader + "ДМ.001;15.03.2024;1.234.5;1234"));
        givePerformerToAll(dialog);
        // No answer is queued, since a refused line is not ticked and raises no question.
        dialog.ImportBtn_clicked();
        EXPECT_EQ(db().scalar("select count(*) from dm_meas where cycle_id = 2"), QStringLiteral("0"));
        // The closing line gives the line's own reason.
        EXPECT_TRUE(transcript.text().contains(QStringLiteral("Не импортировано строк файла: 1 (Неверное число — 1 строка)")))
            << transcript.text().toStdString();
    }
    DMImportCmdDialog dialog;
    // The exponent is part of the number: 1,0001e2 is 100.01, and it is within the limit, so this
    // import asks nothing either.
    dialog.openFile(writeFile(kHeader + "ДМ.001;15.03.2024;1,0001e2;1234"));
    givePerformerToAll(dialog);
    dialog.ImportBtn_clicked();
    EXPECT_EQ(db().rows("select element_id, cycle_id, meas from dm_meas where cycle_id = 2"),
              QStringList{QStringLiteral("11|2|100.01")});
}
