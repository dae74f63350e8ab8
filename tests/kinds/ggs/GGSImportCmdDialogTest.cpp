/*
 * Tests the import of well water levels from delimited text files, from opening the file to the
 * rows written in ggs_meas. A file is split into a raw view and parsed into records shown in an
 * editable preview, where a row has to be complete before it is ticked and imported. Most tests
 * therefore open a file, give the rows a performer, call importMeasures(), then compare the table
 * and the transcript. Some go through the command itself, with a handler queued beforehand to work
 * the modal dialog. Cycle 2 is the one written to, and loops delete or reuse its rows between
 * cases.
 */
#include "GgsDbFixture.h"

#include "app/CommandTable.h"
#include "kinds/ggs/GGSCommands.h"
#include "kinds/ggs/GGSImportCmdDialog.h"
#include "kinds/ggs/GGSMeasure.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/HostTranscript.h"
#include "support/ImportCellTexts.h"
#include "support/NoConnectionText.h"
#include "support/PreviewCell.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableView>
#include <QTextCodec>
#include <QToolButton>
#include <cmath>

namespace {

// The column line that the default template looks for. It ends with a line break so that data
// lines can be appended directly.
const QString kHeader = QStringLiteral("Имя;Дата;Уровень ГВ;SN прибора\n");

// Answers the next message box with the button of that text, remembering its title and text.
void answerBox(const QString& button, QStringList* texts)
{
    // The lambda runs later, when the box opens, so texts must still exist then; null means that
    // the caller does not need them.
    HostDialogDriver::instance().answerNext([button, texts](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        if (texts)
            *texts << box->windowTitle() + QLatin1Char('|') + box->text();
        // Buttons are found by caption because answers such as "Да для всех" have no standard
        // button to ask for.
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == button) {
                b->click();
                return;
            }
        }
        FAIL() << "no button " << button.toStdString();
    });
}

// Turns the preview into one string per row for comparison: the cells joined by '|', line breaks
// inside a cell as '/', and "on" or "off" for the tick. A ready row reads "OK|G1|...|-1.2500|on".
QStringList previewRows(QAbstractItemModel* m)
{
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << PreviewCell(m, r, c).text().replace(QLatin1Char('\n'), QLatin1Char('/'));
        // The tick belongs to column 0, the same cell that carries the status text.
        cells << (PreviewCell(m, r, 0).checkState() == Qt::Checked ? "on" : "off");
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

const QString kOverwrite = QStringLiteral(
    "Внимание|Гидрогеологическая скважина G1 уже содержит измерения для заданного цикла.\n Перезаписать данные измерений? ");

} // namespace

