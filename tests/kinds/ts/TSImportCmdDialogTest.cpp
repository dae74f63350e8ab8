/*
 * Drives the temperature measurement import dialog through its own widgets and checks what comes
 * out in the preview, the records, the transcript and the ts_meas table. The usual path writes
 * bytes to a file, queues its path for the file dialog, clicks the open button, gives a performer
 * to the rows, queues answers for the question boxes and clicks import. Answers must be queued
 * before the click that needs them, because the click returns only when the import has run. The
 * queues for paths and for box answers are shared by the whole process, so tests that may leave an
 * answer unused clear the queue afterwards. Two tests also cover the measurement viewer and the
 * window's layout on a small screen.
 */
#include "TsDbFixture.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "kinds/ts/TSDataChartJK.h"
#include "kinds/ts/TSDataViewer.h"
#include "kinds/ts/TSImportCmdDialog.h"
#include "kinds/ts/TSMeasure.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "support/CutTexts.h"
#include "support/HostTranscript.h"
#include "support/PreviewCell.h"
#include "support/ImportCellTexts.h"
#include "support/OutsideProgramWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <cmath>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QScreen>
#include <QTextCodec>
#include <QToolButton>

namespace {

// The layout of template index 2: five fixed columns, then one column per depth. In a row built on
// it the sixth cell is therefore the reading at 0.5, the seventh the one at 1. Tests append their
// own rows or join it to other text, so its trailing newline matters.
const QByteArray kHeader2 = "Имя;Серийный номер;Дата замера;Время замера;Темп.возд;0.5;1;2;3\n";
// Built from kHeader2, which must stay defined above it, since constants in one source are
// initialised in order. The text mixes what a reader has to cope with: a title line before the
// header, two- and four-digit years, decimal points and commas, and two empty cells in the TS-2
// row. Two rows fall on 5 March and one on 6 March, which puts them in cycles 1 and 2.
const QByteArray kAcceptanceFile = "Отчёт логгера\n" + kHeader2 +
                                   "TS-1;SN-7;05.03.23;07:05;-12.5;-1,2;-1.3;-0.9;-0.5\n"
                                   "TS-2;SN-7;05.03.2023;07:40;-12,0;-2;-1.75;;\n"
                                   "TS-1;SN-7;06.03.23;07:05;-10.5;-1.1;-1.2;-0.8;-0.4\n";

void openThrough(TSImportCmdDialog& d, const QString& path)
{
    // The path is queued first because the click opens the file dialog, and that dialog takes its
    // answer from this queue.
    HostFileAnswers::instance().push(path);
    childNamed<QPushButton>(d, "OpenFileBtn")->click();
}

QString statistics(TSImportCmdDialog& d)
{
    // The dialog shows its row counts as the format text of the progress bar, so this returns the
    // finished sentence and not a percentage.
    return childNamed<QProgressBar>(d, "ReadProgress")->format();
}

// Answers the next message box with the button of that text, remembering its text.
void answerBox(const QString& button, QStringList* texts = nullptr)
{
    // The handler runs later, when the box opens, so the button text is captured by value. The
    // list is held by pointer and has to outlive the click that brings up the box.
    HostDialogDriver::instance().answerNext([button, texts](QWidget* w) {
        // ASSERT_TRUE returns from the handler only, not from the test, so the test goes on after
        // a failure here.
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        // The text is taken before a button is clicked, as the click ends the box.
        if (texts)
            *texts << box->text();
        for (QAbstractButton* b : box->buttons()) {
            // The whole visible caption is compared, so "Да" does not pick "Да для всех".
            if (b->text() == button) {
                b->click();
                return;
            }
        }
        FAIL() << "no button " << button.toStdString();
    });
}

// Columns the tests rely on: 0 status with the check box, 1 borehole, 3 device, 4 performer, 5 air
// temperature, 6 view, 7 verdict. Moving a column in the preview means changing the numbers passed
// here.
QString cell(TSImportCmdDialog& d, int row, int column)
{
    return PreviewCell(d.previewModel(), row, column).text();
}

bool checked(TSImportCmdDialog& d, int row)
{
    // The check box sits in the same cell as the status text, column 0.
    return PreviewCell(d.previewModel(), row, 0).checkState() == Qt::Checked;
}

} // namespace

