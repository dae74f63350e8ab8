/*
 * Tests a passport dialog for element 12, the mark ДМ.002: its tables of measurements and
 * inspection sheets, its settlement chart, its stored pictures and the saving of its fields. Data
 * is usually inserted first, since loadElement reads the row, the measurements and the sheets and
 * builds the models and the chart from them. The dialog is not shown; the tests call its methods
 * directly or set widgets found by object name. Answers to modal boxes are queued before the call
 * that opens them. Results are read from the models, the database and the transcript of printed
 * messages.
 */
#include "DmDbFixture.h"
#include "support/ReadFound.h"

#include "kinds/dm/DMDeformationChartJK.h"
#include "kinds/dm/DMElementPassport.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/HostTranscript.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// Adds to the base fixture the states and a third cycle, and gives helpers for queuing box answers
// and inserting measurements. Passports are created by the tests themselves, so one test can open
// a second one after changing the data.
class PassportTest : public DmDbTest
{
protected:
    void SetUp() override
    {
        DmDbTest::SetUp();
        // A skip or fatal failure in the base SetUp does not stop this function, and the inserts
        // below need a working database.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Because cycle 3 starts in June 2023, before the other two, sorting by id and sorting by
        // date give different results, and the tests below can tell which one is used.
        db().exec("insert into states (state_id, note) values ('exist', 'Существует'), ('lost', 'Утрачена'),"
                  " ('bad', 'Повреждена') on conflict do nothing;"
                  "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
                  " (3, 3, '2023-06-01', '2023-06-30', '');");  // the earliest cycle, with the highest id
        // Both lists are read after the inserts, otherwise the context would not hold the new
        // states and cycle 3.
        ASSERT_TRUE(projectContext().loadStates());
        ASSERT_TRUE(projectContext().loadCycles());
    }
    // Gives null when there is no child of that name, without a test failure of its own, so a
    // mistyped name shows up as a null pointer at the caller.
    template <class T> T* child(QDialog& d, const char* name) { return d.findChild<T*>(QString::fromLatin1(name)); }
    // The next message box is accepted, its text added to `texts`.
    static void acceptNextBox(QStringList& texts)
    {
        // The lambda runs later, inside the modal box, and holds the list by reference, so the
        // caller's list has to outlive the queued answer.
        HostDialogDriver::instance().answerNext([&texts](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            texts << box->text();
            box->accept();
        });
    }
    // A measurement of ДМ.002 (element 12).
    void measure(int cycle, const char* date, double meas)
    {
        // The number is formatted with six significant digits, enough for the elevations used
        // here; 9.990 becomes 9.99. The cycle and date are given separately, so a test can insert
        // measurements out of date order.
        db().exec(QStringLiteral("insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id) "
                                 "values (12, %1, 1, '%2', %3, 1)").arg(cycle).arg(QLatin1String(date)).arg(meas));
    }
};

} // namespace

TEST_F(PassportTest, WithoutMeasurementsTheTableHasNoHeaderAndTheChartLabelItsText)
{
    // Before loadElement the title has no mark name. Loading an element without measurements still
    // succeeds and adds the name.
    DMElementPassport passport;
    EXPECT_EQ(passport.windowTitle(), QStringLiteral("Паспорт деформационной марки"));
    EXPECT_TRUE(passport.loadElement(12));
    EXPECT_EQ(passport.windowTitle(), QStringLiteral("Паспорт деформационной марки ДМ.002"));
    EXPECT_EQ(passport.measuresModel()->rowCount(), 0);
    EXPECT_EQ(passport.measuresModel()->columnCount(), 0);
    EXPECT_EQ(child<QLabel>(passport, "ChartLabel")->text(), QStringLiteral("QChartDiagramm"));
    // There is no chart object at all without measurements, so a caller of chart() has to be ready
    // for null.
    EXPECT_EQ(passport.chart(), nullptr);
    // The dialog is not shown, so isVisible would be false for its children in either case.
    // isVisibleTo tells whether the button was hidden explicitly.
    EXPECT_FALSE(child<QWidget>(passport, "ExportDocBtn")->isVisibleTo(&passport));
}

