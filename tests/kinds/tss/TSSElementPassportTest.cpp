/*
 * Checks the passport dialog of a snow survey point from loading to saving and sheet deletion,
 * using seeded measurements and inspection sheets. Loading fills a measurements model, a chart
 * label and a sheets model; the tests read these through the dialog's models and its named child
 * widgets. Saving and deleting are then verified in three places: the database rows, the dialog's
 * own state and the text sent to the host.
 */
#include "TssDbFixture.h"

#include "kinds/tss/TSSElementPassport.h"
#include "support/HostTranscript.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>

// Т.1 (7) with two measurements and one sheet; Т.2 (8) with a sheet only.
class TssPassportTest : public TssDbTest
{
protected:
    void SetUp() override
    {
        TssDbTest::SetUp();
        // Seeding goes on only if the base fixture is ready; a skip or fatal failure there does
        // not end this function by itself.
        if (IsSkipped() || HasFatalFailure())
            return;
        addMeasureLookups();
        db().exec("insert into tss_meas (meas_id, element_id, cycle_id, device_id, date, meas_density, meas_heigth, performer_id)"
                  " overriding system value values (1, 7, 1, 1, '2024-03-05', 0.27, 0.35, 1),"
                  " (2, 7, 1, 1, '2024-03-20', 0.3, 0.45, 1);"
                  "insert into tss_inspection (inspect_id, element_id, cycle_id, inspectresult, note, state_id)"
                  " overriding system value values (45, 7, 1, 1, 'наст', 'exist'), (46, 8, 1, 0, '', 'exist')");
        // States and cycles are loaded after the base rows and addMeasureLookups have put them in
        // the database, since the dialog shows their names rather than their ids.
        ASSERT_TRUE(projectContext().loadStates());
        ASSERT_TRUE(projectContext().loadCycles());
    }
};

TEST_F(TssPassportTest, LoadShowsTheRowMeasurementsChartAndSheets)
{
    TSSElementPassport p;
    EXPECT_EQ(p.objectName(), QStringLiteral("TSSElementPassportClass"));
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Паспорт точки снегомерной съемки"));
    EXPECT_EQ(p.size(), QSize(885, 613));
    EXPECT_FALSE(p.findChild<QLineEdit*>(QStringLiteral("EText")));
    EXPECT_EQ(childNamed<QLabel>(p, "label_8")->text(), QStringLiteral("Тип конструкции"));

    ASSERT_TRUE(p.loadElement(7));
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Паспорт точки снегомерной съемки  Т.1"));
    EXPECT_EQ(childNamed<QPlainTextEdit>(p, "ConstructionType")->toPlainText(), QString());

    QStandardItemModel* m = p.measuresModel();
    ASSERT_EQ(m->rowCount(), 2);
    QStringList headers, row;
    for (int c = 0; c < m->columnCount(); ++c) {
        headers << m->horizontalHeaderItem(c)->text();
        // Row 0 is the measurement of 5 March, the earlier of the two.
        row << m->item(0, c)->text();
    }
    EXPECT_EQ(headers, (QStringList{"Цикл", "Плотность СП", "Высота СП", "Дата", "Прибор", "Исполнитель"}));
    // Values come formatted for display: 0.27 is shown with four decimals as 0.2700, and the date
    // 2024-03-05 as 05.03.2024.
    EXPECT_EQ(row, (QStringList{"Цикл 1", "0.2700", "0.3500", "05.03.2024", "Плотномер (SN1)", "Иванов Иван"}));
    EXPECT_EQ(childNamed<QLabel>(p, "ChartLabel")->pixmap(Qt::ReturnByValue).size(), QSize(800, 300));

    QStandardItemModel* sheets = p.inspectionsModel();
    // The sheets table is turned on its side: a column for each sheet and a row for each field, so
    // one sheet gives one column and three rows.
    ASSERT_EQ(sheets->columnCount(), 1);
    QStringList labels, cells;
    for (int r = 0; r < sheets->rowCount(); ++r) {
        labels << sheets->verticalHeaderItem(r)->text();
        cells << sheets->item(r, 0)->text();
    }
    // The last letter of the first label is a Latin C.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Удовлетворительное состояние ТС") + QLatin1Char('C'), "Примечание",
                                   "Состояние"}));
    EXPECT_EQ(cells, (QStringList{"Да", "наст", "Существующий"}));

    // The transcript has to exist before applyChanges to catch the message written during it.
    HostTranscript out;
    // A decimal comma is accepted in the height: 1,5 reaches the table as 1.5.
    childNamed<QLineEdit>(p, "HeightText")->setText(QStringLiteral("1,5"));
    p.applyChanges();
    EXPECT_EQ(p.result(), QDialog::Accepted);
    EXPECT_EQ(out.text(), QStringLiteral("Элемент Т.1 успешно обновлен"));
    EXPECT_EQ(db().rows("select type_id, element_name, h from tss_elements where element_id = 7"), QStringList{"tss_p|Т.1|1.5"});
    EXPECT_EQ(childNamed<QPlainTextEdit>(p, "ConstructionType")->toPlainText(), QString());
}

TEST_F(TssPassportTest, APointWithASheetOnly)
{
    TSSElementPassport p;
    ASSERT_TRUE(p.loadElement(8));
    EXPECT_EQ(p.measuresModel()->rowCount(), 0);
    // With no measurements there is no picture to draw, and the label still carries text.
    EXPECT_EQ(childNamed<QLabel>(p, "ChartLabel")->text(), QStringLiteral("QChartDiagramm"));
    EXPECT_EQ(p.inspectionsModel()->rowCount(), 3);
    // Sheet 46 was stored with inspectresult 0, shown as "Нет"; the 1 of sheet 45 is shown as "Да"
    // in the other test.
    EXPECT_EQ(p.inspectionsModel()->item(0, 0)->text(), QStringLiteral("Нет"));

    // Deleting the only sheet gives the point the default state.
    db().exec("update tss_elements set state_id = 'gone' where element_id = 8");
    HostTranscript transcript;
    // deleteSheet takes no argument, so the sheet is chosen beforehand by making a cell of its
    // column current.
    childNamed<QTableView>(p, "InspectionView")->setCurrentIndex(p.inspectionsModel()->index(0, 0));
    p.deleteSheet();
    EXPECT_EQ(p.inspectionsModel()->columnCount(), 0);
    EXPECT_EQ(db().scalar("select count(*) from tss_inspection where element_id = 8"), QStringLiteral("0"));
    // The row was set to 'gone' just before, so 'exist' here comes from the deletion and is not
    // left over from the seed.
    EXPECT_EQ(db().scalar("select state_id from tss_elements where element_id = 8"), QStringLiteral("exist"));
    EXPECT_EQ(transcript.text(), QStringLiteral("Для точки снегомерной съемки Т.2 удалена ведомость обследования"));
}