// Pins the initial choices the other tests depend on: cycle 2 is preselected, while the performer
// is -1, not set, which is why rows start out unticked until one is given.
TEST_F(GgsDbTest, TheFormAsOpened)
{
    GGSImportCmdDialog d;
    EXPECT_EQ(d.objectName(), QStringLiteral("GGSImportCmdDialogClass"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Импорт измерений гидрогеологических скважин"));
    EXPECT_EQ(childNamed<QRadioButton>(d, "SeparatorSemi")->text(), QStringLiteral("Тoчка с запятой (;)"));
    EXPECT_EQ(childNamed<QLineEdit>(d, "CustomSepValue")->text(), QStringLiteral("|"));
    EXPECT_FALSE(childNamed<QLineEdit>(d, "CustomSepValue")->isEnabled());
    EXPECT_EQ(childNamed<QRadioButton>(d, "EncodingCP1251")->text(), QStringLiteral("Windows 1251"));
    EXPECT_EQ(childNamed<QComboBox>(d, "ImportTemplate")->currentText(), QStringLiteral("По умолчанию(*.csv)"));
    EXPECT_EQ(childNamed<QComboBox>(d, "CyclesCombo")->currentData().toInt(), 2);
    EXPECT_EQ(childNamed<QComboBox>(d, "OperatorCombo")->currentData().toInt(), -1);
    QAbstractItemModel* m = d.previewModel();
    ASSERT_EQ(m->columnCount(), 6);
    QStringList captions;
    for (int c = 0; c < 6; ++c)
        captions << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(captions, (QStringList{"Импорт", "Имя элемента", "Цикл измерений", "Прибор", "Исполнитель", "Уровень воды"}));
    EXPECT_TRUE(childNamed<QTableView>(d, "measuresView")->isSortingEnabled());
}

// Follows one file of ten lines through parsing, lookup and counting. Four lines give records, and
// the expected problems show how a row with a fault is still listed while a line without a name or
// with missing cells is not.
TEST_F(GgsDbTest, ReadingFindsWellsCyclesAndDevices)
{
    GGSImportCmdDialog d;
    // The first data-like line stands before the real header and must not be imported, although
    // its well and device exist.
    d.openFile(writeFile(QStringLiteral("заголовок;не;тот;\nG1;01.01.24;9;SN1\n") + kHeader +
                         "G1;05.03.24;-1,25 м;SN1\n"
                         "ГГC.2;05.03.2024;1.234,5;SN1\n"      // a Latin C in the name
                         "G3;05.03.2024;2;SN1\n"               // another position's well
                         "G1;;нет;SN2\n"                       // carried date, no level, unknown device
                         "Имя;Дата;Уровень ГВ;SN прибора\n"    // a repeated header
                         ";05.03.2024;1;SN1\n"                 // no name
                         "G1;05.03.2024;1\n"));                // too few cells
    // No row is ticked, since none has a performer yet. "1.234,5" mixes both separators and is
    // refused as a number; the line number 5 in its message counts from 1 over the whole file, so
    // it is raw row 4.
    EXPECT_EQ(previewRows(d.previewModel()),
              (QStringList{
                  "Не определен исполнитель. |G1|01.03.24 - 31.03.24 - весна|SN1|Не установлено|-1.2500|off",
                  "Не определен исполнитель. /Неверное число «1.234,5» — не одно число (строка 5).|ГГC.2|01.03.24 - 31.03.24 - весна|SN1|Не установлено|-|off",
                  "Имя G3 не найдено./Не определен исполнитель. |G3|01.03.24 - 31.03.24 - весна|SN1|Не установлено|2.0000|off",
                  "Устройство SN SN2 не найдено./Не определен исполнитель. |G1|01.03.24 - 31.03.24 - весна|Не установлено|Не установлено|-|off",
              }));
    // The name typed with a Latin C still finds element 22, while the record keeps the spelling of
    // the file.
    EXPECT_EQ(d.records()[1]->elementId, 22);
    // An empty date takes the one from the row above, here 5 March 2024, and that date also
    // decides the cycle.
    EXPECT_EQ(d.records()[3]->date, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    // The raw view keeps all ten lines, including the two before the header and the repeated
    // header.
    EXPECT_EQ(d.rawModel()->rowCount(), 10);
    // The lines after the header that give no row are counted by reason and say why in the raw view.
    const QString noRow = QStringLiteral(" | Строк без измерения: 2 (В строке нет имени элемента — 1 строка; В строке нет всех столбцов шаблона — 1 строка)");
    // "Без данных" counts the two records without a level, rows 1 and 3 of the preview. The
    // repeated header is not counted among the skipped lines, which leaves two: no name and too
    // few cells.
    EXPECT_EQ(d.countersText(), QStringLiteral("Всего: 4 | Без данных: 2 | Верифицированных: 0") + noRow);
    EXPECT_EQ(d.rawModel()->index(8, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("В строке нет имени элемента"));
    EXPECT_EQ(d.rawModel()->index(9, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("В строке нет всех столбцов шаблона"));
    EXPECT_TRUE(d.rawModel()->index(3, 0).data(Qt::ToolTipRole).toString().isEmpty());
    // The status cell holds a pointer to the record itself, not to a copy, so an edit in the
    // preview and records() refer to one object.
    EXPECT_EQ(PreviewCell(d.previewModel(), 0, 0).data(Qt::UserRole).value<GGSMeasure*>(), d.records()[0]);

    // With a performer only the first row becomes complete: the second has no level, the third no
    // well, and the fourth neither level nor device.
    givePerformerToAll(d);
    EXPECT_EQ(d.countersText(), QStringLiteral("Всего: 4 | Без данных: 2 | Верифицированных: 1") + noRow);
    EXPECT_EQ(previewRows(d.previewModel())[0], QStringLiteral("OK|G1|01.03.24 - 31.03.24 - весна|SN1|Иванов Иван - Иванов И.|-1.2500|on"));

    // The whole table finds G3.
    childNamed<QCheckBox>(d, "AllDatabase")->click();
    EXPECT_FALSE(childNamed<QComboBox>(d, "PositionCombo")->isEnabled());
    // Looking through all positions resolves G3 to 23. The switch also takes the verified count
    // from 1 back to 0, so the G1 row that was ready before is no longer counted.
    EXPECT_EQ(d.records()[2]->elementId, 23);
    EXPECT_EQ(d.countersText(), QStringLiteral("Всего: 4 | Без данных: 2 | Верифицированных: 0") + noRow);
}

// The same single measurement is written in different encodings and with different separators, and
// has to come out as the same record. After the loop, one more dialog covers guessing the
// encoding, an empty custom separator and a file that cannot be opened.
TEST_F(GgsDbTest, LineEndsByteOrderMarkEncodingAndSeparators)
{
    struct Case
    {
        const char* what;
        QByteArray bytes;
        const char* encoding;   // button clicked after opening, or null
        const char* separator;  // button clicked after opening, or null
        QString name;
        QString serialCell;
    };
    // All the variants are derived from this text, so the CR LF line ends are present in each case
    // and not only in the first.
    const QString text = QStringLiteral("Имя;Дата;Уровень ГВ;SN прибора\r\nГГС.2;05.03.24;1;SN1\r\n");
    QString tabbed = text;
    tabbed.replace(QLatin1Char(';'), QLatin1Char('\t'));
    QString commas = text;
    commas.replace(QLatin1Char(';'), QLatin1Char(','));
    const Case cases[] = {
        {"CR LF", text.toUtf8(), nullptr, nullptr, "ГГС.2", "SN1"},
        {"byte-order mark", "\xEF\xBB\xBF" + text.toUtf8(), nullptr, nullptr, "ГГС.2", "SN1"},
        {"Windows-1251", QTextCodec::codecForName("Windows-1251")->fromUnicode(text), "EncodingCP1251", nullptr, "ГГС.2", "SN1"},
        {"tab", tabbed.toUtf8(), nullptr, "SeparatorTab", "ГГС.2", "SN1"},
        {"comma", commas.toUtf8(), nullptr, "SeparatorComma", "ГГС.2", "SN1"},
    };
    // Each file through the command the user runs: chosen in its dialog, read and written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the row written by the previous case; otherwise the import would meet an
        // existing measurement and ask about overwriting.
        db().exec("delete from ggs_meas where cycle_id = 2");
        const QString file = writeBytes(c.bytes);
        // Capturing by reference is fine here because cmdImportGgsMeasure() runs the handler
        // before it returns, within the same loop pass.
        HostDialogDriver::instance().answerNext([&](QWidget* window) {
            auto* dialog = qobject_cast<GGSImportCmdDialog*>(window);
            ASSERT_TRUE(dialog);
            GGSImportCmdDialog& d = *dialog;
            d.openFile(file);
            // The buttons are clicked after the file is open, so this also checks that changing an
            // option reads the file again.
            if (c.encoding)
                childNamed<QRadioButton>(d, c.encoding)->click();
            if (c.separator)
                childNamed<QRadioButton>(d, c.separator)->click();
            ASSERT_EQ(d.records().size(), 1);
            EXPECT_EQ(d.records()[0]->elementName, c.name);
            EXPECT_EQ(d.records()[0]->elementId, 22);
            EXPECT_EQ(PreviewCell(d.previewModel(), 0, 3).text(), c.serialCell);
            givePerformerToAll(d);
            d.importMeasures();
            // Closes the dialog so that the command, which waits for it, can return.
            d.reject();
        });
        cmdImportGgsMeasure();
        // Assertions inside the handler prove nothing if it never ran; an empty queue shows that
        // the command did open a window.
        EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
        EXPECT_EQ(db().scalar("select count(*) from ggs_meas where element_id = 22 and cycle_id = 2"), "1");
    }

    // A file that is not UTF-8 is read as Windows-1251 until the user chooses;
    // read as UTF-8 it finds nothing. An empty custom separator changes nothing.
    GGSImportCmdDialog d;
    d.openFile(writeBytes(QTextCodec::codecForName("Windows-1251")->fromUnicode(text)));
    EXPECT_TRUE(childNamed<QRadioButton>(d, "EncodingCP1251")->isChecked());
    EXPECT_EQ(d.records().size(), 1);
    // The encoding the user chooses overrides the guess. Decoded as UTF-8 the Cyrillic header is
    // no longer recognised, so no record is produced.
    childNamed<QRadioButton>(d, "EncodingUTF8")->click();
    EXPECT_EQ(d.records().size(), 0);
    childNamed<QRadioButton>(d, "EncodingCP1251")->click();
    ASSERT_EQ(d.records().size(), 1);
    childNamed<QLineEdit>(d, "CustomSepValue")->clear();
    childNamed<QRadioButton>(d, "SeparatorCustom")->click();
    EXPECT_EQ(d.records().size(), 1);

    // A file that cannot be opened: both views empty, zero counters and why.
    d.openFile(QStringLiteral("/no/such/file.csv"));
    EXPECT_EQ(d.rawModel()->rowCount(), 0);
    EXPECT_EQ(d.previewModel()->rowCount(), 0);
    EXPECT_EQ(d.countersText(), QStringLiteral("Всего: 0 | Без данных: 0 | Верифицированных: 0 | Файл не прочитан: файла нет"));
}

// Edits in the preview must reach the record, the counters and the tick together, and the user's
// own untick has to outlast later bulk changes.
TEST_F(GgsDbTest, CellEditsAndUnticking)
{
    GGSImportCmdDialog d;
    // The last line has no line break and must still be read.
    d.openFile(writeFile(kHeader + "G1;05.03.24;1;SN1\nГГС.2;05.03.24;2;SN1"));
    givePerformerToAll(d);
    QAbstractItemModel* m = d.previewModel();
    ASSERT_EQ(m->rowCount(), 2);

    struct Case
    {
        QString typed;
        double level;
        QString counters;
    };
    // Infinity is how a record says that it has no level: clearing the cell moves the row from
    // verified to without data, and the next case brings it back. The levels are exact in binary,
    // so they can be compared with ==.
    const Case cases[] = {
        {"1,5", 1.5, "Всего: 2 | Без данных: 0 | Верифицированных: 2"},
        {"", std::numeric_limits<double>::infinity(), "Всего: 2 | Без данных: 1 | Верифицированных: 1"},
        {" -0.25 м", -0.25, "Всего: 2 | Без данных: 0 | Верифицированных: 2"},
    };
    for (const Case& c : cases) {
        // Setting the text stands for typing into the level cell; the record and the counters are
        // expected to follow at once.
        PreviewCell(m, 0, 5).setText(c.typed);
        EXPECT_EQ(d.records()[0]->value(0), c.level) << c.typed.toStdString();
        EXPECT_EQ(d.countersText(), c.counters);
    }
    EXPECT_EQ(PreviewCell(m, 0, 5).text(), QStringLiteral("-0.2500"));

    // "Не установлено" in a drop-down list unchecks the row.
    PreviewCell(m, 1, 4).setData(-1, Qt::UserRole);
    EXPECT_EQ(d.records()[1]->performerId, -1);
    EXPECT_EQ(PreviewCell(m, 1, 0).checkState(), Qt::Unchecked);
    EXPECT_FALSE(PreviewCell(m, 1, 0).isEnabled());
    EXPECT_EQ(PreviewCell(m, 1, 4).text(), QStringLiteral("Не установлено"));

    // A row the user unticks stays unticked through a later "Все".
    PreviewCell(m, 0, 0).setCheckState(Qt::Unchecked);
    // The second row was unticked for want of a performer, so giving it one ticks it again; the
    // first was unticked by the user and stays off.
    givePerformerToAll(d, 2);
    EXPECT_EQ(PreviewCell(m, 0, 0).checkState(), Qt::Unchecked);
    EXPECT_EQ(PreviewCell(m, 1, 0).checkState(), Qt::Checked);
    HostTranscript transcript;
    d.importMeasures();
    // The unticked G1 row is left out, and ГГС.2 is stored with performer 2, the one given last.
    EXPECT_EQ(db().rows("select element_id, performer_id from ggs_meas where cycle_id = 2"), QStringList{"22|2"});
}

// Goes from an import with nothing loaded, through a first write, to the answers for a measurement
// that already exists. One dialog is used throughout, so later steps rely on the row stored by the
// earlier ones.
TEST_F(GgsDbTest, WritingNewRowsAndTheOverwriteAnswers)
{
    HostTranscript transcript;
    GGSImportCmdDialog d;
    d.importMeasures();
    EXPECT_EQ(transcript.text(), QStringLiteral("Импорт измерений завершен. Ничего не изменилось"));

    d.openFile(writeFile(kHeader + "G1;05.03.24;-1,25 м;SN1"));
    givePerformerToAll(d);
    transcript.clear();
    d.importMeasures();
    EXPECT_EQ(db().rows("select element_id, cycle_id, device_id, date, meas, performer_id from ggs_meas where cycle_id = 2"),
              QStringList{"21|2|1|2024-03-05|-1.25|1"});
    EXPECT_EQ(transcript.text(), QStringLiteral("\nИмпорт измерений для гидрогеологической скважины G1 завершен"
                                                "Импорт измерений завершен. В базе данных создано (обновлено) измерений - 1 "));

    struct Case
    {
        QString answer;
        QString stored;
        QString closing;
    };
    // "Да" has to come last because it replaces -1.25, which both refusals expect to find
    // unchanged.
    const Case cases[] = {
        {"Нет для всех", "-1.25", "Импорт измерений завершен. Ничего не изменилось"},
        {"Нет", "-1.25", "Импорт измерений завершен. Ничего не изменилось"},
        {"Да", "3", "Импорт измерений завершен. В базе данных создано (обновлено) измерений - 1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        PreviewCell(d.previewModel(), 0, 5).setText(QStringLiteral("3"));
        // The list is new for each case, so the comparison below shows one question per import. An
        // answer for all rows thus holds for a single import: "Нет" is asked again after "Нет для
        // всех".
        QStringList asked;
        answerBox(c.answer, &asked);
        transcript.clear();
        d.importMeasures();
        EXPECT_EQ(asked, QStringList{kOverwrite});
        EXPECT_TRUE(transcript.text().endsWith(c.closing));
        EXPECT_EQ(db().rows("select meas from ggs_meas where cycle_id = 2"), QStringList{c.stored});
    }
}

// Both lines of G1 fall into cycle 2, and the table keeps one measurement for a well and cycle.
TEST_F(GgsDbTest, TwoLinesOfOneWellAndARowWithoutLevel)
{
    // The second line of G1 meets the first; "Да для всех" updates it. ГГС.2 has no level:
    // it never reaches the server, the summary counts it as without data, and the others are written.
    HostTranscript transcript;
    GGSImportCmdDialog d;
    d.openFile(writeFile(kHeader + "G1;05.03.24;1;SN1\nГГС.2;06.03.24;нет;SN1\nG1;07.03.24;2;SN1"));
    givePerformerToAll(d);
    QStringList asked;
    // A single answer is queued because just one question is expected, raised by the second G1
    // line.
    answerBox(QStringLiteral("Да для всех"), &asked);
    d.importMeasures();
    EXPECT_EQ(asked, QStringList{kOverwrite});
    EXPECT_EQ(db().rows("select element_id, date, meas from ggs_meas where cycle_id = 2"), QStringList{"21|2024-03-07|2"});
    // The summary counts writes, not stored rows: G1 is inserted and then updated, which makes 2,
    // although one row remains.
    EXPECT_EQ(transcript.text(), QStringLiteral("\nИмпорт измерений для гидрогеологической скважины G1 завершен"
                                                "\nИмпорт измерений для гидрогеологической скважины G1 завершен"
                                                "Импорт измерений завершен. В базе данных создано (обновлено) измерений - 2 "
                                                "\nНе импортировано строк файла: 1 (Нет данных — 1 строка)"));
}

// Two cases at the edges of a write: a record that has a cycle but no date, and a transaction the
// server rejects at its very end.
TEST_F(GgsDbTest, ARowWithoutDateIsWrittenAtItsCyclesMiddleAndAFailedCommitWritesNothing)
{
    GGSImportCmdDialog d;
    d.openFile(writeFile(kHeader + "G1;bad;1;SN1"));
    givePerformerToAll(d);
    // An unreadable date cannot tell the cycle, so it is given by hand to make the row complete.
    giveToAll(d, "CyclesCombo", "BTNCyclesToAll", 2);
    HostTranscript transcript;
    d.importMeasures();
    // Cycle 2 runs from 1 to 31 March 2024. Half of those 30 days is 15, which gives 16 March.
    EXPECT_EQ(db().rows("select date from ggs_meas where cycle_id = 2"), QStringList{"2024-03-16"});

    // A check the server runs at commit refuses the transaction.
    db().exec("delete from ggs_meas where cycle_id = 2;"
              "create function refuse() returns trigger language plpgsql as $$ begin raise exception 'refused at commit'; end $$;"
              "create constraint trigger refuse_late after insert on ggs_meas deferrable initially deferred"
              " for each row execute function refuse();");
    transcript.clear();
    d.importMeasures();
    EXPECT_TRUE(transcript.text().contains(QStringLiteral("\nОшибка записи измерений в базу данных: ")));
    EXPECT_TRUE(transcript.text().contains(QStringLiteral("refused at commit")));
    EXPECT_TRUE(transcript.text().endsWith(
        QStringLiteral("Импорт измерений не выполнен: ни одно измерение не записано, база данных не изменилась")));
    // What remains is the fixture's own measurement; nothing of the refused import was kept.
    EXPECT_EQ(db().scalar("select count(*) from ggs_meas"), QStringLiteral("1"));
}

// G3 belongs to position 2, so under the initial position it has no element (-1). Choosing that
// position must look up the records already read, without opening the file again.
TEST_F(GgsDbTest, ThePositionChoiceReloadsTheElementList)
{
    GGSImportCmdDialog d;
    d.openFile(writeFile(kHeader + "G3;05.03.24;1;SN1"));
    EXPECT_EQ(d.records()[0]->elementId, -1);
    auto* positions = childNamed<QComboBox>(d, "PositionCombo");
    // The entry is found by its stored id, so the test does not depend on the order or the
    // captions of the list.
    positions->setCurrentIndex(positions->findData(2));
    ASSERT_EQ(d.records().size(), 1);
    EXPECT_EQ(d.records()[0]->elementId, 23);
    EXPECT_EQ(PreviewCell(d.previewModel(), 0, 1).text(), QStringLiteral("G3"));
}

// Takes the handler from the command table by name, so the registration is tested along with the
// message. Without a connection the command has to report and return; no dialog answer is queued.
TEST_F(GgsDbTest, TheCommandWithoutConnection)
{
    projectContext().SQLHost.clear();
    projectContext().reconnect();
    // Set after reconnect(), so whatever that call did to the flag, the command sees no
    // connection.
    projectContext().Connected = false;
    HostTranscript transcript;
    const CommandEntry* entry = nullptr;
    for (const CommandEntry& e : commandTable()) {
        // The name is wrapped in std::string to compare characters; == on two C strings would
        // compare addresses.
        if (std::string(e.name) == "VELKA_IMPORT_GGS_MEASURE")
            entry = &e;
    }
    ASSERT_TRUE(entry && entry->handler);
    entry->handler();
    EXPECT_EQ(withoutNoConnectionAdvice(transcript.text()), QStringLiteral("\n Не установлено соединение с базой данных"));
}

// Every cell text of the shared table, through the real import: the level as
// written (a unit converted to metres), or its line left out with the reason.
TEST_F(GgsDbTest, EveryCellTextIsStoredAsWrittenOrItsLineRefused)
{
    // The lambda is one complete import for a given cell text; it returns what was stored and what
    // was reported, and the shared table judges both.
    importcells::expectEveryCase(&importcells::Case::metre, false, [this](const QString& text) {
        // Starting each text from an empty cycle avoids the overwrite question and keeps the
        // previous result from being read as this one.
        db().exec("delete from ggs_meas where cycle_id = 2");
        GGSImportCmdDialog dialog;
        dialog.openFile(writeFile(kHeader + QStringLiteral("G1;05.03.24;%1;SN1").arg(text)));
        givePerformerToAll(dialog);
        HostTranscript transcript;
        dialog.importMeasures();
        // coalesce() keeps two outcomes apart: a row stored with a null level reads as 'NULL',
        // while a refused line leaves no row at all.
        return importcells::Outcome{db().scalar("select coalesce(meas::text, 'NULL') from ggs_meas where cycle_id = 2"),
                                    transcript.text()};
    });
}

// The same cell texts through the command the user runs: the dialog it opens
// reads each as the one rule of every import says, and writes what it read.
TEST_F(GgsDbTest, TheCommandsDialogReadsEveryCellTextByTheOneRule)
{
    importcells::expectEveryCase(&importcells::Case::metre, false, [this](const QString& text) {
        db().exec("delete from ggs_meas where cycle_id = 2");
        const QString file = writeFile(kHeader + QStringLiteral("G1;05.03.24;%1;SN1").arg(text));
        // Opened before the command starts, so unlike the test above it also collects anything
        // reported while the dialog opens and reads the file.
        HostTranscript transcript;
        HostDialogDriver::instance().answerNext([&](QWidget* window) {
            auto* dialog = qobject_cast<GGSImportCmdDialog*>(window);
            ASSERT_TRUE(dialog);
            dialog->openFile(file);
            givePerformerToAll(*dialog);
            dialog->importMeasures();
            dialog->reject();
        });
        cmdImportGgsMeasure();
        // Shows that the dialog was opened for this text; otherwise an empty table could be
        // mistaken for a refused line.
        EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
        return importcells::Outcome{db().scalar("select coalesce(meas::text, 'NULL') from ggs_meas where cycle_id = 2"),
                                    transcript.text()};
    });
}
