/*
 * Drives the dialog that imports levelling measurements from a delimited text file into rp_meas.
 * Opening a file fills the raw table, the records and the preview; the tests then assign a
 * performer, edit preview cells or change options, click the import button, and compare counters,
 * printed text and stored rows. The files name no performer, so rows stay unresolved until
 * givePerformerToAll() is called. Where existing measurements would be overwritten, the answer has
 * to be queued before the click.
 */
#include "RpDbFixture.h"

#include "kinds/rp/RPImportCmdDialog.h"
#include "kinds/rp/RPMeasure.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/HostTranscript.h"
#include "support/ImportCellTexts.h"
#include "support/PreviewCell.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QTextCodec>
#include <QToolButton>
#include <cmath>

namespace {

// A title line stands before the header, so the header must be searched for. The data lines hold a
// two-digit year, a decimal comma with a unit, a name outside the current position, and an
// elevation that is no number.
const QString kFile = QStringLiteral(
    "Ведомость нивелирования\n"
    "Имя;Дата;Отметка;Точность;SN прибора\n"
    "RP1;17.05.24;12,345 м;0.002;SN1\n"
    "RP2;18.05.2024;13.1;0,003;SN1\n"
    "RP3;18.05.2024;1.0;0.001;SN1\n"
    "RP1;20.06.2024;нет;0.004;SN1\n");

// The dialog shows its counts as the format text of the progress bar, so this reads them as the
// user sees them.
QString counters(RPImportCmdDialog& d)
{
    return d.findChild<QProgressBar*>(QStringLiteral("ReadProgress"))->format();
}

void clickImport(RPImportCmdDialog& d)
{
    d.findChild<QAbstractButton*>(QStringLiteral("ImportBtn"))->click();
}

// Answers the next message box with the button of that text, noting its title and text.
void answerBox(const QString& button, QStringList* texts)
{
    HostDialogDriver::instance().answerNext([button, texts](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        if (texts)
            *texts << box->windowTitle() + QLatin1Char('|') + box->text();
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == button) {
                b->click();
                return;
            }
        }
        FAIL() << "no button " << button.toStdString();
    });
}

// Messages are joined with nothing between them, because those that start a new line carry their
// own line break.
QString joined(const QStringList& lines)
{
    return lines.join(QString());
}

QStringList column(QAbstractItemModel* m, int col)
{
    QStringList texts;
    for (int r = 0; r < m->rowCount(); ++r)
        texts << PreviewCell(m, r, col).text();
    return texts;
}

} // namespace

TEST_F(RpDbTest, ImportDialogReadsResolvesAndCounts)
{
    RPImportCmdDialog dialog;
    dialog.openFile(writeFile(kFile));
    // Six lines of text give four records: the title and the header are not data, though the raw
    // table still shows them.
    ASSERT_EQ(dialog.records().size(), 4);
    EXPECT_EQ(counters(dialog), QStringLiteral("Всего: 4 | Без данных: 1 | Верифицированных: 0"));
    QAbstractItemModel* m = dialog.previewModel();
    EXPECT_EQ(column(m, 0), (QStringList{"Не определен исполнитель. ", "Не определен исполнитель. ",
                                         "Имя RP3 не найдено. Не определен исполнитель. ", "Не определен исполнитель. "}));
    EXPECT_EQ(column(m, 5), (QStringList{"12.3450", "13.1000", "1.0000", "-"}));
    EXPECT_EQ(column(m, 6), (QStringList{"0.0020", "0.0030", "0.0010", "0.0040"}));
    EXPECT_EQ(dialog.rawModel()->rowCount(), 6);
    EXPECT_EQ(dialog.rawModel()->index(2, 4).data().toString(), QStringLiteral("SN1"));  // no line end in the last cell

    givePerformerToAll(dialog);
    // Of four rows, RP3 is not found and the last has no elevation, which leaves two verified.
    EXPECT_EQ(counters(dialog), QStringLiteral("Всего: 4 | Без данных: 1 | Верифицированных: 2"));
    // This column tells whether names, dates and performers were resolved, not whether a value is
    // present. The last row is therefore "OK" and checked although it counts as without data.
    EXPECT_EQ(column(m, 0), (QStringList{"OK", "OK", "Имя RP3 не найдено.", "OK"}));
    const bool checked[] = {true, true, false, true};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(PreviewCell(m, r, 0).checkState() == Qt::Checked, checked[r]) << r;
    // The cycle follows from the date: 17 May falls in cycle 1 and 20 June in cycle 2. The cell
    // keeps the cycle id in its user role.
    EXPECT_EQ(PreviewCell(m, 0, 2).data(Qt::UserRole).toInt(), 1);
    EXPECT_EQ(PreviewCell(m, 3, 2).data(Qt::UserRole).toInt(), 2);
}