TEST_F(PassportTest, OneOrTwoMeasurementsChartWithoutTrendThreeWithIt)
{
    measure(1, "2024-01-10", 10.000);
    measure(2, "2024-03-10", 9.990);
    {
        // The block ends this passport before the third measurement is added. The one created
        // afterwards reads the data anew.
        DMElementPassport passport;
        passport.loadElement(12);
        ASSERT_TRUE(passport.chart());
        EXPECT_EQ(passport.chart()->plotter.getPlotter()->getGraphCount(), 2);  // series and its labels
        QStandardItemModel* m = passport.measuresModel();
        ASSERT_EQ(m->rowCount(), 2);
        EXPECT_EQ(m->horizontalHeaderItem(1)->text(), QStringLiteral("Абсолютная \n отметка"));
        EXPECT_EQ(m->item(0, 0)->text(), QStringLiteral("Цикл 1"));
        EXPECT_EQ(m->item(1, 1)->text(), QStringLiteral("9.9900"));
        EXPECT_EQ(m->item(0, 3)->text(), QStringLiteral("Нивелир (1234)"));
        EXPECT_EQ(m->item(0, 4)->text(), QStringLiteral("Иванов Иван"));
    }
    // Inserted last but dated first, so it must become the reference. Against 10.010 the other two
    // points lie at -10 and -20 millimetres.
    measure(3, "2023-06-10", 10.010);
    DMElementPassport passport;
    passport.loadElement(12);
    ASSERT_TRUE(passport.chart());
    JKQTBasePlotter* plot = passport.chart()->plotter.getPlotter();
    ASSERT_EQ(plot->getGraphCount(), 3);
    EXPECT_EQ(plot->getGraph(2)->getTitle(), QStringLiteral("Тренд"));
    // Relative to the earliest date, in millimetres; the trend runs half the span past the last date.
    const auto* line = dynamic_cast<const JKQTPXYLineGraph*>(plot->getGraph(0));
    EXPECT_EQ(plot->getDatastore()->getColumn(line->getYColumn()).first(), 0.0);
    const QDateTime first(QDate(2023, 6, 10), QTime(0, 0)), last(QDate(2024, 3, 10), QTime(0, 0));
    // From 10 June 2023 to 10 March 2024 is 274 days, so the trend is extended by 137 days, to
    // about 25 July 2024.
    const qint64 end = last.toMSecsSinceEpoch() + first.msecsTo(last) / 2;
    // The whole length of 411 days is cut into 100 steps of about 4.11 days. The 100 points start
    // at step 0, so the last one is at step 99, one step short of the end, and that point sets
    // xMax.
    const qint64 step = (end - first.toMSecsSinceEpoch()) / 100;
    EXPECT_DOUBLE_EQ(passport.chart()->xMax, static_cast<double>(first.toMSecsSinceEpoch() + 99 * step));
    EXPECT_EQ(child<QLabel>(passport, "ChartLabel")->pixmap(Qt::ReturnByValue).size(), QSize(800, 300));
}

// A measurement stored without an elevation shows an empty cell and is no
// point of the chart; the settlement is taken from the first real elevation.
TEST_F(PassportTest, AMeasurementWithoutAnElevationIsNoPointOfTheChart)
{
    // The measurement without an elevation has the earliest date. If it were read as zero, it
    // would become the reference and put the others near 10000 millimetres.
    db().exec("insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id) values"
              " (12, 3, 1, '2023-06-10', null, 1), (12, 1, 1, '2024-01-10', 10.000, 1), (12, 2, 1, '2024-03-10', 9.990, 1)");
    DMElementPassport passport;
    passport.loadElement(12);
    QStandardItemModel* m = passport.measuresModel();
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->item(0, 1)->text(), QString());
    ASSERT_TRUE(passport.chart());
    JKQTBasePlotter* plot = passport.chart()->plotter.getPlotter();
    const auto* line = dynamic_cast<const JKQTPXYLineGraph*>(plot->getGraph(0));
    ASSERT_TRUE(line);
    const QVector<double> ys = plot->getDatastore()->getColumn(line->getYColumn());
    // Three rows in the table but two points in the chart. The first of them, 10.000, is the
    // reference and therefore 0.
    ASSERT_EQ(ys.size(), 2);
    EXPECT_DOUBLE_EQ(ys[0], 0.0);
    // (9.990 - 10.000) * 1000 is -10. A tolerance is needed because 9.990 has no exact binary
    // form.
    EXPECT_NEAR(ys[1], -10.0, 1e-6);
}