// Follows one file from the untouched dialog to checked rows: first without a performer, when the
// rows are refused, then with one, when they pass and only the missing criterion remains as a
// question.
TEST_F(TsDbTest, AcceptanceFileReadsIntoThePreview)
{
    TSImportCmdDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Импорт измерений термоскважин"));
    // These object names are how the helpers find the widgets, so renaming one breaks more than
    // this test. EXPECT lets a single run list each missing name.
    for (const char* name : {"RawInput", "measuresView", "FileName", "OpenFileBtn", "ImportTemplate", "EncodingCP1251",
                             "EncodingUTF8", "CustomSepValue", "AllDatabase", "OperatorCombo", "DeviceCombo",
                             "CyclesCombo", "EnvTempSpin", "ReadProgress", "BTNOperatorToAll", "BTNToolToAll",
                             "BTNCyclesToAll", "BTNEnvTempToAll", "ImportBtn", "CycleListBTN", "DeviceListBTN",
                             "PerformersListBTN", "SeparatorSemi", "SeparatorComma", "SeparatorTab", "SeparatorSpace",
                             "SeparatorCustom", "PositionCombo", "CopyErrorsBtn", "CloseBtn"})
        EXPECT_TRUE(d.findChild<QWidget*>(QString::fromLatin1(name))) << name;
    // Before a file is read the choices show what one is read at.
    EXPECT_TRUE(childNamed<QRadioButton>(d, "EncodingUTF8")->isChecked());
    EXPECT_TRUE(childNamed<QRadioButton>(d, "SeparatorSemi")->isChecked());
    // Index 2 is the template that kHeader2 follows, which is why most tests open a file without
    // choosing a format.
    EXPECT_EQ(childNamed<QComboBox>(d, "ImportTemplate")->currentIndex(), 2);

    openThrough(d, writeBytes(kAcceptanceFile));
    EXPECT_TRUE(childNamed<QRadioButton>(d, "EncodingUTF8")->isChecked());
    EXPECT_TRUE(childNamed<QRadioButton>(d, "SeparatorSemi")->isChecked());
    // The raw view keeps the title and header lines too: 1 + 1 + 3 rows. Its nine columns are the
    // five fixed ones and four depths.
    EXPECT_EQ(d.rawInputModel()->rowCount(), 5);
    EXPECT_EQ(d.rawInputModel()->columnCount(), 9);
    // ASSERT stops the test here, because the lines below index into the records.
    ASSERT_EQ(d.records().size(), 3);
    const QString noPerformer = QStringLiteral("Не определен исполнитель.");
    for (int r = 0; r < 3; ++r) {
        // The other values are resolved already; the missing performer alone keeps a row unchecked
        // and its verdict at "Неизвестно".
        EXPECT_TRUE(cell(d, r, 0).contains(noPerformer)) << r;
        EXPECT_FALSE(checked(d, r)) << r;
        EXPECT_EQ(cell(d, r, 7), QStringLiteral("Неизвестно")) << r;
        EXPECT_EQ(cell(d, r, 6), QStringLiteral("Просмотр")) << r;
    }
    EXPECT_EQ(cell(d, 0, 1), QStringLiteral("TS-1 (ID: 21)"));
    EXPECT_EQ(cell(d, 1, 5), QStringLiteral("-12"));  // the comma is a decimal point
    EXPECT_EQ(cell(d, 0, 5), QStringLiteral("-12.5"));
    // The TS-2 row ends in two empty cells, so depths 2 and 3 are left out of its series instead
    // of being stored as zero.
    EXPECT_EQ(d.records()[1]->series(), (QVector<TSPoint>{{0.5, -2}, {1, -1.75}}));
    // The cycle is found from the measurement date: 5 March gives cycle 1, 6 March gives cycle 2.
    EXPECT_EQ(d.records()[0]->cycleId, 1);
    EXPECT_EQ(d.records()[2]->cycleId, 2);
    EXPECT_EQ(d.records()[0]->date, QDateTime(QDate(2023, 3, 5), QTime(7, 5)));
    EXPECT_EQ(statistics(d), QStringLiteral("Всего: 3 | Без данных: 0 | Верифицированных: 0"));

    // Setting the performer checks the rows again, so status, check box, verdict and counts change
    // without the file being read a second time.
    givePerformerToAll(d);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(cell(d, r, 0), QStringLiteral("OK")) << r;
        EXPECT_TRUE(checked(d, r)) << r;
        EXPECT_EQ(cell(d, r, 4), QStringLiteral("Иванов Иван Иванович - Иванов И.И.")) << r;
        EXPECT_EQ(cell(d, r, 7), QStringLiteral("Не задан критерий")) << r;
    }
    // No depth norms are set for the position here. That makes a row questionable, not refused: it
    // counts as verified but not as valid, hence 3 verified, 0 valid and 3 with a question.
    EXPECT_EQ(statistics(d), QStringLiteral("Всего: 3 | Без данных: 0 | Верифицированных: 3 (валидных 0, с вопросом "
                                            "при импорте 3: Не задан критерий 3)"));
    // the rule decides the check box, a click included
    PreviewCell(d.previewModel(), 0, 0).setCheckState(Qt::Unchecked);
    // The row's status is still OK, so the dialog puts the check mark back after the model was
    // told to remove it.
    EXPECT_TRUE(checked(d, 0));
}