// A date that is no date (31 February, another order) is named with its row
// and column; a blank date cell takes the line before's date.
TEST_F(RpDbTest, ImportDialogNamesADateThatIsNoDate)
{
    RPImportCmdDialog dialog;
    dialog.openFile(writeFile(QStringLiteral("Имя;Дата;Отметка;Точность;SN прибора\n"
                                             "RP1;31.02.2024;12,345;0.002;SN1\n"
                                             "RP2;05.18.2024;13.1;0,003;SN1\n"
                                             "RP1;18.05.2024;1.0;0.001;SN1\n"
                                             "RP2;;1.0;0.001;SN1\n")));
    ASSERT_EQ(dialog.records().size(), 4);
    const QString noPerformer = QStringLiteral("Не определен исполнитель. ");
    // Rows are counted from the top of the file with the header included, so the first data line
    // is row 2. A refused date also leaves the cycle undetermined, which adds a second reason.
    EXPECT_EQ(column(dialog.previewModel(), 0),
              (QStringList{"Неверная дата «31.02.2024» (строка 2, столбец 2). Не определен цикл.  " + noPerformer,
                           "Неверная дата «05.18.2024» (строка 3, столбец 2). Не определен цикл.  " + noPerformer,
                           noPerformer, noPerformer}));
}

TEST_F(RpDbTest, ImportDialogWritesAndAsksBeforeOverwriting)
{
    HostTranscript transcript;
    {
        RPImportCmdDialog dialog;
        dialog.openFile(writeFile(kFile));
        givePerformerToAll(dialog);
        clickImport(dialog);
    }
    // The line without an elevation never reaches the server: it is counted as without data.
    EXPECT_EQ(transcript.text(), joined(QStringList{"\nИмпорт измерений для репера RP1 завершен",
                                               "\nИмпорт измерений для репера RP2 завершен",
                                               "Импорт измерений завершен. В базе данных создано (обновлено) измерений - 2 ",
                                               "\nНе импортировано строк файла: 2 (Имя не найдено — 1 строка; Нет данных — 1 строка)"}));
    EXPECT_EQ(db().rows("select element_id, cycle_id, device_id, performer_id, date, meas, precis from rp_meas order by element_id"),
              (QStringList{"21|1|1|1|2024-05-17|12.345|0.002", "22|1|1|1|2024-05-18|13.1|0.003"}));

    QString again = kFile;
    // Just RP1 gets a new elevation, 12.345 to 12.35, yet the question names RP2 too: what counts
    // is that a measurement exists for the cycle, not that the value differs.
    again.replace(QStringLiteral("12,345 м"), QStringLiteral("12,350 м"));
    RPImportCmdDialog dialog;
    dialog.openFile(writeFile(again, QStringLiteral("rp2.csv")));
    givePerformerToAll(dialog);
    QStringList asked;
    answerBox(QStringLiteral("Нет для всех"), &asked);
    transcript.clear();
    clickImport(dialog);
    EXPECT_EQ(asked, QStringList{"Внимание|Репер RP1, RP2 уже содержат измерения для заданного цикла (2 строки файла).\n"
                                 " Перезаписать данные измерений? "});
    EXPECT_EQ(transcript.text(), joined(QStringList{"Импорт измерений завершен. Ничего не изменилось",
                                               "\nНе импортировано строк файла: 2 (Имя не найдено — 1 строка; Нет данных — 1 строка)"}));
    // The refusal left the dialog's rows as they were, so the same dialog can import again and
    // this time overwrite both.
    answerBox(QStringLiteral("Да для всех"), nullptr);
    clickImport(dialog);
    EXPECT_EQ(db().rows("select element_id, meas from rp_meas order by element_id"), (QStringList{"21|12.35", "22|13.1"}));
}

