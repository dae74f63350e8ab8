/*
 * Drives the prediction form and the list of stored predictions against a test database, with no
 * user present. The fixture replaces the measurements with a few straight-line series, so each
 * expected elevation can be worked out by hand. The tests change widgets found by object name,
 * then look at the model, the chart, the exported file or the tables. Answers to modal windows
 * have to be queued before the call that opens them, because that call returns only after they are
 * closed. One test stands apart and checks just the wording that explains a lacking prognosis.
 */
#include "DmDbFixture.h"

#include "kinds/dm/DMPredictionChartJK.h"
#include "kinds/dm/DMPredictionForm.h"
#include "kinds/dm/DMPredictionListForm.h"
#include "kinds/dm/DeformationPrediction.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "elements/ElementListProxyFilterModel.h"
#include "support/HostTranscript.h"
#include "support/ScopedTimeZone.h"
#include "support/StatementCounter.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>

namespace {

// ДМ.001 measured in cycles 1, 2, 3 (100.000, 99.997, 99.994, 30 days apart), ДМ.002 in two
// cycles, ДМ.003 (position 2) in three; base cycle 1, current cycle 3.
class PredictionFormTest : public DmDbTest
{
protected:
    void SetUp() override
    {
        DmDbTest::SetUp();
        // A fatal failure or skip in the base SetUp returns only from that function, so it is
        // tested here before the database is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        // ДМ.001 drops 0.003 every 30 days: 2024 is a leap year, so its dates are days 0, 30 and
        // 60. Cycle 3 itself is dated April while its measurements are of 1 March; the expected
        // values follow from the measurement dates, not from those of the cycle.
        db().exec("delete from dm_meas;"
                  "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
                  " (3, 3, '2024-04-01', '2024-04-30', '');"
                  "insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id) values"
                  " (11, 1, 1, '2024-01-01', 100.000, 1), (11, 2, 1, '2024-01-31', 99.997, 1), (11, 3, 1, '2024-03-01', 99.994, 1),"
                  " (12, 1, 1, '2024-01-01', 50.0, 1), (12, 3, 1, '2024-03-01', 50.0, 1),"
                  " (13, 1, 1, '2024-01-01', 10.0, 1), (13, 2, 1, '2024-01-31', 10.001, 1), (13, 3, 1, '2024-03-01', 10.002, 1);");
        ProjectContext& ctx = projectContext();
        // Must follow the insert above, or the context would not know cycle 3.
        ASSERT_TRUE(ctx.loadCycles());
        // The form takes its first range and position from the context, so these are set before a
        // test builds one.
        ctx.BaseCycleID = 1;
        ctx.CurrentCycleID = 3;
        ctx.PositionName = QStringLiteral("Позиция 1");
    }

    // Rows come in the order of the model passed in: a proxy gives the sorted view, the source
    // model its own order.
    static QStringList column(QAbstractItemModel* m, int col)
    {
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, col).data().toString();
        return out;
    }

    // Keeps the zone fixed for the whole test, so the day counts do not depend on the clock
    // changes of the machine that runs it.
    velkatest::ScopedTimeZone m_zone{"UTC"};
};

} // namespace