// A colleague keeps the positions' norms locked whole beyond the bound while
// the rows are checked: each row is "not checked", never "no criterion", and
// says why, naming who holds the table.
TEST_F(TsDbTest, RowsCheckedWhileTheNormsAreHeldNameTheHolder)
{
    TSImportCmdDialog d;
    // The file is read before the lock is taken, so the lock can only affect the check that
    // follows when the performer is set.
    openThrough(d, writeBytes(kAcceptanceFile));
    ASSERT_EQ(d.records().size(), 3);
    // Bounds the wait on the dialog's own connection to 200 ms. Without it the check would wait
    // for a lock that is released only further down in this same test, and the run would hang.
    ASSERT_TRUE(sql::exec(projectContext().connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
    // Taken on the second connection and kept by leaving the transaction open. ACCESS EXCLUSIVE is
    // the mode that blocks even a plain SELECT in PostgreSQL.
    ASSERT_TRUE(sql::exec(db().conn(), QStringLiteral("BEGIN; LOCK TABLE positions_attributes IN ACCESS EXCLUSIVE MODE"))
                    .commandOk());
    givePerformerToAll(d);
    // The lock and the timeout are undone before the first check on the rows, so a failing
    // expectation leaves neither behind.
    sql::exec(db().conn(), QStringLiteral("ROLLBACK"));
    sql::exec(projectContext().connection(), QStringLiteral("RESET lock_timeout"));
    // The fixture's connection holds the lock, so the name expected in the verdict is the test
    // server's user.
    const QString holder =
        QStringLiteral("таблицу positions_attributes держит пользователь %1").arg(TestDatabase::server().user);
    for (int r = 0; r < 3; ++r) {
        const QString verdict = cell(d, r, 7);
        EXPECT_TRUE(verdict.startsWith(QStringLiteral("Не проверено"))) << r << ": " << verdict.toStdString();
        EXPECT_TRUE(verdict.contains(holder)) << r << ": " << verdict.toStdString();
        EXPECT_FALSE(verdict.contains(QStringLiteral("Не задан критерий"))) << r << ": " << verdict.toStdString();
    }
}

// Imports the same file twice. The first run inserts and asks only about the missing criterion;
// the second finds the measurements there already and asks about overwriting as well.
TEST_F(TsDbTest, ImportWritesAndAsksBothQuestions)
{
    const QString file = writeBytes(kAcceptanceFile);
    // Declared outside the block so that it is read after the dialog is gone; it also serves the
    // second run once cleared.
    HostTranscript transcript;
    {
        TSImportCmdDialog d;
        openThrough(d, file);
        givePerformerToAll(d);
        QStringList asked;
        answerBox(QStringLiteral("Да для всех"), &asked);
        childNamed<QPushButton>(d, "ImportBtn")->click();
        // One box covers the three questionable rows: it names each borehole once and gives the
        // number of rows.
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0], QStringLiteral("Термоскважина TS-1, TS-2 содержат невалидные данные (3 строки файла).\n Импортировать их? "
                                           "\nПричина: Не задан критерий — 3 строки\nКритерий - \"Глубина замера "
                                           "температуры (min)\" и \"Глубина замера температуры (max)\" позиции скважины; "
                                           "они задаются в паспорте позиции (команда VELKA_POSITION_PROPS)."));
    }
    // One line per row in file order, so TS-1 appears twice. The closing summary follows without a
    // line break.
    EXPECT_EQ(transcript.text(), QStringLiteral("\nИмпорт измерений для термоскважины TS-1 завершен"
                                                "\nИмпорт измерений для термоскважины TS-2 завершен"
                                                "\nИмпорт измерений для термоскважины TS-1 завершен"
                                                "Импорт измерений завершен. В базе данных создано (обновлено) измерений - 3 "));
    // The fields are element, cycle, device, date, air temperature, readings and performer. The
    // readings use the same bar as a separator between depths, so a row cannot be split by field
    // position. Values arrive normalised: "-1,2" is stored as -1.20 and the air temperature
    // "-12,0" as -12.
    const QStringList rows{
        QStringLiteral("21|1|1|2023-03-05|-12.5|0.50:-1.20|1.00:-1.30|2.00:-0.90|3.00:-0.50|1"),
        QStringLiteral("22|1|1|2023-03-05|-12|0.50:-2.00|1.00:-1.75|1"),
        QStringLiteral("21|2|1|2023-03-06|-10.5|0.50:-1.10|1.00:-1.20|2.00:-0.80|3.00:-0.40|1"),
    };
    const QString query = QStringLiteral(
        "select element_id, cycle_id, device_id, date, t_vozd, meas, performer_id from ts_meas order by meas_ts_id");
    EXPECT_EQ(db().rows(query), rows);

    transcript.clear();
    {
        TSImportCmdDialog d;
        openThrough(d, file);
        givePerformerToAll(d);
        QStringList asked;
        // The answers are consumed in the order queued: the first goes to the question about
        // invalid rows, the second to the one about overwriting.
        answerBox(QStringLiteral("Да для всех"), &asked);
        answerBox(QStringLiteral("Нет для всех"), &asked);
        childNamed<QPushButton>(d, "ImportBtn")->click();
        ASSERT_EQ(asked.size(), 2);
        EXPECT_EQ(asked[1], QStringLiteral("Термоскважина TS-1, TS-2 уже содержат измерения для заданного цикла (3 строки "
                                           "файла).\n Перезаписать данные измерений? "));
    }
    EXPECT_EQ(transcript.text(), QStringLiteral("Импорт измерений завершен. Ничего не изменилось"));
    // Ordering by meas_ts_id also shows that declining left the existing rows in place, not
    // deleted and written again with the same values.
    EXPECT_EQ(db().rows(query), rows);
}

// Runs combinations of answers against one starting table and checks the number of questions, the
// end of the summary and the readings left behind.
TEST_F(TsDbTest, AnswersToTheQuestions)
{
    // Three complete rows, all invalid (no criterion); TS-2's cycle-1 measurement exists already.
    // One question for the three invalid rows, then one for the overwrite of TS-2.
    struct Case { QStringList answers; int asked; QString tail; QStringList meas; };
    // Worked case: "Да для всех" then "Нет" lets the three rows through the first question,
    // inserts both TS-1 rows (-1.20 and -1.10) and keeps the old 9.00 of TS-2, so two are written.
    // A "Нет" to the first question leaves nothing to import, so the overwrite question does not
    // come up and one box is counted.
    const Case cases[] = {
        {{"Да", "Да"}, 2, "измерений - 3 ", {"0.50:-1.20", "0.50:-2.00", "0.50:-1.10"}},
        {{"Нет"}, 1, "Ничего не изменилось", {"0.50:9.00"}},
        {{"Нет для всех"}, 1, "Ничего не изменилось", {"0.50:9.00"}},
        {{"Да для всех", "Нет"}, 2, "измерений - 2 ", {"0.50:-1.20", "0.50:9.00", "0.50:-1.10"}},
        {{"Да для всех", "Да для всех"}, 2, "измерений - 3 ", {"0.50:-1.20", "0.50:-2.00", "0.50:-1.10"}},
        {{"Да", "Нет для всех"}, 2, "измерений - 2 ", {"0.50:-1.20", "0.50:9.00", "0.50:-1.10"}},
    };
    const QByteArray file = kHeader2 + "TS-1;SN-7;05.03.23;07:05;1;-1,2\n"
                                       "TS-2;SN-7;05.03.23;07:05;1;-2\n"
                                       "TS-1;SN-7;06.03.23;07:05;1;-1.1\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.join(QLatin1Char(',')).toStdString());
        // Puts the table back to a single TS-2 measurement before each case, since the case before
        // may have added or overwritten rows.
        db().exec("delete from ts_meas;"
                  "insert into ts_meas (element_id, cycle_id, device_id, date, t_vozd, meas, performer_id) values"
                  " (22, 1, 1, '2023-03-01', 1, '0.50:9.00', 1)");
        TSImportCmdDialog d;
        openThrough(d, writeBytes(file));
        givePerformerToAll(d);
        QStringList asked;
        for (const QString& a : c.answers)
            answerBox(a, &asked);
        HostTranscript transcript;
        childNamed<QPushButton>(d, "ImportBtn")->click();
        // Drops answers that no box used, so that they cannot answer a question in the next case.
        HostDialogDriver::instance().clearAnswers();
        EXPECT_EQ(asked.size(), c.asked) << asked.join(QLatin1Char('#')).toStdString() << " // " << transcript.text().toStdString();
        EXPECT_TRUE(transcript.text().endsWith(c.tail)) << transcript.text().toStdString();
        QStringList meas = db().rows("select meas from ts_meas order by element_id, cycle_id");
        // Both lists are sorted as text, so the expected values in the table above may be written
        // in any order.
        std::sort(meas.begin(), meas.end());
        QStringList expected = c.meas;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(meas, expected);
    }
}