TEST_F(RpDbTest, ImportDialogEditsAndTheUsersUncheck)
{
    RPImportCmdDialog dialog;
    dialog.openFile(writeFile(kFile));
    givePerformerToAll(dialog);
    QAbstractItemModel* m = dialog.previewModel();
    PreviewCell(m, 3, 5).setText(QStringLiteral("12,5"));
    // An edited cell is parsed like a cell of the file, so "12,5" becomes 12.5 and is shown again
    // with four decimals.
    EXPECT_EQ(dialog.records()[3]->meas, 12.5);
    EXPECT_EQ(PreviewCell(m, 3, 5).text(), QStringLiteral("12.5000"));
    PreviewCell(m, 1, 6).setText(QStringLiteral("нет"));
    // Infinity marks a value that is missing or could not be read. A valid number is put back on
    // the next line.
    EXPECT_TRUE(std::isinf(dialog.records()[1]->precis));
    PreviewCell(m, 1, 6).setText(QStringLiteral("0.003"));
    PreviewCell(m, 0, 0).setCheckState(Qt::Unchecked);  // the user leaves RP1 out
    EXPECT_EQ(PreviewCell(m, 0, 0).checkState(), Qt::Unchecked);
    // Assigning a performer resolves the rows again. A row the user unchecked must not be checked
    // again by that.
    givePerformerToAll(dialog);
    EXPECT_EQ(PreviewCell(m, 0, 0).checkState(), Qt::Unchecked);
    // RP3 chosen by hand in another position's element list is not offered; give RP2's id instead.
    PreviewCell(m, 2, 1).setData(22, Qt::UserRole);
    EXPECT_EQ(PreviewCell(m, 2, 0).checkState(), Qt::Checked);
    HostTranscript transcript;
    // Two checked rows now aim at element 22 in cycle 1, with 13.1 and 1.0. Answering "Да" leaves
    // the later value, 1. RP1 is stored for cycle 2 alone, since its May row was unchecked.
    answerBox(QStringLiteral("Да"), nullptr);
    clickImport(dialog);
    EXPECT_EQ(db().rows("select element_id, cycle_id, meas from rp_meas order by element_id, cycle_id"),
              (QStringList{"21|2|12.5", "22|1|1"}));
}

