/*
 * Follows a measurement import from a semicolon-separated file to the tss_meas table. openFile
 * parses lines into records and a preview, which shows why a line cannot be stored; a performer is
 * then assigned, and importMeasures writes the rows and asks before overwriting. The tests check
 * each stage through the records, preview cells, counters, host transcript and stored rows. Modal
 * windows are answered by callbacks that must be queued before the call that opens them.
 */
#include "TssDbFixture.h"

#include "kinds/tss/TSSCommands.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "kinds/tss/TSSImportCmdDialog.h"
#include "kinds/tss/TSSMeasure.h"
#include "support/HostTranscript.h"
#include "support/ImportCellTexts.h"
#include "support/PreviewCell.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QToolButton>
#include <limits>

namespace {

// The header needs its own line break, as the tests append data lines directly to it.
const QString kHeader = QStringLiteral("Имя;Дата;Плотность;Высота;SN прибора\n");
// Infinity marks a value the line did not give, which keeps it apart from a measured 0.
const double kNoData = std::numeric_limits<double>::infinity();

} // namespace

class TssImportTest : public TssDbTest
{
protected:
    void SetUp() override
    {
        TssDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addMeasureLookups();
    }
};

TEST_F(TssImportTest, TheFormAsOpened)
{
    TSSImportCmdDialog d;
    EXPECT_EQ(d.objectName(), QStringLiteral("TSSImportCmdDialogClass"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Импорт измерений точек снегомерной съемки"));
    const struct { const char* name; const char* text; } labels[] = {
        {"label_2", "Установленная позиция проекта"}, {"label_6", "Позиция"}, {"label_3", "Оператор"},
        {"label_4", "Инструмент"}, {"label_5", "Цикл измерений "}, {"label_7", "Измерения"}, {"label", "Просмотр"}};
    // The label's object name is added to the failure message, since the loop would otherwise not
    // tell which label differs.
    for (const auto& l : labels)
        EXPECT_EQ(childNamed<QLabel>(d, l.name)->text(), QString::fromUtf8(l.text)) << l.name;
    QAbstractItemModel* m = d.previewModel();
    ASSERT_EQ(m->columnCount(), 7);
    EXPECT_EQ(m->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Плотность снега"));
    EXPECT_EQ(m->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Высота снега"));
    EXPECT_EQ(childNamed<QTableView>(d, "measuresView")->horizontalHeader()->defaultSectionSize(), 120);
}

TEST_F(TssImportTest, HeadersFourFieldLinesAndOneLineReasons)
{
    TSSImportCmdDialog d;
    // The TSG header is no TSS header: no rows.
    d.openFile(writeFile(QStringLiteral("Имя;Дата;Температура воздуха;Температура конденсатора;SN прибора\n"
                                        "Т.1;05.03.24;1;2;SN1")));
    EXPECT_EQ(d.records().size(), 0);

    // Header names are matched despite the spaces around them. The four lines below cover a
    // complete line, a density that is no number, a missing serial field, and an unknown point and
    // device with a date outside the cycle.
    d.openFile(writeFile(QStringLiteral(" Имя ;Дата; Плотность;Высота ; SN прибора\n") +
                         "Т.1;05.03.24;0,25;45;SN1\n"
                         "Т.2;06.03.2024;нет;0.3;SN1\n"
                         "Т.1;10.03.24;0,3;0,4\n"
                         "X;10.05.24;1;2;Y\n"));
    ASSERT_EQ(d.records().size(), 4);
    // The records are held through their base type; the cast is valid because this dialog creates
    // TSSMeasure objects.
    const auto* r0 = static_cast<TSSMeasure*>(d.records()[0]);
    const auto* r1 = static_cast<TSSMeasure*>(d.records()[1]);
    const auto* r2 = static_cast<TSSMeasure*>(d.records()[2]);
    EXPECT_EQ(r0->meas_density, 0.25);
    EXPECT_EQ(r0->meas_heigth, 45.0);
    EXPECT_EQ(r1->meas_density, kNoData);
    // Т.2 was resolved to element 8 by its name, although the density of that line could not be
    // read.
    EXPECT_EQ(r1->elementId, 8);
    // Four fields make a data line whose serial is empty.
    EXPECT_EQ(r2->meas_heigth, 0.4);
    // A device that was not found leaves -1 as its id.
    EXPECT_EQ(r2->deviceId, -1);
    EXPECT_EQ(PreviewCell(d.previewModel(), 0, 5).text(), "0.2500");
    EXPECT_EQ(PreviewCell(d.previewModel(), 0, 6).text(), "45.0000");
    // The first cell of a row carries the pointer to its record, which ties the preview row to the
    // data it shows.
    EXPECT_EQ(PreviewCell(d.previewModel(), 0, 0).data(Qt::UserRole).value<TSSMeasure*>(), r0);
    // Reasons are joined in one text, each ending in a space. The serial is empty here, hence the
    // two spaces after SN.
    EXPECT_EQ(PreviewCell(d.previewModel(), 2, 0).text(), QStringLiteral("Устройство SN  не найдено. Не определен исполнитель. "));
    // 10.05.24 lies after the end of cycle 1 on 31 March, so no cycle is found for it.
    EXPECT_EQ(PreviewCell(d.previewModel(), 3, 0).text(),
              QStringLiteral("Имя X не найдено. Устройство SN Y не найдено. Не определен цикл.  Не определен исполнитель. "));
    // A row with one of its two values is a row with data: the other is stored as NULL.
    EXPECT_EQ(d.countersText(), QStringLiteral("Всего: 4 | Без данных: 0 | Верифицированных: 0"));
    givePerformerToAll(d);
    // Only the first two lines become verified: the third still lacks a device, and the fourth
    // lacks point, device and cycle.
    EXPECT_EQ(d.countersText(), QStringLiteral("Всего: 4 | Без данных: 0 | Верифицированных: 2"));
}

TEST_F(TssImportTest, WritingAndTheOverwriteQuestion)
{
    TSSImportCmdDialog d;
    // The Latin T finds the Cyrillic name; the record keeps the file's name.
    d.openFile(writeFile(kHeader + QStringLiteral("T.1;10.03.24;0,27;0,45;SN1")));
    // Without a performer the line is not verified, so one is assigned before the import.
    givePerformerToAll(d);
    HostTranscript transcript;
    d.importMeasures();
    EXPECT_EQ(db().rows("select element_id, cycle_id, device_id, date, meas_density, meas_heigth, performer_id from tss_meas"),
              QStringList{"7|1|1|2024-03-10|0.27|0.45|1"});
    EXPECT_EQ(transcript.text(), QStringLiteral("\nИмпорт измерений для точки снегомерной съемки T.1 завершен"
                                                "Импорт измерений завершен. В базе данных создано (обновлено) измерений - 1 "));

    // Editing the preview cell changes what the next import writes; the decimal comma is accepted
    // here too.
    PreviewCell(d.previewModel(), 0, 5).setText("0,3");
    QString asked;
    // The second import finds the row written by the first for the same point and cycle, and its
    // question blocks importMeasures. The answer is therefore queued first.
    HostDialogDriver::instance().answerNext([&asked](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // A fatal assertion in the lambda leaves only the lambda; the test itself goes on.
        ASSERT_TRUE(box);
        asked = box->text();
        // The button is found by its caption, so the loop does not depend on button order or on a
        // standard button role.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("Да"))
                b->click();
    });
    d.importMeasures();
    EXPECT_EQ(asked, QStringLiteral("Точка снегомерной съемки T.1 уже содержит измерения для заданного цикла.\n"
                                    " Перезаписать данные измерений? "));
    // A single row comes back: the old one was replaced, not joined by a second, and the unedited
    // height is still 0.45.
    EXPECT_EQ(db().rows("select meas_density, meas_heigth from tss_meas"), QStringList{"0.3|0.45"});
}

// Every cell text of the shared table, through the real import: the density
// as written, stored as NULL where the line gives none beside a height, or
// the line left out with the reason (a density takes no unit).
TEST_F(TssImportTest, EveryCellTextIsStoredAsWrittenOrItsLineRefused)
{
    // The member pointer selects which expectation of the shared case table applies; the callback
    // imports one text and returns the stored value with the messages.
    importcells::expectEveryCase(&importcells::Case::plain, true, [this](const QString& text) {
        // Clearing the table keeps the previous case from being read as this one's result, and
        // from raising the overwrite question.
        db().exec("delete from tss_meas");
        // Through the command the user runs, as its dialog reads and writes the file.
        const QString file = writeFile(kHeader + QStringLiteral("T.1;10.03.24;%1;0,45;SN1").arg(text));
        HostTranscript transcript;
        // Capturing by reference is sound because the callback runs inside cmdImportTssMeasure,
        // while file is still in scope.
        HostDialogDriver::instance().answerNext([&](QWidget* window) {
            auto* dialog = qobject_cast<TSSImportCmdDialog*>(window);
            ASSERT_TRUE(dialog);
            dialog->openFile(file);
            givePerformerToAll(*dialog);
            dialog->importMeasures();
            // The dialog has to be closed here, or the command would not return.
            dialog->reject();
        });
        cmdImportTssMeasure();
        // No answer left over means the command really opened its dialog and the callback ran.
        EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
        // coalesce gives a stored NULL the text 'NULL', so it can be told from a line that left no
        // row.
        return importcells::Outcome{db().scalar("select coalesce(meas_density::text, 'NULL') from tss_meas"),
                                    transcript.text()};
    });
    // The height is in metres: a height in centimetres or millimetres is converted.
    importcells::expectEveryCase(&importcells::Case::metre, true, [this](const QString& text) {
        db().exec("delete from tss_meas");
        TSSImportCmdDialog dialog;
        // Here the density stays at 0,27 and the height takes the case text, with the dialog
        // driven directly instead of through the command.
        dialog.openFile(writeFile(kHeader + QStringLiteral("T.1;10.03.24;0,27;%1;SN1").arg(text)));
        givePerformerToAll(dialog);
        HostTranscript transcript;
        dialog.importMeasures();
        return importcells::Outcome{db().scalar("select coalesce(meas_heigth::text, 'NULL') from tss_meas"),
                                    transcript.text()};
    });
}