TEST_F(TsDbTest, ARowMeetsTheMeasurementWrittenByAnEarlierRowOfTheSameRun)
{
    // TS-2's cycle-1 measurement exists; TS-1 gets two rows of cycle 1: the
    // second overwrites what the first wrote, after "Да для всех".
    db().exec("insert into ts_meas (element_id, cycle_id, device_id, date, t_vozd, meas, performer_id) values"
              " (22, 1, 1, '2023-03-01', 1, '0.50:9.00', 1)");
    // 4 and 5 March both belong to cycle 1, so the last two lines aim at the same measurement of
    // TS-1. TS-2 comes first to bring up the overwrite question before TS-1 is written.
    const QByteArray file = kHeader2 + "TS-2;SN-7;05.03.23;07:05;1;-2\n"
                                       "TS-1;SN-7;05.03.23;07:05;1;-1,2\n"
                                       "TS-1;SN-7;04.03.23;07:05;1;-1,3\n";
    TSImportCmdDialog d;
    openThrough(d, writeBytes(file));
    givePerformerToAll(d);
    QStringList asked;
    answerBox(QStringLiteral("Да для всех"), &asked);
    answerBox(QStringLiteral("Да для всех"), &asked);
    HostTranscript transcript;
    childNamed<QPushButton>(d, "ImportBtn")->click();
    HostDialogDriver::instance().clearAnswers();
    // One question about the criterion and one about overwriting. The second TS-1 row, which meets
    // a measurement only this run created, is covered by the "for all" already given.
    EXPECT_EQ(asked.size(), 2);
    // The summary counts writes, not table rows: three here, though only two measurements exist at
    // the end.
    EXPECT_EQ(transcript.text(), QStringLiteral("\nИмпорт измерений для термоскважины TS-2 завершен"
                                                "\nИмпорт измерений для термоскважины TS-1 завершен"
                                                "\nИмпорт измерений для термоскважины TS-1 завершен"
                                                "Импорт измерений завершен. В базе данных создано (обновлено) измерений - 3 "));
    // The table keeps one measurement for a borehole and cycle. TS-1 ends with -1.30 because its
    // later line in the file replaced the -1.20, although its date is the earlier one.
    EXPECT_EQ(db().rows("select element_id, cycle_id, meas from ts_meas order by element_id"),
              (QStringList{"21|1|0.50:-1.30", "22|1|0.50:-2.00"}));
}

TEST_F(TsDbTest, ARefusedRowIsUndoneAloneAndTheOthersLand)
{
    // A trigger makes the server itself refuse inserts for element 22, which is TS-2. The failure
    // therefore comes in the middle of the run, after a row that was written and before one still
    // to come.
    db().exec("create function refuse_ts2() returns trigger language plpgsql as $$ begin"
              " if new.element_id = 22 then raise exception 'refused'; end if; return new; end $$;"
              "create trigger refuse_ts2 before insert on ts_meas for each row execute function refuse_ts2();");
    TSImportCmdDialog d;
    openThrough(d, writeBytes(kAcceptanceFile));
    givePerformerToAll(d);
    answerBox(QStringLiteral("Да для всех"));
    HostTranscript transcript;
    childNamed<QPushButton>(d, "ImportBtn")->click();
    // The refusal is reported in its place in file order with the server's own message, and the
    // run continues. The summary changes form when something failed: written, out of how many, and
    // not written.
    EXPECT_EQ(transcript.text(), QStringLiteral("\nИмпорт измерений для термоскважины TS-1 завершен"
                                                "\nОшибка импорта измерений термоскважины  TS-2: сервер базы данных "
                                                "отказал: refused"
                                                "\nИмпорт измерений для термоскважины TS-1 завершен"
                                                "Импорт измерений завершен. В базе данных создано (обновлено) измерений - 2 из "
                                                "3; не записано - 1 "));
    // Cycle 2 of TS-1 comes after the refused row, so its presence shows that the failed statement
    // did not spoil the transaction for later rows.
    EXPECT_EQ(db().rows("select element_id, cycle_id from ts_meas order by meas_ts_id"),
              (QStringList{"21|1", "21|2"}));

    // A dialog with no file open imports nothing: no answer is queued because no question is
    // expected, and the summary is the same as when everything was declined.
    transcript.clear();
    TSImportCmdDialog empty;
    childNamed<QPushButton>(empty, "ImportBtn")->click();
    EXPECT_EQ(transcript.text(), QStringLiteral("Импорт измерений завершен. Ничего не изменилось"));
}

