/*
 * Feeds small text files to the tsg measurement import and follows them from the file through the
 * preview into tsg_meas. A file is opened in the dialog, its accepted lines become measures shown
 * in an editable preview, a performer is given to them, and importMeasures() writes the rows. The
 * tests check the counters after each edit, the stored values, the messages and the question asked
 * before a stored measurement is replaced. The last one goes through the user command, so that the
 * dialog is also opened and closed as in use.
 */
#include "TsgDbFixture.h"

#include "kinds/tsg/TSGCommands.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "kinds/tsg/TSGImportCmdDialog.h"
#include "kinds/tsg/TSGMeasure.h"
#include "support/HostTranscript.h"
#include "support/ImportCellTexts.h"
#include "support/PreviewCell.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include <limits>

namespace {

// Ends with a line break, so a test appends its data lines directly.
const QString kHeader = QStringLiteral("Имя;Дата;Температура воздуха;Температура конденсатора;SN прибора\n");
// Marks a missing temperature in memory, where the table has NULL. Infinity equals itself, unlike
// NaN, so it can be compared with EXPECT_EQ.
const double kNoData = std::numeric_limits<double>::infinity();

} // namespace

class TsgImportTest : public TsgDbTest
{
protected:
    void SetUp() override
    {
        TsgDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The lines name their device by serial number, so the lookups must be in place before a
        // file is opened.
        addMeasureLookups();
    }
};