TEST_F(PredictionFormTest, TableOfTheCurrentPositionAndOfEveryMark)
{
    DMPredictionForm form;
    EXPECT_EQ(form.cycleRange(), (QVector<int>{1, 2, 3}));
    // Day 90 of the series, 30 days after the last measurement: the trend gives 99.994 - 0.003 =
    // 99.991.
    form.findChild<QDateEdit*>(QStringLiteral("PredictionDate"))->setDate(QDate(2024, 3, 31));
    QStandardItemModel* m = form.model();
    EXPECT_EQ(column(m, 0), (QStringList{"ДМ.001", "ДМ.002"}));
    EXPECT_EQ(column(m, 1)[0], QStringLiteral("100.0000"));
    EXPECT_EQ(column(m, 2)[0], QStringLiteral("0.0000"));
    EXPECT_EQ(column(m, 3)[0], QStringLiteral("99.9910"));
    // The change against 100.000, in thousandths: (99.991 - 100.000) * 1000 = -9.
    EXPECT_EQ(column(m, 4)[0], QStringLiteral("-9.0000"));
    EXPECT_EQ(m->item(0, 5)->isCheckable(), true);
    // ДМ.002 has two measurements and a trend needs three, so all six columns show the dashes,
    // including 5 and 6, where a mark with a prognosis has its check boxes.
    for (int c = 1; c <= 6; ++c)
        EXPECT_EQ(m->item(1, c)->text(), QStringLiteral("--")) << c;
    // The id of the mark is kept in the user role of column 0, so a row can be traced to its mark
    // whatever name it shows.
    EXPECT_EQ(m->item(0, 0)->data(Qt::UserRole).toInt(), 11);

    // "Все": every mark of the database.
    auto* scope = form.findChild<QComboBox*>(QStringLiteral("PositionCombo"));
    // The change of index alone has to refill the table; no button is pressed.
    scope->setCurrentIndex(0);
    EXPECT_EQ(scope->currentText(), QStringLiteral("Все"));
    // -1 stands for no single position.
    EXPECT_EQ(form.scope().id, -1);
    EXPECT_EQ(column(m, 0), (QStringList{"ДМ.001", "ДМ.002", "ДМ.003"}));
    EXPECT_TRUE(form.findChild<QLineEdit*>(QStringLiteral("PredictionName"))->text().endsWith(QStringLiteral("(Все)")));
}

TEST_F(PredictionFormTest, ARangeChosenInReverseOrderIsTheSameRange)
{
    DMPredictionForm form;
    auto* base = form.findChild<QComboBox*>(QStringLiteral("BaseCyclesCombo"));
    auto* current = form.findChild<QComboBox*>(QStringLiteral("CurrentCyclesCombo"));
    // Entries are found by cycle id, not by their place in the list. Base 3 with current 3 is a
    // range of one cycle; current 2 then puts the base after the current cycle, and the form still
    // has to list the ids in ascending order. Current 1 widens the reversed range to all three.
    base->setCurrentIndex(base->findData(3));
    current->setCurrentIndex(current->findData(2));
    EXPECT_EQ(form.cycleRange(), (QVector<int>{2, 3}));
    current->setCurrentIndex(current->findData(1));
    EXPECT_EQ(form.cycleRange(), (QVector<int>{1, 2, 3}));
}

TEST_F(PredictionFormTest, ChecksChartTheMarksAndSurviveARecalculation)
{
    DMPredictionForm form;
    form.findChild<QDateEdit*>(QStringLiteral("PredictionDate"))->setDate(QDate(2024, 3, 31));
    // There is no chart until a mark is ticked, so callers have to allow for null.
    EXPECT_EQ(form.chart(), nullptr);
    // Column 5 charts the measurements and column 6 the trend line, each as a graph of its own.
    form.model()->item(0, 5)->setCheckState(Qt::Checked);
    form.model()->item(0, 6)->setCheckState(Qt::Checked);
    ASSERT_TRUE(form.chart());
    JKQTBasePlotter* plot = form.chart()->plotter.getPlotter();
    ASSERT_EQ(plot->getGraphCount(), 2);
    EXPECT_EQ(plot->getGraph(0)->getTitle(), QStringLiteral("ДМ.001"));
    EXPECT_EQ(plot->getGraph(1)->getTitle(), QStringLiteral("Тренд ДМ.001"));
    // One value for each of the three cycles in which ДМ.001 was measured.
    EXPECT_EQ(plot->getDatastore()->getColumn(1).size(), 3);

    // The new date recalculates the table, and ticks lost in that step would empty the chart. The
    // chart is fetched again below because the earlier plot pointer may not outlive the
    // recalculation.
    form.findChild<QDateEdit*>(QStringLiteral("PredictionDate"))->setDate(QDate(2024, 4, 30));
    EXPECT_EQ(form.model()->item(0, 5)->checkState(), Qt::Checked);
    ASSERT_TRUE(form.chart());
    EXPECT_EQ(form.chart()->plotter.getPlotter()->getGraphCount(), 2);
}

