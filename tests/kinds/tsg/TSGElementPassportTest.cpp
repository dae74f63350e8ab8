/*
 * Opens the tsg passport dialog on an element with two measurements and one inspection sheet, and
 * checks first what it shows and then what applying writes. The fixture puts the rows in and loads
 * the project's states and cycles before a dialog is made. Texts on the form are rounded or
 * translated from ids, so the tests compare them with the stored values to show that an untouched
 * field does not overwrite its column.
 */
#include "TsgDbFixture.h"

#include "kinds/tsg/TSGElementPassport.h"
#include "support/HostTranscript.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

// ТСГ.100 (7) with entry 2 of a catalogue of 1 «Тип 1»/«X» and 2 «Тип 2»/«»;
// two measurements, one sheet.
class TsgPassportTest : public TsgDbTest
{
protected:
    void SetUp() override
    {
        TsgDbTest::SetUp();
        // The base SetUp can fail or skip without ending this function, so the rows are added only
        // when it went through.
        if (IsSkipped() || HasFatalFailure())
            return;
        addMeasureLookups();
        addEntry(1, "Тип 1", "X");
        addEntry(2, "Тип 2", "");
        // The second measurement has no exchanger temperature, which tests the empty cell, and
        // catalogue entry 2 has an empty second text, which tests the label built from it.
        db().exec("update tsg_elements set catalog_id = 2, e = 5.123456 where element_id = 7;"
                  "insert into tsg_meas (meas_id, element_id, cycle_id, device_id, date, env_temp, exchanger_temp, performer_id)"
                  " overriding system value values (1, 7, 1, 1, '2024-03-05', -21.5, -18.25, 1),"
                  " (2, 7, 1, 1, '2024-03-20', -3, NULL, 1);"
                  "insert into tsg_inspection (inspect_id, element_id, cycle_id, integrity, inspectresult, note, state_id)"
                  " overriding system value values (45, 7, 1, 1, 0, 'трещина', 'exist')");
        ASSERT_TRUE(projectContext().loadStates());
        ASSERT_TRUE(projectContext().loadCycles());
    }
};

TEST_F(TsgPassportTest, LoadShowsDepthCatalogueMeasurementsAndSheets)
{
    TSGElementPassport p;
    EXPECT_EQ(p.objectName(), QStringLiteral("TSGElementPassportClass"));
    EXPECT_EQ(p.size(), QSize(926, 693));
    EXPECT_EQ(childNamed<QLabel>(p, "AbrisLabel")->text(), QStringLiteral("Двойной клик \n для загрузки"));
    auto* catalogue = childNamed<QComboBox>(p, "CatalogList");
    ASSERT_EQ(catalogue->count(), 2);
    EXPECT_EQ(catalogue->itemText(0), QStringLiteral("Тип 1 -X"));
    // The separator stays even when the second text is empty, so the label ends in a dash.
    EXPECT_EQ(catalogue->itemText(1), QStringLiteral("Тип 2 -"));

    ASSERT_TRUE(p.loadElement(7));
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Паспорт термостабилизационного элемента ТСГ.100"));
    // Shown with four decimals: the stored 5.123456 reads 5.1235 here.
    EXPECT_EQ(childNamed<QLineEdit>(p, "EText")->text(), QStringLiteral("5.1235"));
    // The item is found by the catalogue id in its data, not by its place: entry 2 sits at index
    // 1.
    EXPECT_EQ(catalogue->currentData().toInt(), 2);

    QStandardItemModel* m = p.measuresModel();
    ASSERT_EQ(m->rowCount(), 2);
    QStringList headers, row;
    // The headers and the first row are gathered in one pass, so a column out of place shows up in
    // both lists.
    for (int c = 0; c < m->columnCount(); ++c) {
        headers << m->horizontalHeaderItem(c)->text();
        row << m->item(0, c)->text();
    }
    EXPECT_EQ(headers, (QStringList{"Цикл", "Температура воздуха", "Температура обменника", "Дата", "Прибор", "Исполнитель"}));
    EXPECT_EQ(row, (QStringList{"Цикл 1", "-21.5000", "-18.2500", "05.03.2024", "Термометр (SN1)", "Иванов Иван"}));
    // A value the row has not got shows empty, never 0.
    EXPECT_EQ(m->item(1, 1)->text(), QStringLiteral("-3.0000"));
    EXPECT_EQ(m->item(1, 2)->text(), QString());
    // The chart is already there once the element is loaded; no further call is needed to draw it.
    EXPECT_EQ(childNamed<QLabel>(p, "ChartLabel")->pixmap(Qt::ReturnByValue).size(), QSize(800, 300));

    QStandardItemModel* sheets = p.inspectionsModel();
    // This table lies on its side: a sheet is a column and its properties are the rows, so one
    // sheet gives one column and the labels are vertical headers.
    ASSERT_EQ(sheets->columnCount(), 1);
    QStringList labels, cells;
    for (int r = 0; r < sheets->rowCount(); ++r) {
        labels << sheets->verticalHeaderItem(r)->text();
        cells << sheets->item(r, 0)->text();
    }
    EXPECT_EQ(labels, (QStringList{"Целостность конструкции ТСГ", "Удовлетворительное состояние ТСГ", "Примечание", "Состояние"}));
    // Traced from the row: integrity 1 reads Да, inspectresult 0 reads Нет, the note is copied as
    // it is, and the state id exist is shown by its name.
    EXPECT_EQ(cells, (QStringList{"Да", "Нет", "трещина", "Существующий"}));
}