TEST_F(TsgImportTest, TheFormAsOpened)
{
    TSGImportCmdDialog d;
    EXPECT_EQ(d.objectName(), QStringLiteral("TSGImportCmdDialogClass"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Импорт измерений термостабилизационных элементов."));
    const struct { const char* name; const char* text; } labels[] = {
        {"label_7", "Установленная позиция проекта"}, {"label_8", "Позиция"}, {"label_9", "Оператор"},
        {"label_10", "Инструмент"}, {"label_11", "Цикл измерений "}, {"label_12", "Измерения"}, {"label", "Просмотр"}};
    for (const auto& l : labels)
        EXPECT_EQ(childNamed<QLabel>(d, l.name)->text(), QString::fromUtf8(l.text)) << l.name;
    QAbstractItemModel* m = d.previewModel();
    ASSERT_EQ(m->columnCount(), 7);
    EXPECT_EQ(m->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Температура\n воздуха"));
    EXPECT_EQ(m->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Температура\n теплообменника"));
}

TEST_F(TsgImportTest, HeadersValuesAndVerifiedRows)
{
    TSGImportCmdDialog d;
    // Another order or letter case is no header: no rows.
    for (const QString& header : {QStringLiteral("Имя;Дата;Температура конденсатора;Температура воздуха;SN прибора\n"),
                                  QStringLiteral("имя;Дата;Температура воздуха;Температура конденсатора;SN прибора\n")}) {
        // One dialog opens all the files of this test in turn. The data line is well formed in
        // both refused files, so only the header can be the cause of the empty result.
        d.openFile(writeFile(header + "ТСГ.100;05.03.24;1;2;SN1"));
        EXPECT_EQ(d.records().size(), 0) << header.toStdString();
    }
    // Spaces around the header names are ignored, unlike their order and letter case. The lines
    // below mix comma and point decimals, a plus sign, a degree suffix, an exponent, and years of
    // two and four digits.
    d.openFile(writeFile(QStringLiteral(" Имя ; Дата;Температура воздуха ;Температура конденсатора; SN прибора\n") +
                         "ТСГ.100;05.03.24;-3,5;+12.5;SN1\n"
                         "ТСГ.101;06.03.2024;12,5 °C;1e3;SN1\n"
                         "ТСГ.100;07.03.24;-1;нет;SN1\n"
                         "ТСГ.101;07.03.24;-1;-2\n"));  // four fields: no row
    ASSERT_EQ(d.records().size(), 3);
    // records() hands out base class pointers; in this dialog they point to TSGMeasure objects.
    const auto* r0 = static_cast<TSGMeasure*>(d.records()[0]);
    const auto* r1 = static_cast<TSGMeasure*>(d.records()[1]);
    const auto* r2 = static_cast<TSGMeasure*>(d.records()[2]);
    EXPECT_EQ(r0->env_temp, -3.5);
    EXPECT_EQ(r0->exchanger_temp, 12.5);
    EXPECT_EQ(r1->env_temp, 12.5);
    EXPECT_EQ(r1->exchanger_temp, 1000.0);
    // The element is found by its name: ТСГ.101 is the row with id 8.
    EXPECT_EQ(r1->elementId, 8);
    // A word instead of a number leaves this temperature missing but does not refuse the line,
    // since the other one is given.
    EXPECT_EQ(r2->exchanger_temp, kNoData);
    EXPECT_EQ(PreviewCell(d.previewModel(), 0, 6).text(), "12.5000");
    // The first cell of a preview row carries the pointer to the very object listed in records(),
    // which ties the row to its measure.
    EXPECT_EQ(PreviewCell(d.previewModel(), 0, 0).data(Qt::UserRole).value<TSGMeasure*>(), r0);
    // The line of four fields is counted with its reason.
    const QString noRow = QStringLiteral(" | Строк без измерения: 1 (В строке нет всех столбцов шаблона — 1 строка)");
    // A row with one of its two temperatures is a row with data: the other is stored as NULL.
    EXPECT_EQ(d.countersText(), QStringLiteral("Всего: 3 | Без данных: 0 | Верифицированных: 0") + noRow);
    // Without a performer none of the three rows counted as verified; giving one is all they still
    // lacked.
    givePerformerToAll(d);
    EXPECT_EQ(d.countersText(), QStringLiteral("Всего: 3 | Без данных: 0 | Верифицированных: 3") + noRow);
    // Row 2 starts with -1 for air and nothing for the exchanger. This edit gives it both values,
    // the next takes the air value away, and the last takes the exchanger value too. Only then
    // does it have no data, and the verified count drops from 3 to 2.
    PreviewCell(d.previewModel(), 2, 6).setText("-4");
    EXPECT_EQ(d.countersText(), QStringLiteral("Всего: 3 | Без данных: 0 | Верифицированных: 3") + noRow);
    PreviewCell(d.previewModel(), 2, 5).setText("нет");
    EXPECT_EQ(d.countersText(), QStringLiteral("Всего: 3 | Без данных: 0 | Верифицированных: 3") + noRow);
    PreviewCell(d.previewModel(), 2, 6).setText("-");
    EXPECT_EQ(d.countersText(), QStringLiteral("Всего: 3 | Без данных: 1 | Верифицированных: 2") + noRow);
}

TEST_F(TsgImportTest, WritingAndTheOverwriteQuestion)
{
    TSGImportCmdDialog d;
    d.openFile(writeFile(kHeader + QStringLiteral("ТСГ.100;05.03.24;-21,5;-18.25 °C;SN1")));
    givePerformerToAll(d);
    HostTranscript transcript;
    d.importMeasures();
    EXPECT_EQ(db().rows("select element_id, cycle_id, device_id, date, env_temp, exchanger_temp, performer_id from tsg_meas"),
              QStringList{"7|1|1|2024-03-05|-21.5|-18.25|1"});
    // The transcript joins the messages as they were sent: the one for the element starts with a
    // line break, the closing one does not.
    EXPECT_EQ(transcript.text(), QStringLiteral("\nИмпорт измерений для термостабилизационного элемента ТСГ.100 завершен"
                                                "Импорт измерений завершен. В базе данных создано (обновлено) измерений - 1 "));

    // The stored row has -21.5, so a new value makes it visible whether the second import really
    // replaced it.
    PreviewCell(d.previewModel(), 0, 5).setText("-20");
    QString asked;
    // Queued before the import, which asks its question from inside the call. The button is found
    // by its label, and the text is kept for the check below.
    HostDialogDriver::instance().answerNext([&asked](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        asked = box->text();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("Да"))
                b->click();
    });
    d.importMeasures();
    EXPECT_EQ(asked, QStringLiteral("Термостабилизационный элемент ТСГ.100 уже содержит измерения для заданного цикла.\n"
                                    " Перезаписать данные измерений? "));
    // Still a single row: agreeing updates the stored measurement and adds no second one.
    EXPECT_EQ(db().rows("select env_temp, exchanger_temp from tsg_meas"), QStringList{"-20|-18.25"});
}

// Every cell text of the shared table, through the real import: the air
// temperature as written, stored as NULL where the line gives none beside an
// exchanger temperature, or the line left out with the reason.
TEST_F(TsgImportTest, EveryCellTextIsStoredAsWrittenOrItsLineRefused)
{
    importcells::expectEveryCase(&importcells::Case::celsius, true, [this](const QString& text) {
        // Every case imports the same element, cycle and date. A row left from the case before
        // would bring up the overwrite question, for which no answer is queued.
        db().exec("delete from tsg_meas");
        // Through the command the user runs, as its dialog reads and writes the file.
        const QString file = writeFile(kHeader + QStringLiteral("ТСГ.100;05.03.24;%1;7;SN1").arg(text));
        HostTranscript transcript;
        // Capturing by reference is sound because the callback runs inside the command below,
        // while these locals are alive.
        HostDialogDriver::instance().answerNext([&](QWidget* window) {
            auto* dialog = qobject_cast<TSGImportCmdDialog*>(window);
            ASSERT_TRUE(dialog);
            dialog->openFile(file);
            givePerformerToAll(*dialog);
            dialog->importMeasures();
            // Ends the dialog, so that the command can return.
            dialog->reject();
        });
        cmdImportTsgMeasure();
        // Shows that the command did open its dialog; otherwise the queued answer would be left
        // over and would be handed to the next window.
        EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
        // A stored NULL comes back as the word NULL, which keeps it apart from a refused line,
        // where the table has no row at all.
        return importcells::Outcome{db().scalar("select coalesce(env_temp::text, 'NULL') from tsg_meas"),
                                    transcript.text()};
    });
}