// A new date or cycle range is computed from the measurements held, without
// a statement; another scope is read.
TEST_F(PredictionFormTest, ANewDateOrRangeUsesTheMarksHeldAndAnotherScopeIsRead)
{
    DMPredictionForm form;
    // Counting starts after the form is built, so the statements of its first load do not spoil
    // the zero expected below.
    StatementCounter counter(projectContext().connection());
    form.findChild<QDateEdit*>(QStringLiteral("PredictionDate"))->setDate(QDate(2024, 3, 31));
    auto* base = form.findChild<QComboBox*>(QStringLiteral("BaseCyclesCombo"));
    // Base 2 leaves two cycles and no prognosis, then base 1 brings the third back. A form that
    // dropped the measurements of cycle 1 while the range was narrow could not return to 99.9910
    // without a statement.
    base->setCurrentIndex(base->findData(2));
    base->setCurrentIndex(base->findData(1));
    EXPECT_EQ(counter.count(), 0);
    ASSERT_EQ(form.cycleRange(), (QVector<int>{1, 2, 3}));
    EXPECT_EQ(form.model()->item(0, 0)->text(), QStringLiteral("ДМ.001"));
    EXPECT_EQ(form.model()->item(0, 3)->text(), QStringLiteral("99.9910"));

    // Kept to prove that the scope really changes; otherwise the statement count after it would
    // show nothing.
    const PredictionScope before = form.scope();
    form.findChild<QComboBox*>(QStringLiteral("PositionCombo"))->setCurrentIndex(0);
    ASSERT_NE(std::make_pair(form.scope().level, form.scope().id), std::make_pair(before.level, before.id));
    EXPECT_GT(counter.count(), 0);
    EXPECT_EQ(form.model()->rowCount(), 3);
}

TEST_F(PredictionFormTest, ExportFollowsTheModelWhateverTheViewsSort)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    DMPredictionForm form;
    auto* scope = form.findChild<QComboBox*>(QStringLiteral("PositionCombo"));
    scope->setCurrentIndex(0);
    form.findChild<QDateEdit*>(QStringLiteral("PredictionDate"))->setDate(QDate(2024, 3, 31));
    // The ascending view puts ДМ.003 above ДМ.001, the reverse of the order expected in the file.
    form.proxy()->sort(3, Qt::AscendingOrder);  // ДМ.003 (10.003) first in the view
    // Answers the question about the device. Cancelling it does not stop the export: the file is
    // still written, with 00000 as the serial number.
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Отмена"))
                b->click();
    });
    // The path for the file window, queued like the dialog answer before the export starts.
    HostFileAnswers::instance().push(path);
    HostTranscript said;
    form.exportCsv();
    // The user is told where the file went.
    EXPECT_EQ(said.text(), QStringLiteral("Прогноз записан в файл измерений %1").arg(QDir::toNativeSeparators(path)));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // ДМ.003 rises 0.001 every 30 days, which makes 10.003 on day 90. ДМ.002 has no prognosis and
    // gets no line, and there is no line break after the last row.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("Имя;Дата;Отметка;SN прибора\nДМ.001;31.03.2024;99.9910;00000\nДМ.003;31.03.2024;10.0030;00000"));
}

// "--" is said in words under the table: how many marks have no prognosis and why. With two
// cycles no mark has one, and the export says there is nothing to export, asks for no device or
// file and writes nothing.
TEST_F(PredictionFormTest, MarksWithoutPrognosisAreExplainedAndNotExported)
{
    QTemporaryDir dir;
    DMPredictionForm form;
    form.findChild<QDateEdit*>(QStringLiteral("PredictionDate"))->setDate(QDate(2024, 3, 31));
    auto* why = form.findChild<QLabel*>(QStringLiteral("NoPrognosisLabel"));
    ASSERT_TRUE(why);
    // ДМ.002 was measured in two of the three cycles.
    EXPECT_EQ(why->text(), QStringLiteral("Марки без прогноза («--»): 1 из 2 — у них меньше трех измерений в выбранных "
                                          "циклах (прогноз марки строится по трем и более ее измерениям в циклах от "
                                          "исходного до текущего)."));

    auto* base = form.findChild<QComboBox*>(QStringLiteral("BaseCyclesCombo"));
    // Cycles 2 and 3 allow at most two measurements a mark with this data, so the label changes
    // from counting marks to asking for a wider range.
    base->setCurrentIndex(base->findData(2));
    ASSERT_EQ(form.cycleRange(), (QVector<int>{2, 3}));
    for (int row = 0; row < form.model()->rowCount(); ++row)
        EXPECT_EQ(form.model()->item(row, 3)->text(), QStringLiteral("--")) << row;
    EXPECT_EQ(why->text(), QStringLiteral("Прогноз не построен ни для одной марки: прогноз марки строится по трем и более "
                                          "ее измерениям в циклах от исходного до текущего, а выбрано циклов: 2. "
                                          "Выберите исходный и текущий циклы так, чтобы от одного до другого было не "
                                          "меньше трех циклов."));

    QString told;
    // The handler runs while exportCsv waits in its message box and writes to a local of this
    // test, which is still alive then.
    HostDialogDriver::instance().answerNext([&told](QWidget* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        // Inside a lambda a failed ASSERT leaves only the lambda; the test itself goes on.
        ASSERT_TRUE(box);
        told = box->text();
        box->accept();
    });
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    // Queued although it should not be used: if the export did ask for a file, it would write one
    // here and the check for its absence would fail.
    HostFileAnswers::instance().push(path);
    HostTranscript said;
    form.exportCsv();
    EXPECT_EQ(said.text(), QStringLiteral("Нечего экспортировать: ни у одной марки нет прогноза, файл не записан."));
    // The box shows more than the transcript: the short message, a line break, then the
    // explanation from the label.
    EXPECT_EQ(told, said.text() + QLatin1Char('\n') + why->text());
    EXPECT_FALSE(QFile::exists(path));
    // The path was not taken, and the queue is shared through one instance, so it would otherwise
    // answer the next file window of a later test.
    HostFileAnswers::instance().clear();
}