// A measurement stored without a date is charted at the middle day of its
// cycle; before, it stood at 1970 as the series' first point, the reference
// of every settlement.
TEST_F(PassportTest, AMeasurementWithoutADateIsChartedInItsCycle)
{
    db().exec("insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id) values"
              " (12, 3, 1, '2023-06-10', 10.000, 1), (12, 1, 1, null, 9.990, 1), (12, 2, 1, '2024-03-10', 9.985, 1)");
    // The expected day is computed by the server from the cycle's own dates, with integer division
    // of the days. For a cycle from 1 to 30 June this is 1 June plus (29 + 1) / 2 = 15 days, so 16
    // June.
    const QString middle = db().scalar("select date_start + (date_end - date_start + 1) / 2 from cycles where cycle_id = 1");
    DMElementPassport passport;
    passport.loadElement(12);
    ASSERT_TRUE(passport.chart());
    JKQTBasePlotter* plot = passport.chart()->plotter.getPlotter();
    const auto* line = dynamic_cast<const JKQTPXYLineGraph*>(plot->getGraph(0));
    ASSERT_TRUE(line);
    const QVector<double> xs = plot->getDatastore()->getColumn(line->getXColumn());
    const QVector<double> ys = plot->getDatastore()->getColumn(line->getYColumn());
    ASSERT_EQ(xs.size(), 3);
    EXPECT_EQ(xs[0], double(QDateTime(QDate(2023, 6, 10), QTime(0, 0)).toMSecsSinceEpoch()));
    // The undated measurement of cycle 1 takes its place between the dated ones, so the point of
    // June 2023 stays first and remains the reference.
    EXPECT_EQ(xs[1], double(QDateTime(QDate::fromString(middle, Qt::ISODate), QTime(0, 0)).toMSecsSinceEpoch()));
    EXPECT_DOUBLE_EQ(ys[0], 0.0);
    EXPECT_NEAR(ys[1], -10.0, 1e-6);
}

TEST_F(PassportTest, SheetsInCycleOrderAndTheStateAfterDeletingTheOnlyOne)
{
    // Sheet 81 has the higher id but belongs to the earliest cycle. The element starts as lost,
    // the state given by sheet 80 of the later cycle.
    db().exec("insert into dm_inspection (inspect_id, element_id, cycle_id, marknumber, markmark, note, state_id)"
              " overriding system value values (80, 12, 1, 1, 0, 'первая', 'lost'), (81, 12, 3, 0, 0, 'ранняя', 'bad');"
              "update dm_elements set state_id = 'lost' where element_id = 12;");
    DMElementPassport passport;
    passport.loadElement(12);
    // The table is turned on its side, with a column for a sheet and a row for a field, so an
    // empty list has no columns.
    QStandardItemModel* m = passport.inspectionsModel();
    ASSERT_EQ(m->columnCount(), 2);
    EXPECT_EQ(m->horizontalHeaderItem(0)->text(), QStringLiteral("Цикл 3"));  // cycle 3 starts first
    // The header item carries the sheet's id in its user role, which ties a column to its database
    // row.
    EXPECT_EQ(m->horizontalHeaderItem(0)->data(Qt::UserRole).toInt(), 81);
    EXPECT_EQ(m->verticalHeaderItem(1)->text(), QStringLiteral("Маркикировка марки"));
    EXPECT_EQ(m->item(0, 1)->text(), QStringLiteral("Да"));
    EXPECT_EQ(m->item(7, 0)->text(), QStringLiteral("Повреждена"));

    auto* view = child<QTableView>(passport, "InspectionView");
    HostTranscript transcript;
    // The current column selects the sheet to delete. Column 1 is sheet 80 of cycle 1, and once it
    // is gone the state follows the remaining sheet, which says bad.
    view->setCurrentIndex(m->index(0, 1));
    passport.deleteInspection();
    EXPECT_EQ(db().scalar("select state_id from dm_elements where element_id = 12"), QStringLiteral("bad"));
    // The remaining sheet is in column 0. With no sheet left to decide, the state goes back to
    // exist and does not stay at the last value.
    view->setCurrentIndex(m->index(0, 0));
    passport.deleteInspection();
    EXPECT_EQ(db().scalar("select state_id from dm_elements where element_id = 12"), QStringLiteral("exist"));
    EXPECT_EQ(transcript.text(), QStringLiteral("Для деформационной марки ДМ.002 удалена ведомость обследования"
                                                "Для деформационной марки ДМ.002 удалена ведомость обследования"));
    // The pointer taken before the deletions is still used here, so the model has to be refilled
    // in place and not replaced by a new one.
    EXPECT_EQ(m->columnCount(), 0);
}