TEST_F(RpDbTest, ImportDialogFileVariants)
{
    struct Case
    {
        QByteArray bytes;
        const char* encoding;  // the button the user clicks, or null
        QString separator;     // empty: ";"
        int records;
    };
    const QByteArray utf8 = kFile.toUtf8();
    QString custom = kFile;
    custom.replace(QLatin1Char(';'), QLatin1Char('|'));
    QString lookalike = kFile;
    // The name is typed with Cyrillic letters that look like Latin ones and must still resolve to
    // RP2.
    lookalike.replace(QStringLiteral("RP2;"), QStringLiteral("РП2;"));  // Cyrillic letters
    const Case cases[] = {
        {QTextCodec::codecForName("Windows-1251")->fromUnicode(kFile), "EncodingCP1251", QString(), 4},
        // Not UTF-8 and no choice made: read as Windows-1251; as UTF-8 when the user says so.
        {QTextCodec::codecForName("Windows-1251")->fromUnicode(kFile), nullptr, QString(), 4},
        {QTextCodec::codecForName("Windows-1251")->fromUnicode(kFile), "EncodingUTF8", QString(), 0},
        {QByteArray("\xEF\xBB\xBF") + utf8.mid(utf8.indexOf('\n') + 1), nullptr, QString(), 4},
        {custom.toUtf8(), nullptr, QStringLiteral("|"), 4},
        {lookalike.toUtf8(), nullptr, QString(), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        RPImportCmdDialog dialog;
        dialog.openFile(writeBytes(c.bytes));
        // Clicked after the file is opened, so the dialog has to read the same file again with the
        // chosen encoding. Windows-1251 text forced to UTF-8 loses its Cyrillic header and gives
        // no records.
        if (c.encoding)
            dialog.findChild<QRadioButton*>(QString::fromLatin1(c.encoding))->click();
        if (!c.separator.isEmpty()) {
            // The separator text is entered before its button is clicked, so the click finds the
            // new value.
            dialog.findChild<QLineEdit*>(QStringLiteral("CustomSepValue"))->setText(c.separator);
            dialog.findChild<QRadioButton*>(QStringLiteral("SeparatorCustom"))->click();
        }
        ASSERT_EQ(dialog.records().size(), c.records);
        if (c.records) {
            // Record 1 is RP2 in each variant that yields records, so its id shows that both the
            // columns and the name were read correctly.
            EXPECT_EQ(dialog.records()[1]->elementId, 22) << dialog.records()[1]->elementName.toStdString();
        }
    }
    RPImportCmdDialog missing;
    missing.openFile(QStringLiteral("/nonexistent/rp.csv"));
    EXPECT_EQ(missing.rawModel()->rowCount(), 0);
    EXPECT_EQ(counters(missing), QStringLiteral("Всего: 0 | Без данных: 0 | Верифицированных: 0 | Файл не прочитан: файла нет"));
}

TEST_F(RpDbTest, ImportDialogWholeDatabaseAndMiddleOfCycle)
{
    RPImportCmdDialog dialog;
    // The date is blank and no line above can supply one. RP3 is also outside the current
    // position, so its id stays -1 until the whole database is searched.
    dialog.openFile(writeFile(QStringLiteral("Имя;Дата;Отметка;Точность;SN прибора\nRP3;;1.0;0.001;SN1\n")));
    EXPECT_EQ(dialog.records()[0]->elementId, -1);
    dialog.findChild<QCheckBox*>(QStringLiteral("AllDatabase"))->click();
    ASSERT_EQ(dialog.records().size(), 1);
    EXPECT_EQ(dialog.records()[0]->elementId, 23);
    auto* cycles = dialog.findChild<QComboBox*>(QStringLiteral("CyclesCombo"));
    // The row takes its cycle from the combo, since it has no date to derive one from. The stored
    // date is then the middle of that cycle.
    cycles->setCurrentIndex(cycles->findData(2));
    dialog.findChild<QToolButton*>(QStringLiteral("BTNCyclesToAll"))->click();
    givePerformerToAll(dialog);
    HostTranscript transcript;
    clickImport(dialog);
    EXPECT_EQ(db().rows("select element_id, cycle_id, date from rp_meas"), QStringList{"23|2|2024-06-16"});
    EXPECT_TRUE(transcript.text().startsWith(QStringLiteral("\nИмпорт измерений для репера RP3 завершен")));
}

TEST_F(RpDbTest, ImportDialogCountsByElevationAndTakesAnEmptySeparator)
{
    RPImportCmdDialog dialog;
    dialog.openFile(writeFile(QStringLiteral("Имя;Дата;Отметка;Точность;SN прибора\n"
                                             "RP1;17.05.24;12.3;нет;SN1\n"
                                             "RP2;18.05.2024;нет;0.1;SN1\n")));
    ASSERT_EQ(dialog.records().size(), 2);
    // Only a row without an elevation is one without data.
    EXPECT_EQ(counters(dialog), QStringLiteral("Всего: 2 | Без данных: 1 | Верифицированных: 0"));
    // An empty custom separator is taken as it is: each line stays one field and no header is found.
    dialog.findChild<QLineEdit*>(QStringLiteral("CustomSepValue"))->setText(QString());
    dialog.findChild<QRadioButton*>(QStringLiteral("SeparatorCustom"))->click();
    EXPECT_EQ(dialog.records().size(), 0);
    // A single raw column proves that the empty separator was used and did not fall back to the
    // semicolon.
    EXPECT_EQ(dialog.rawModel()->columnCount(), 1);
}

// Every cell text of the shared table, through the real import, in both value
// columns: the elevation as written (a unit converted to metres) or its line
// left out with the reason; a missing precision stored as NULL.
TEST_F(RpDbTest, EveryCellTextIsStoredAsWrittenOrItsLineRefused)
{
    const auto importLine = [this](const QString& line, const char* column) {
        // Emptied before each case, so the query below can see just the line being imported.
        db().exec("delete from rp_meas");
        RPImportCmdDialog dialog;
        dialog.openFile(writeFile(QStringLiteral("Имя;Дата;Отметка;Точность;SN прибора\n") + line));
        givePerformerToAll(dialog);
        HostTranscript transcript;
        clickImport(dialog);
        // The word NULL stands for a stored row without a value, which keeps it apart from the
        // case where the line was refused and no row exists.
        return importcells::Outcome{
            db().scalar(QStringLiteral("select coalesce(%1::text, 'NULL') from rp_meas").arg(QLatin1String(column))),
            transcript.text()};
    };
    importcells::expectEveryCase(&importcells::Case::metre, false, [&](const QString& text) {
        return importLine(QStringLiteral("RP1;17.05.24;%1;0.002;SN1").arg(text), "meas");
    });
    // The elevation is fixed at a good value here, so the outcome depends on the precision text
    // alone.
    importcells::expectEveryCase(&importcells::Case::metre, true, [&](const QString& text) {
        return importLine(QStringLiteral("RP1;17.05.24;12.3;%1;SN1").arg(text), "precis");
    });
}