TEST_F(TsgPassportTest, ApplyWritesDepthAndCatalogueOrTheLoadedValues)
{
    {
        TSGElementPassport p;
        ASSERT_TRUE(p.loadElement(7));
        auto* catalogue = childNamed<QComboBox>(p, "CatalogList");
        catalogue->setCurrentIndex(catalogue->findData(1));
        // A decimal comma is accepted here as well, and the row gets 7.5.
        childNamed<QLineEdit>(p, "EText")->setText(QStringLiteral("7,5"));
        HostTranscript out;
        p.applyChanges();
        EXPECT_EQ(p.result(), QDialog::Accepted);
        EXPECT_EQ(out.text(), QStringLiteral("Элемент ТСГ.100 успешно обновлен"));
        EXPECT_EQ(db().rows("select e, catalog_id, h from tsg_elements where element_id = 7"), QStringList{"7.5|1|1"});
    }
    // An entry no longer in the list and a depth left as shown keep the stored values.
    db().exec("update tsg_elements set catalog_id = 9, e = 5.123456 where element_id = 7");
    TSGElementPassport p;
    ASSERT_TRUE(p.loadElement(7));
    // The stored entry 9 is not in the catalogue, so nothing is selected; the last check shows
    // that applying in this state still keeps the 9.
    EXPECT_EQ(childNamed<QComboBox>(p, "CatalogList")->currentIndex(), -1);
    // A lone sign is not a number. The apply is refused with a message and the dialog is not
    // accepted, so the same dialog can be corrected and applied again.
    childNamed<QLineEdit>(p, "EText")->setText(QStringLiteral("-"));
    QString seen;
    answerMessageBox(&seen);
    p.applyChanges();
    EXPECT_EQ(seen, QStringLiteral("Внимание|Неверное числовое значение: -"));
    EXPECT_NE(p.result(), QDialog::Accepted);
    // The depth was edited and then typed back to the text first shown, which counts as unchanged:
    // the row keeps 5.123456 and does not become 5.1235.
    childNamed<QLineEdit>(p, "EText")->setText(QStringLiteral("5.1235"));
    p.applyChanges();
    EXPECT_EQ(db().rows("select e, catalog_id from tsg_elements where element_id = 7"), QStringList{"5.123456|9"});
}