// Sends one file with a different defect in nearly each line through reading, checking, the error
// list and editing in the preview.
TEST_F(TsDbTest, RowsWithoutDataStatisticsAndErrors)
{
    const QByteArray file = "junk before\n"
                            "TS-1;SN-7;05.03.23;07:05;1;1\n" +  // before the first header: nothing
                            kHeader2 +
                            "\n"
                            "TS-1;SN-7;05.03.23;07:05;-1;1.234.5;2\n"  // a temperature that is no one number
                            "TS-2;SN-7;05.03.23;07:05;-1;1;2;3;4;5\n"  // more temperatures than depths
                            ";SN-7;05.03.23;07:05;-1;1\n"           // no name
                            "TS-9;SN-0;05.03.23;07:05;-1;1\n"       // unknown well and device
                            "TS-2;SN-7;06.03.23;07:05\n"            // too few cells
                            "TS-2;SN-7;06.03.23;07:05;;-0.5\n";     // no air temperature: none
    TSImportCmdDialog d;
    openThrough(d, writeBytes(file));
    // The four records are the malformed number, the surplus readings, the unknown TS-9 and the
    // row without air temperature, in that order. The nameless and the short line give none and
    // are counted apart; the blank line and the text before the header are not counted.
    ASSERT_EQ(d.records().size(), 4);
    EXPECT_EQ(cell(d, 0, 6), QStringLiteral("Нет данных"));
    EXPECT_EQ(cell(d, 1, 6), QStringLiteral("Нет данных"));
    // One malformed cell empties the whole series: the good reading 2 at depth 1 is not kept on
    // its own.
    EXPECT_TRUE(d.records()[0]->points.isEmpty());
    EXPECT_TRUE(d.records()[1]->points.isEmpty());
    // The view cell carries a pointer to its record under Qt::UserRole when there is data to show.
    // Without data the pointer is null, so a reader of this cell has to test it.
    EXPECT_FALSE(PreviewCell(d.previewModel(), 0, 6).data(Qt::UserRole).value<TSMeasure*>());
    EXPECT_EQ(PreviewCell(d.previewModel(), 2, 6).data(Qt::UserRole).value<TSMeasure*>(), d.records()[2]);
    EXPECT_TRUE(cell(d, 2, 0).contains(QStringLiteral("TS-9")));
    EXPECT_EQ(cell(d, 3, 5), QStringLiteral("-"));  // no data, as the reports show it
    // A missing air temperature is held as a non-finite number, so it cannot be mistaken for a
    // measured zero.
    EXPECT_FALSE(std::isfinite(d.records()[3]->airTemperature));
    // The lines after the header that give no row are counted by reason.
    const QString noRow = QStringLiteral(" | Строк без измерения: 2 (В строке нет имени элемента — 1 строка; "
                                         "В строке нет всех столбцов шаблона — 1 строка)");
    // Rows without a measurement are not part of the total: 4 rows plus 2 counted lines, with a
    // reason for each.
    EXPECT_EQ(statistics(d), QStringLiteral("Всего: 4 | Без данных: 2 | Верифицированных: 0") + noRow);

    givePerformerToAll(d);
    // A cell that is no one number refuses its row, naming the cell: its good readings are never
    // written as an empty series.
    EXPECT_TRUE(cell(d, 0, 0).startsWith(QStringLiteral("Неверное число, столбец 6: «1.234.5» — не одно число (строка ")))
        << cell(d, 0, 0).toStdString();
    EXPECT_FALSE(checked(d, 0));
    EXPECT_FALSE(checked(d, 2));
    // A row whose borehole was not found is disabled as well as unchecked, so the user cannot tick
    // it.
    EXPECT_FALSE(PreviewCell(d.previewModel(), 2, 0).isEnabled());
    // The verdict is inserted from the cell itself, so this checks that the counter groups by that
    // same text without fixing its wording.
    EXPECT_EQ(statistics(d), QStringLiteral("Всего: 4 | Без данных: 2 | Верифицированных: 1 (валидных 0, с вопросом "
                                            "при импорте 1: %1 1)").arg(cell(d, 3, 7)) + noRow);
    EXPECT_EQ(cell(d, 3, 0), QStringLiteral("OK"));

    const QStringList lines = d.errorsText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Row 3 is listed although its status is OK, because it lacks a criterion and so is not valid.
    ASSERT_EQ(lines.size(), 4);  // every row: none is both checked and valid
    EXPECT_FALSE(d.errorsText().contains(QLatin1Char('\r')));
    EXPECT_EQ(lines[0].split(QLatin1Char('\t')).size(), 8);
    // A status may run over several lines. Its line breaks become spaces in the copied text,
    // otherwise one row would fall apart into several and the tab-separated columns would not line
    // up.
    EXPECT_TRUE(lines[2].startsWith(cell(d, 2, 0).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char('\t')));
    childNamed<QPushButton>(d, "CopyErrorsBtn")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), d.errorsText());

    // the air temperature for all rows, and an edit of one cell
    childNamed<QDoubleSpinBox>(d, "EnvTempSpin")->setValue(-7.3);
    childNamed<QToolButton>(d, "BTNEnvTempToAll")->click();
    // A value set from the spin box is shown with two decimals, unlike one read from the file,
    // which appears as -12.5 in the acceptance test.
    EXPECT_EQ(cell(d, 3, 5), QStringLiteral("-7.30"));
    EXPECT_DOUBLE_EQ(d.records()[3]->airTemperature, -7.3);
    // Editing the preview cell writes through to the record, with a comma accepted as the decimal
    // sign just as in the file.
    PreviewCell(d.previewModel(), 3, 5).setText(QStringLiteral("-2,5"));
    EXPECT_DOUBLE_EQ(d.records()[3]->airTemperature, -2.5);
    // A cell that is no one number keeps the value and its row says why; one
    // with no digit holds none; a number again clears the fault.
    PreviewCell(d.previewModel(), 3, 5).setText(QStringLiteral("1.2.3"));
    EXPECT_DOUBLE_EQ(d.records()[3]->airTemperature, -2.5);
    EXPECT_EQ(d.records()[3]->valueFault(), QStringLiteral("Неверное число «1.2.3» — не одно число."));
    PreviewCell(d.previewModel(), 3, 5).setText(QStringLiteral("abc"));
    // Infinity is the mark for "no value". Text without a digit counts as an empty entry and not
    // as a fault, so valueFault() is empty as well.
    EXPECT_TRUE(std::isinf(d.records()[3]->airTemperature));
    EXPECT_EQ(d.records()[3]->valueFault(), QString());
    PreviewCell(d.previewModel(), 3, 5).setText(QStringLiteral("-2,5"));
    EXPECT_DOUBLE_EQ(d.records()[3]->airTemperature, -2.5);

    // a device cell set to "Не установлено" unchecks and disables the row
    PreviewCell(d.previewModel(), 3, 3).setData(-1, Qt::UserRole);
    // -1 is the data value for "no device chosen"; elementId uses the same number for a borehole
    // that was not found.
    EXPECT_FALSE(checked(d, 3));
    EXPECT_FALSE(PreviewCell(d.previewModel(), 3, 0).isEnabled());
    EXPECT_TRUE(cell(d, 3, 0).contains(QStringLiteral("прибор"), Qt::CaseInsensitive) ||
                cell(d, 3, 0).contains(QStringLiteral("Устройство"))) << cell(d, 3, 0).toStdString();
}