TEST_F(PassportTest, PicturesAreStoredAndReplacedPerFileType)
{
    DMElementPassport passport;
    passport.loadElement(12);
    // The different sizes tell the two pictures apart when they are read back: 12 by 12 proves
    // that the second abris replaced the first.
    QPixmap red(10, 10), blue(12, 12);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    passport.saveImage(red, QStringLiteral("abris"));
    passport.saveImage(red, QStringLiteral("photo"));
    passport.saveImage(blue, QStringLiteral("abris"));
    EXPECT_EQ(db().rows("select file_type from dm_files where element_id = 12 order by file_type"),
              (QStringList{QStringLiteral("abris"), QStringLiteral("photo")}));
    EXPECT_EQ(valueRead(passport.readImage(QStringLiteral("abris"))).size(), QSize(12, 12));
    // A type with nothing stored reads as a null picture and does not count as a failed read.
    EXPECT_TRUE(valueRead(passport.readImage(QStringLiteral("geocol"))).isNull());
}

TEST_F(PassportTest, ApplyChecksTheNameInThePositionAndKeepsTheDialogOpenOnFailure)
{
    DMElementPassport passport;
    passport.loadElement(12);
    QStringList warnings;
    const auto expectWarning = [&warnings] { acceptNextBox(warnings); };
    child<QLineEdit>(passport, "ElementName")->setText(QStringLiteral("ДМ.001"));  // same position
    expectWarning();
    EXPECT_FALSE(passport.applyChanges());
    child<QLineEdit>(passport, "ElementName")->setText(QStringLiteral("ДМ.003"));  // another position: allowed
    // The name check passes now, so the apply gets as far as the update, and there the trigger
    // makes the server refuse it.
    db().exec("create function refuse() returns trigger language plpgsql as $$ begin raise exception 'нельзя'; end $$;"
              "create trigger refuse before update on dm_elements for each row execute function refuse();");
    HostTranscript transcript;
    expectWarning();
    EXPECT_FALSE(passport.applyChanges());
    EXPECT_NE(passport.result(), QDialog::Accepted);
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[0], QStringLiteral("Имя \"ДМ.001\" уже есть в базе данных"));
    EXPECT_TRUE(warnings[1].contains(QStringLiteral("нельзя")));
    // Two failed applies have printed nothing, so the success message must come after the write
    // and not before it.
    EXPECT_EQ(transcript.text(), QString());

    // The same dialog is applied again with its text untouched, which shows that a refused write
    // leaves it open with the user's input kept.
    db().exec("drop trigger refuse on dm_elements");
    EXPECT_TRUE(passport.applyChanges());
    EXPECT_EQ(transcript.text(), QStringLiteral("Элемент ДМ.003 успешно обновлен"));
    EXPECT_EQ(db().scalar("select element_name from dm_elements where element_id = 12"), QStringLiteral("ДМ.003"));
}

// A name over the limit is refused with the limit named, not as a lost connection.
TEST_F(PassportTest, ANameOverTheLimitIsRefusedWithTheLimitNamed)
{
    DMElementPassport passport;
    passport.loadElement(12);
    QStringList warnings;
    acceptNextBox(warnings);
    // The passport reports the limit in a message box, while the inspector page prints the same
    // text to the transcript. The count is again in characters, 101 and not 202 bytes.
    child<QLineEdit>(passport, "ElementName")->setText(QString(101, QChar(0x0416)));
    EXPECT_FALSE(passport.applyChanges());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("имя элемента длиннее 100 символов (в нем 101)")))
        << warnings[0].toStdString();
    EXPECT_EQ(db().scalar("select element_name from dm_elements where element_id = 12"), QStringLiteral("ДМ.002"));
}

// A mark another user deleted while the passport was open is not said to be updated.
TEST_F(PassportTest, ApplyToAMarkDeletedMeanwhileSaysSoAndPrintsNoSuccess)
{
    DMElementPassport passport;
    passport.loadElement(12);
    // An update of a deleted row is no error for the server; it just changes nothing. The passport
    // has to notice that itself, or it would report success.
    db().exec("delete from dm_elements where element_id = 12");
    QStringList warnings;
    acceptNextBox(warnings);
    HostTranscript transcript;
    child<QLineEdit>(passport, "ElementName")->setText(QStringLiteral("ДМ.Z"));
    EXPECT_FALSE(passport.applyChanges());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("удален другим пользователем"))) << warnings[0].toStdString();
    EXPECT_EQ(transcript.text(), QString());
    EXPECT_NE(passport.result(), QDialog::Accepted);
}