TEST(PredictionTexts, WhyMarksHaveNoPrognosis)
{
    const QString rule = QStringLiteral("прогноз марки строится по трем и более ее измерениям в циклах от исходного до "
                                        "текущего");
    // The cases fix which reason wins. Without a mark lacking a prognosis the text is empty, even
    // with only two cycles. When every mark lacks one, the number of cycles decides: 0 asks for a
    // choice, 1 asks for a wider range, and 4 blames the measurements, as the range itself is long
    // enough. When only some lack one, they are counted, here 2 of 5.
    const struct
    {
        int marks, without, cycles;
        QString text;
    } cases[] = {
        {0, 0, 2, QString()},
        {5, 0, 3, QString()},
        {5, 5, 0, QStringLiteral("Прогноз не построен: не выбраны исходный и текущий циклы.")},
        {5, 2, 4, QStringLiteral("Марки без прогноза («--»): 2 из 5 — у них меньше трех измерений в выбранных циклах (%1).")
                      .arg(rule)},
        {5, 5, 1, QStringLiteral("Прогноз не построен ни для одной марки: %1, а выбрано циклов: 1. Выберите исходный и "
                                 "текущий циклы так, чтобы от одного до другого было не меньше трех циклов.")
                      .arg(rule)},
        {5, 5, 4, QStringLiteral("Прогноз не построен ни для одной марки: %1, а ни у одной марки нет трех измерений в "
                                 "выбранных циклах (4).")
                      .arg(rule)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dmprediction::noPrognosisText(c.marks, c.without, c.cycles), c.text)
            << c.marks << " " << c.without << " " << c.cycles;
}

TEST_F(PredictionFormTest, SaveStoresTheNamedPrediction)
{
    HostTranscript transcript;
    DMPredictionForm form;
    form.findChild<QDateEdit*>(QStringLiteral("PredictionDate"))->setDate(QDate(2024, 3, 31));
    // Saving asks for a name first; the handler replaces the suggested one.
    HostDialogDriver::instance().answerNext([](QWidget* d) {
        auto* input = qobject_cast<QInputDialog*>(d);
        ASSERT_TRUE(input);
        EXPECT_EQ(input->windowTitle(), QStringLiteral("Сохранить прогноз"));
        input->setTextValue(QStringLiteral("Прогноз А"));
        input->accept();
    });
    form.savePrediction();
    EXPECT_EQ(transcript.text(), QStringLiteral("Прогноз 'Прогноз А' сохранен в БД"));
    // The range is stored as the ids of its first and last cycle, 1 and 3.
    EXPECT_EQ(db().rows("select name, prediction_date, begin_cycle_id, end_cycle_id from dm_predictions"),
              QStringList{QStringLiteral("Прогноз А|2024-03-31|1|3")});
    // Only ДМ.001 gets a data row, since ДМ.002 has no prognosis to store.
    EXPECT_EQ(db().rows("select e.element_name, d.prediction_date, d.meas from dm_predictions_data d join dm_elements e using (element_id)"),
              QStringList{QStringLiteral("ДМ.001|2024-03-31|99.991")});

    // An empty range stores nothing and says why.
    transcript.clear();
    // Cleared before the second form is built, so that it starts with no cycles chosen.
    projectContext().BaseCycleID = -1;
    projectContext().CurrentCycleID = -1;
    DMPredictionForm empty;
    // Accepts the suggested name unchanged, so the refusal below concerns the range and not the
    // name.
    HostDialogDriver::instance().answerNext([](QWidget* d) { qobject_cast<QInputDialog*>(d)->accept(); });
    empty.savePrediction();
    EXPECT_EQ(transcript.text(), QStringLiteral("Ошибка записи в БД не выбраны исходный и текущий циклы"));
    // Still the one prediction saved above.
    EXPECT_EQ(db().scalar("select count(*) from dm_predictions"), QStringLiteral("1"));
}

TEST_F(PredictionFormTest, ThePredictionList)
{
    // Prediction 2 ends at cycle 99, which is not among the cycles, so its end column has to stay
    // blank. Ten and nine data rows are chosen because those counts sort differently as text and
    // as numbers.
    db().exec("insert into dm_predictions (prediction_id, name, prediction_date, begin_cycle_id, end_cycle_id) overriding system value"
              " values (1, 'много', '2024-01-01', 1, 3), (2, 'пусто', '2024-02-01', 1, 99), (3, 'девять', '2024-03-01', 2, 3);"
              "insert into dm_predictions_data (element_id, prediction_id, prediction_date, meas)"
              " select 11, 1, '2024-01-01', 1 from generate_series(1, 10);"
              "insert into dm_predictions_data (element_id, prediction_id, prediction_date, meas)"
              " select 12, 3, '2024-03-01', 1 from generate_series(1, 9);");
    DMPredictionListForm list;
    QStandardItemModel* m = list.model();
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(column(m, 2), (QStringList{"много", "пусто", "девять"}));
    EXPECT_EQ(column(m, 3), (QStringList{"Цикл 1", "Цикл 1", "Цикл 2"}));
    EXPECT_EQ(column(m, 4), (QStringList{"Цикл 3", "", "Цикл 3"}));
    EXPECT_EQ(column(m, 5), (QStringList{"10", "0", "9"}));
    list.proxy()->sort(5, Qt::AscendingOrder);
    // Compared as text, "10" would come before "9"; this order shows that the counts are compared
    // as numbers.
    EXPECT_EQ(column(list.proxy(), 5), (QStringList{"0", "9", "10"}));

    HostTranscript transcript;
    list.deleteChecked();  // nothing ticked: nothing asked
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);

    // Ticking all and inverting leaves nothing ticked, so the two marks set below are the whole
    // selection.
    list.checkAll();
    list.invertChecks();
    m->item(0, 0)->setCheckState(Qt::Checked);
    m->item(2, 0)->setCheckState(Qt::Checked);
    // Answering no has to keep both the ticks and the stored predictions.
    HostDialogDriver::instance().answerNext([](QWidget* d) { qobject_cast<QMessageBox*>(d)->button(QMessageBox::No)->click(); });
    list.deleteChecked();
    EXPECT_EQ(m->item(0, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(db().scalar("select count(*) from dm_predictions"), QStringLiteral("3"));

    // One of the two was deleted by another user meanwhile.
    db().exec("delete from dm_predictions where prediction_id = 3");
    // The list has not been read again, so prediction 3 is still shown and ticked although its row
    // is gone.
    HostDialogDriver::instance().answerNext([](QWidget* d) { qobject_cast<QMessageBox*>(d)->button(QMessageBox::Yes)->click(); });
    list.deleteChecked();
    EXPECT_EQ(transcript.text(), QStringLiteral("Удалено прогнозов: 1 из 2, остальных уже нет в базе данных"));
    // Both ticked rows leave the list, including the one that this call did not delete itself.
    EXPECT_EQ(column(m, 2), QStringList{"пусто"});
    // The data rows of both predictions are gone as well, although the direct delete above named
    // only dm_predictions.
    EXPECT_EQ(db().scalar("select count(*) from dm_predictions_data"), QStringLiteral("0"));
    const QList<QAction*> actions = list.menuActions();
    // Checked fatally, because the next line indexes the list.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Удалить выбранные"));
}