// Takes the ways of choosing how a file is read and matched in separate blocks, each with its own
// dialog, so that a setting from one does not reach the next.
TEST_F(TsDbTest, PositionMatchingEncodingsAndFormats)
{
    const QByteArray line3 = "TS-3;SN-7;05.03.23;07:05;-1;-1\n";
    {
        // TS-3 lies in position 2: not found in position 1, found with the combo on position 2 or "По всей базе"
        TSImportCmdDialog d;
        openThrough(d, writeBytes(kHeader2 + line3));
        ASSERT_EQ(d.records().size(), 1);
        EXPECT_EQ(d.records()[0]->elementId, -1);
        auto* positions = childNamed<QComboBox>(d, "PositionCombo");
        // The position id is kept as the item's data, so it is looked up with findData and not
        // taken as a list index.
        positions->setCurrentIndex(positions->findData(2));
        // Changing the position matches the names again without reopening the file. The size is
        // asserted anew before the record is used.
        ASSERT_EQ(d.records().size(), 1);
        EXPECT_EQ(d.records()[0]->elementId, 23);
        positions->setCurrentIndex(positions->findData(1));
        EXPECT_EQ(d.records()[0]->elementId, -1);
        childNamed<QCheckBox>(d, "AllDatabase")->click();
        EXPECT_FALSE(positions->isEnabled());
        // The combo still stands on position 1, where TS-3 is not found. With the whole database
        // searched that choice no longer applies, which is why the combo is disabled.
        EXPECT_EQ(d.records()[0]->elementId, 23);
        givePerformerToAll(d);
        // Gives the borehole's own position, 2, not the one still selected in the combo.
        EXPECT_EQ(d.positionOfElement(23), 2);
        EXPECT_EQ(cell(d, 0, 7), QStringLiteral("Не задан критерий"));
    }
    {
        // Windows-1251: taken as such when the file is not UTF-8; garbled when
        // the user chooses UTF-8, read again when "Windows 1251" is clicked
        const QByteArray cp = QTextCodec::codecForName("Windows-1251")->fromUnicode(
            QString::fromUtf8(kHeader2 + "TS-1;SN-7;05.03.23;07:05;-1;-1\n"));
        TSImportCmdDialog d;
        openThrough(d, writeBytes(cp, QStringLiteral("cp.csv")));
        EXPECT_TRUE(childNamed<QRadioButton>(d, "EncodingCP1251")->isChecked());
        EXPECT_EQ(d.records().size(), 1);
        childNamed<QRadioButton>(d, "EncodingUTF8")->click();
        // Read as UTF-8, the Cyrillic bytes turn into other characters, so no header is recognised
        // and no row can follow one.
        EXPECT_TRUE(d.records().isEmpty());  // the header's captions do not match
        childNamed<QRadioButton>(d, "EncodingCP1251")->click();
        ASSERT_EQ(d.records().size(), 1);
        EXPECT_EQ(d.records()[0]->elementId, 21);
    }
    {
        // a custom separator, taken from the field at the click
        QByteArray piped = kHeader2 + "TS-1;SN-7;05.03.23;07:05;-1;-1\n";
        piped.replace(';', '|');
        TSImportCmdDialog d;
        openThrough(d, writeBytes(piped, QStringLiteral("piped.csv")));
        // The default separator is the semicolon, so each line is a single cell and no header is
        // found.
        EXPECT_TRUE(d.records().isEmpty());
        // Nothing is typed here, so the field has to hold the bar already when the button is
        // clicked.
        childNamed<QRadioButton>(d, "SeparatorCustom")->click();
        EXPECT_TRUE(childNamed<QLineEdit>(d, "CustomSepValue")->isEnabled());
        ASSERT_EQ(d.records().size(), 1);
        EXPECT_EQ(d.records()[0]->series(), (QVector<TSPoint>{{0.5, -1}}));
    }
    {
        // format 0 and format 1 files, chosen in the format combo
        const QByteArray f0 = "Label;Temp;c;c;Date;Time;c;c;SN;c;c;c;c;0.5;1;end\n"
                              "TS-1;-4,5;;;05.03.23;07:05:30;;;SN-7;;;;;-1;-2;x\n";
        // This layout puts date and time before the name and the serial number and has no air
        // temperature. Its depths start in the fifth column and end at the first caption that is
        // not a number, "a", just as "end" closes them in the layout above.
        const QByteArray f1 = "Дата замера;Время замера;№ Объекта;Зав.№ косы;0.5;1;a;b\n"
                              "06.03.2023;07:05;TS-2;SN-7;-3;-4;a;b\n";
        TSImportCmdDialog d;
        auto* format = childNamed<QComboBox>(d, "ImportTemplate");
        // The format is chosen before the file is opened, so the first reading already uses the
        // right columns.
        format->setCurrentIndex(0);
        openThrough(d, writeBytes(f0, QStringLiteral("f0.csv")));
        ASSERT_EQ(d.records().size(), 1);
        EXPECT_EQ(d.records()[0]->elementId, 21);
        EXPECT_DOUBLE_EQ(d.records()[0]->airTemperature, -4.5);
        EXPECT_EQ(d.records()[0]->series(), (QVector<TSPoint>{{0.5, -1}, {1, -2}}));
        format->setCurrentIndex(1);
        openThrough(d, writeBytes(f1, QStringLiteral("f1.csv")));
        ASSERT_EQ(d.records().size(), 1);
        EXPECT_EQ(d.records()[0]->elementId, 22);
        EXPECT_EQ(d.records()[0]->cycleId, 2);
        EXPECT_FALSE(std::isfinite(d.records()[0]->airTemperature));  // a layout without one: none
        EXPECT_EQ(d.records()[0]->series(), (QVector<TSPoint>{{0.5, -3}, {1, -4}}));
    }
}