// Another user changed the mark after the passport read it: the passport's
// rename is refused naming that change, and the passport then shows the row
// as stored; the rename made again writes the name only.
TEST_F(PassportTest, AnotherUsersChangeAfterTheLoadIsNeitherUndoneNorOverwritten)
{
    DMElementPassport passport;
    passport.loadElement(12);
    // The change is to x while the user edits the name, so the two do not overlap, yet the first
    // apply must still be refused to let the user see the new row.
    db().exec("update dm_elements set x = 999.5 where element_id = 12");
    QString warning;
    HostDialogDriver::instance().answerNext([&warning](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        warning = box->text();
        box->accept();
    });
    child<QLineEdit>(passport, "ElementName")->setText(QStringLiteral("ДМ.Z"));
    EXPECT_FALSE(passport.applyChanges());
    EXPECT_TRUE(warning.startsWith(QStringLiteral("Элемент ДМ.002 изменен другим пользователем"))) << warning.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral("Сейчас в базе данных: имя ДМ.002, X 999.5"))) << warning.toStdString();
    EXPECT_EQ(db().scalar("select element_name || '|' || x from dm_elements where element_id = 12"),
              QStringLiteral("ДМ.002|999.5"));
    // After the refusal the fields are filled from the stored row. This also discards the typed
    // name, which is why it is entered again below.
    EXPECT_EQ(child<QLineEdit>(passport, "XText")->text(), QStringLiteral("999.500"));
    EXPECT_EQ(child<QLineEdit>(passport, "ElementName")->text(), QStringLiteral("ДМ.002"));

    // The second apply is compared with the row as reloaded, so it goes through, and x must remain
    // 999.5.
    child<QLineEdit>(passport, "ElementName")->setText(QStringLiteral("ДМ.Z"));
    EXPECT_TRUE(passport.applyChanges());
    EXPECT_EQ(db().scalar("select element_name || '|' || x from dm_elements where element_id = 12"),
              QStringLiteral("ДМ.Z|999.5"));
}

TEST_F(PassportTest, SheetsCreatedEditedAndCopiedFromTheMenuRecomputeTheState)
{
    DMElementPassport passport;
    passport.loadElement(12);
    HostTranscript transcript;
    // Each run of the sheet: choose the cycle, the state, and save.
    const auto saveSheet = [](int cycle, const QString& state) {
        // Has to be called before the menu action that opens the sheet. The cycle and state are
        // captured by value because the lambda runs after saveSheet has returned.
        HostDialogDriver::instance().answerNext([cycle, state](QWidget* w) {
            auto* cycles = w->findChild<QComboBox*>(QStringLiteral("CycleCombo"));
            cycles->setCurrentIndex(cycles->findData(cycle));
            auto* states = w->findChild<QComboBox*>(QStringLiteral("StateCombo"));
            states->setCurrentIndex(states->findData(state));
            w->findChild<QPushButton*>(QStringLiteral("ApplyBTN"))->click();
        });
    };
    saveSheet(1, QStringLiteral("bad"));
    passport.createInspection();
    EXPECT_EQ(db().scalar("select state_id from dm_elements where element_id = 12"), QStringLiteral("bad"));
    QStandardItemModel* m = passport.inspectionsModel();
    ASSERT_EQ(m->columnCount(), 1);

    auto* view = child<QTableView>(passport, "InspectionView");
    // Copying and editing work on the sheet of the current column, so a column is chosen before
    // either call.
    view->setCurrentIndex(m->index(0, 0));
    saveSheet(2, QStringLiteral("lost"));  // a copy into the later cycle decides the state
    passport.copyInspection();
    EXPECT_EQ(m->columnCount(), 2);
    EXPECT_EQ(db().scalar("select state_id from dm_elements where element_id = 12"), QStringLiteral("lost"));

    // Columns follow the cycles, so the copy in cycle 2 is in column 1. It belongs to the latest
    // cycle that has a sheet, and changing its state therefore changes the element's state from
    // lost to exist.
    view->setCurrentIndex(m->index(0, 1));
    saveSheet(2, QStringLiteral("exist"));
    passport.editInspection();
    EXPECT_EQ(db().scalar("select state_id from dm_elements where element_id = 12"), QStringLiteral("exist"));
    // The transcript joins the messages without a separator, so comparing the full text also
    // proves their order and that nothing else was printed.
    EXPECT_EQ(transcript.text(), QStringLiteral("Для деформационной марки ДМ.002 успешно создана ведомость обследования"
                                                "Для деформационной марки ДМ.002 создана ведомость обследования"
                                                "Для деформационной марки ДМ.002 обновлена ведомость обследования"));
}