// Sets the norms and an earlier measurement that the other tests do without, so that the row is
// really evaluated and the chart has something to compare with.
TEST_F(TsDbTest, DataViewerShowsTheRowsMeasurement)
{
    db().exec("insert into positions_attributes (position_id, temperature_deep_min, temperature_deep_max) values (1, 0.5, 3);"
              "insert into ts_meas (element_id, cycle_id, device_id, date, meas, performer_id) values"
              " (21, 1, 1, '2023-03-02', '0.50:-1.00|3.00:-1.00', 1)");
    TSImportCmdDialog d;
    openThrough(d, writeBytes(kHeader2 + "TS-1;SN-7;06.03.23;07:05;-1;-1,2;-1.3;-0.1;-0.5\n"));
    givePerformerToAll(d);
    TSMeasure* m = d.records()[0];
    // validity is a set of bit flags, so one is tested with a mask. The trigger is the jump from
    // -1.3 at depth 1 to -0.1 at depth 2, a change of 1.2 and the steepest step in the row.
    EXPECT_TRUE(m->validity & HighChangeRate);
    EXPECT_FALSE(m->steepGradients.isEmpty());

    TSDataViewer viewer;
    viewer.showMeasure(m);
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Просмотр данных измерения: TS-1"));
    ASSERT_EQ(viewer.dataModel()->rowCount(), 4);
    // Row 2 is the third depth. Both columns are formatted to two decimals, so the file's "2" and
    // "-0.1" appear as 2.00 and -0.10.
    EXPECT_EQ(viewer.dataModel()->item(2, 0)->text(), QStringLiteral("2.00"));
    EXPECT_EQ(viewer.dataModel()->item(2, 1)->text(), QStringLiteral("-0.10"));
    const JKQTBasePlotter* base = viewer.dataChart()->plotter.getPlotter();
    QStringList titles;
    for (int i = 0; i < base->getGraphCount(); ++i)
        titles << base->getGraph(i)->getTitle();
    // Titles are compared in the order the graphs were added, and unnamed graphs count as empty
    // strings. Adding or moving a graph in the chart changes this list.
    EXPECT_EQ(titles, (QStringList{"Т", "", "Пр.пик.знач.", "Пр.Ск.Изм.", "", "", "Т_{ср.взв}^{Тек.}",
                                   "Т_{ср.взв }^{Пред.}"}));
    EXPECT_EQ(viewer.dataChart()->imageSize, QSize(440, 700));

    // Built with empty lookups and no readings, to reach the viewer's message for a measurement
    // without data.
    TSMeasure empty(LookupList{}, {}, {}, {});
    empty.elementName = QStringLiteral("TS-0");
    TSDataViewer none;
    none.showMeasure(&empty);
    EXPECT_EQ(none.findChild<QLabel*>(QStringLiteral("Diagramm"))->text(), QStringLiteral("Нет данных для отображения"));
    // A null measurement is accepted and leaves the window title of the one shown before.
    none.showMeasure(nullptr);
    EXPECT_EQ(none.windowTitle(), QStringLiteral("Просмотр данных измерения: TS-0"));
}

// At 1280 × 800 a file whose serial number is unknown (its row says so at
// length) does not widen the window off the screen: the preview scrolls, its
// titles whole, and the buttons stay where they can be clicked.
TEST_F(TsDbTest, AnUnknownSerialNumberKeepsTheWindowOnA1280Screen)
{
    TSImportCmdDialog d;
    d.resize(d.size().boundedTo(QSize(1280, 800)));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // Taken before the file is opened, since the test is about whether the rows change it.
    const int width = d.width();
    ASSERT_LE(width, 1280);
    const QByteArray unknown =
        "Отчёт логгера\n" + kHeader2 + "TS-1;SN-404-НЕИЗВЕСТНЫЙ-ПРИБОР-С-ДЛИННЫМ-НОМЕРОМ;05.03.23;07:05;-12.5;-1,2;-1.3;-0.9;-0.5\n";
    openThrough(d, writeBytes(unknown));
    // Laid out now, whatever the machine's load: a window the rows would widen is wider from here on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(cell(d, 0, 0).contains(QStringLiteral("не найдено"))) << cell(d, 0, 0).toStdString();
    saveScreenshot(&d, QStringLiteral("TSImportCmdDialog-unknown-serial"), QSize(1280, 800));
    EXPECT_EQ(d.width(), width);
    // The current width alone is not enough: a larger minimum would force the window wider at the
    // next layout.
    EXPECT_LE(d.minimumSizeHint().width(), 1280);
    for (const char* name : {"ImportBtn", "CloseBtn", "OpenFileBtn"}) {
        const QWidget* button = d.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        // A button may sit inside nested containers, so its corner is mapped to the dialog's
        // coordinates before the two rectangles are compared.
        EXPECT_TRUE(d.rect().contains(QRect(button->mapTo(&d, QPoint(0, 0)), button->size()))) << name;
    }
    auto* view = d.findChild<QTableView*>(QStringLiteral("measuresView"));
    ASSERT_TRUE(view);
    QHeaderView* header = view->horizontalHeader();
    for (int i = 0; i < header->count(); ++i) {
        const QString title = d.previewModel()->headerData(i, Qt::Horizontal).toString();
        // A title may have several lines, and the column has to be wide enough for each of them by
        // itself.
        for (const QString& line : title.split('\n'))
            EXPECT_GE(header->sectionSize(i), header->fontMetrics().horizontalAdvance(line)) << title.toStdString();
    }
}

// Every cell text of the shared table as a logger's temperature, through the
// real import: the reading stored in the series as written (-0,125 stays
// -0.125), a cell without data leaves its depth out, and a cell that is no
// one number refuses the row with the cell named: never an empty series
// counted as written.
TEST_F(TsDbTest, EveryCellTextIsStoredAsWrittenOrItsRowRefused)
{
    // The shared table supplies the cell texts and the expected results; the callback imports one
    // text and reports what was stored and what was said.
    importcells::expectEveryCase(&importcells::Case::celsius, true, [this](const QString& text) {
        // Leaves the table empty, so a row found afterwards can only come from this text.
        db().exec("delete from ts_meas");
        TSImportCmdDialog d;
        // The text under test goes to depth 0.5, while depth 1 holds -1.3. The row thus has data
        // even when the tested cell is blank, which tells a blank cell from a refused row.
        openThrough(d, writeBytes(kHeader2 + QStringLiteral("TS-1;SN-7;05.03.23;07:05;-12.5;%1;-1.3\n").arg(text).toUtf8()));
        givePerformerToAll(d);
        HostTranscript transcript;
        answerBox(QStringLiteral("Да для всех"));  // rows without a criterion are asked about
        childNamed<QPushButton>(d, "ImportBtn")->click();
        // A refused row brings up no question, so its answer would otherwise remain for the next
        // text.
        HostDialogDriver::instance().clearAnswers();
        const QStringList rows = db().rows("select meas from ts_meas");
        QString stored;
        if (rows.size() == 1) {
            // Takes the first reading apart: "0.50:-0.125|1.00:-1.30" gives the depth 0.50 and the
            // value -0.125. If the first depth is not 0.50, the tested cell was left out and the
            // result is NULL. If no row was written, stored stays empty.
            const QStringList first = rows[0].split(QLatin1Char('|')).value(0).split(QLatin1Char(':'));
            // Passing through a double and its shortest form drops padding zeros, so a stored
            // -1.20 compares as -1.2.
            stored = first.value(0) == QLatin1String("0.50")
                         ? QString::number(first.value(1).toDouble(), 'g', QLocale::FloatingPointShortest)
                         : QStringLiteral("NULL");
        }
        return importcells::Outcome{stored, transcript.text()};
    });
}

// A header depth is one whole number ("1.2.3", "5-7" are not; "-1" keeps its
// sign): a header that holds another text refuses the file, naming the column.
TEST_F(TsDbTest, AHeaderDepthThatIsNoOneNumberRefusesTheFile)
{
    // The last text ends in a superscript three: it looks like a digit but is not part of a plain
    // number.
    for (const char* depth : {"1.2.3", "5-7", "10\u00b3"}) {
        SCOPED_TRACE(depth);
        TSImportCmdDialog d;
        // A good block before it is no more imported than the rest of the file.
        openThrough(d, writeBytes(QStringLiteral("Имя;Серийный номер;Дата замера;Время замера;Темп.возд;0.5;1\n"
                                                 "TS-2;SN-7;05.03.23;07:05;-12.5;-1;-2\n"
                                                 "Имя;Серийный номер;Дата замера;Время замера;Темп.возд;0.5;%1;2\n"
                                                 "TS-1;SN-7;05.03.23;07:05;-12.5;-1;-2;-3\n")
                                      .arg(QString::fromUtf8(depth))
                                      .toUtf8()));
        EXPECT_TRUE(d.records().isEmpty());
        // Both numbers in the message count from one: the bad depth is the seventh cell, after
        // five fixed columns and 0.5, and its header is the third line of the file.
        EXPECT_TRUE(statistics(d).contains(QStringLiteral("Файл не прочитан: глубина в заголовке, столбец 7: «%1» — не "
                                                          "одно число (строка 3)")
                                               .arg(QString::fromUtf8(depth))))
            << statistics(d).toStdString();
    }
    TSImportCmdDialog d;
    // The counterpart that must be accepted: a header depth may be negative and may use a decimal
    // comma.
    openThrough(d, writeBytes("Имя;Серийный номер;Дата замера;Время замера;Темп.возд;-1;0,5\n"
                              "TS-1;SN-7;05.03.23;07:05;-12.5;-0,125;-0,004\n"));
    ASSERT_EQ(d.records().size(), 1);
    // The readings keep their third decimal in the record; rounding to two would turn -0.004 into
    // zero.
    EXPECT_EQ(d.records()[0]->points, (QVector<TSPoint>{{-1, -0.125}, {0.5, -0.004}}));
}

// The import's question box opens whole on the screen, its title bar in sight, wherever the
// import window stands: centred on a window whose middle is near a corner of the screen (a
// window taller than the screen, or moved aside), it is moved back onto the screen.
TEST_F(TsDbTest, TheImportsQuestionOpensOnTheScreen)
{
    const QString file = writeBytes(kAcceptanceFile);
    TSImportCmdDialog d;
    d.resize(d.size().boundedTo(QSize(1280, 800)));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // The available area leaves out what the desktop reserves, such as a task bar, so a box inside
    // it is not covered.
    const QRect room = d.screen()->availableGeometry();
    openThrough(d, file);
    givePerformerToAll(d);
    // In the middle of the screen the box stands in the middle of the window.
    const QPoint middles[] = {room.topLeft() + QPoint(40, 40), room.bottomRight() - QPoint(40, 40), room.center()};
    // The first two middles lie 40 pixels from opposite corners, so most of the window is off the
    // screen and a box centred on it would be too.
    for (const QPoint& middle : middles) {
        SCOPED_TRACE(QStringLiteral("the window's middle at %1, %2").arg(middle.x()).arg(middle.y()).toStdString());
        const QPoint from = d.frameGeometry().topLeft();
        const QPoint to = middle - QPoint(d.frameGeometry().width() / 2, d.frameGeometry().height() / 2);
        d.move(to);
        // A move may take effect later, and the window manager may choose a slightly different
        // place. The wait is therefore for any change of position, and is skipped when the target
        // equals the start.
        ASSERT_TRUE(QTest::qWaitFor([&] { return to == from || d.frameGeometry().topLeft() != from; }, kOutsideProgramMs))
            << "the window never moved";
        // Remains null if no box ever opens, which is told apart from a badly placed box after the
        // click.
        QRect frame;
        // Capturing by reference is sound here because the click below runs the box to its end
        // while these variables still exist.
        HostDialogDriver::instance().answerNext([&](QWidget* w) {
            // Placed once shown, in the window's next passes (a loaded machine takes longer): on
            // the screen, and in the middle of the window when the window is on it.
            (void)QTest::qWaitFor(
                [&] {
                    // The tolerance of 2 allows for whole-pixel rounding when the centres are
                    // computed.
                    const QRect box = w->frameGeometry(), window = d.frameGeometry();
                    return room.contains(box)
                           && (!room.contains(window) || (box.center() - window.center()).manhattanLength() <= 2);
                },
                kOutsideProgramMs);
            // Recorded before the box is closed. The result of the wait is dropped on purpose: if
            // it runs out, the checks after the click fail and print the coordinates.
            frame = w->frameGeometry();
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            // Declining for all rows writes nothing, so the next pass gets the same single
            // question from the same rows.
            box->button(QMessageBox::NoToAll)->click();
        });
        childNamed<QPushButton>(d, "ImportBtn")->click();
        ASSERT_FALSE(frame.isNull());
        EXPECT_TRUE(room.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                                          << " on " << room.width() << "x" << room.height();
        const QRect window = d.frameGeometry();
        // Centring is checked only while the whole window is on the screen; otherwise the box has
        // been shifted and its centre may differ.
        if (room.contains(window)) {
            EXPECT_LE((frame.center() - window.center()).manhattanLength(), 2)
                << frame.center().x() << "," << frame.center().y() << " in " << window.center().x() << ","
                << window.center().y();
        }
    }
}
