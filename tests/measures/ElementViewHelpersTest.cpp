/*
 * Tests the helpers shared by element views: measurement rows for a table, combos and maps filled
 * by queries, pictures kept in a files table, and the sheet id of the current column. Two rules
 * run through the database tests. A refused read is reported apart from an empty result, and the
 * combo or map it was to fill keeps its former contents. The plain tests build records and models
 * by hand, while the others work on the rows of MeasuresDbTest.
 */
#include "MeasuresFixture.h"
#include "measures/BaseMeasure.h"
#include "measures/ElementViewHelpers.h"
#include "support/ReadFound.h"

#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// The names stand for the measurement table, its key column and the element table, in that order.
const MeasureTableNames kDmTable{"dm_meas", "meas_dm_id", "dm_elements"};

// The smallest concrete BaseMeasure. Its read and SQL methods do nothing, because the row helper
// is tested on the id, date and chosen cycle held in the object, without a database.
class ListMeasure : public BaseMeasure
{
public:
    explicit ListMeasure(const LookupList& cycles) : BaseMeasure(kDmTable, {}, {}, {}, cycles) {}
    RowsRead<bool> read(int) override { return false; }
    QString insertSql() override { return QString(); }
    QString updateSql(int) override { return QString(); }
};

// The type is part of the text because toString cannot tell the number 1 from the string 1:
// positions must give 1:int, while types give 1:QString.
QStringList itemsOf(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i) + "=" + combo.itemData(i).toString() + ":" + combo.itemData(i).typeName();
    return items;
}

// RGB32 carries no transparency, so a picture read back can be compared pixel by pixel once it is
// converted to the same format.
QPixmap picture(QColor colour)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    return QPixmap::fromImage(image);
}

} // namespace

TEST(ElementViewHelpers, MeasureRowsAndTableHeader)
{
    ListMeasure record({{"01.01.23 | 02.01.23 | ", 1}, {"12.05.23 | 19.05.23 | весна", 3}});
    // Id 3 picks the second entry. Its bars become dashes in the row, so 12.05.23 | 19.05.23 |
    // весна shows as 12.05.23 - 19.05.23 - весна.
    record.setCycleById(3);
    record.measId = 77;
    record.date = QDateTime(QDate(2023, 6, 1), QTime(14, 30));
    const QList<QStandardItem*> items = makeMeasureRowItems(&record);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "12.05.23 - 19.05.23 - весна");
    // UserRole carries the measurement id and the role after it the cycle id. In the date item
    // that second role keeps the full time, 14:30, although the text shows the day alone.
    EXPECT_EQ(items[0]->data(Qt::UserRole).toInt(), 77);
    EXPECT_EQ(items[0]->data(Qt::UserRole + 1).toInt(), 3);
    EXPECT_EQ(items[1]->text(), "01.06.2023");
    EXPECT_EQ(items[1]->data(Qt::UserRole + 1).toDateTime(), record.date);
    EXPECT_FALSE(items[0]->isEditable());
    EXPECT_FALSE(items[1]->isEditable());
    // No model took the items over, so they still belong to the test.
    qDeleteAll(items);

    // No record gives no items, whereas a record without cycles still gives both, with an empty
    // cycle text.
    EXPECT_TRUE(makeMeasureRowItems(nullptr).isEmpty());
    ListMeasure noCycles({});
    const QList<QStandardItem*> bare = makeMeasureRowItems(&noCycles);
    ASSERT_EQ(bare.size(), 2);
    EXPECT_EQ(bare[0]->text(), "");
    qDeleteAll(bare);

    std::unique_ptr<QStandardItem> item(makeReadOnlyItem("текст", 5));
    EXPECT_EQ(item->text(), "текст");
    EXPECT_EQ(item->data(Qt::UserRole).toInt(), 5);
    EXPECT_FALSE(item->isEditable());

    QTableView view;
    QStandardItemModel model;
    setMeasuresTableHeader(&view, &model);
    EXPECT_EQ(view.model(), &model);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.horizontalHeaderItem(0)->text(), "Цикл измерений");
    EXPECT_EQ(model.horizontalHeaderItem(1)->text(), "Дата измерений");
    EXPECT_EQ(view.columnWidth(0), 220);
    EXPECT_EQ(view.contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(MeasuresDbTest, InspectorAndPassportCombos)
{
    db().exec("delete from dm_types; insert into dm_types (type_id, name) values ('1', 'Стенная'), ('2', 'Грунтовая')");
    QComboBox positions, types, passportTypes;
    EXPECT_TRUE(readPositionsCombo(&positions));
    EXPECT_EQ(itemsOf(positions), (QStringList{"Позиция 1=1:int", "Позиция 2=2:int"}));
    // A second read replaces the items instead of adding to them: 2, not 4.
    EXPECT_TRUE(readPositionsCombo(&positions));
    EXPECT_EQ(positions.count(), 2);
    EXPECT_TRUE(readInspectorTypesCombo(&types, "dm_types"));
    EXPECT_EQ(itemsOf(types), (QStringList{"Стенная=1:QString", "Грунтовая=2:QString"}));
    EXPECT_TRUE(readPassportTypesCombo(&passportTypes, "dm_types"));
    EXPECT_EQ(passportTypes.count(), 2);
    EXPECT_FALSE(readInspectorTypesCombo(&types, "no_types"));
    EXPECT_EQ(types.count(), 2);  // untouched
}

TEST_F(MeasuresDbTest, IdListMapAndNameCheck)
{
    // The stale key 5 shows that a good read replaces the whole map. The first column becomes the
    // key and the others the list; the refused query afterwards leaves the 2 entries alone.
    QMap<int, QStringList> map{{5, {"old"}}};
    EXPECT_TRUE(readIdListMap("select device_id, name, serial from devices", &map));
    EXPECT_EQ(map, (QMap<int, QStringList>{{1, {"Нивелир", "1234"}}, {2, {"Тахеометр", "5678"}}}));
    EXPECT_FALSE(readIdListMap("select nothing from nowhere", &map));
    EXPECT_EQ(map.size(), 2);

    EXPECT_TRUE(foundBy(readPositionHoldsName("ДМ.001", 1, "dm_elements")));
    EXPECT_FALSE(foundBy(readPositionHoldsName("дм.001", 1, "dm_elements")));  // case counts
    EXPECT_FALSE(foundBy(readPositionHoldsName("ДМ.003", 1, "dm_elements")));
    EXPECT_FALSE(readPositionHoldsName("ДМ.001", 1, "no_table").ok());  // refused, neither taken nor free
}

TEST_F(MeasuresDbTest, ElementFilePictures)
{
    // An element without a file is a successful read that gives -1 or a null picture, which
    // callers must keep apart from a refusal.
    EXPECT_EQ(valueRead(readElementFileId("photo", "dm_files", 11)), -1);
    EXPECT_TRUE(valueRead(readElementFilePixmap("photo", 11, "dm_files")).isNull());
    // Refused, neither "no picture" nor a picture.
    EXPECT_FALSE(readElementFileId("photo", "no_table", 11).ok());
    EXPECT_FALSE(readElementFilePixmap("photo", 11, "no_table").ok());

    // The id goes in and comes out: -1 asks for a new row and receives its id, while an existing
    // id has that row updated.
    int fileId = -1;
    QString refusal;
    ASSERT_TRUE(saveElementFilePixmap(picture(Qt::red), "photo", fileId, 11, "dm_files", &refusal));
    EXPECT_NE(fileId, -1);
    EXPECT_EQ(valueRead(readElementFileId("photo", "dm_files", 11)), fileId);
    EXPECT_EQ(valueRead(readElementFileId("abris", "dm_files", 11)), -1);

    const int first = fileId;
    ASSERT_TRUE(saveElementFilePixmap(picture(Qt::blue), "photo", fileId, 11, "dm_files", &refusal));
    EXPECT_EQ(fileId, first);  // the same row updated
    EXPECT_EQ(db().scalar("select count(*) from dm_files"), "1");
    const QPixmap loaded = valueRead(readElementFilePixmap("photo", 11, "dm_files"));
    ASSERT_FALSE(loaded.isNull());
    // Equal pixels after the round trip mean the stored format may not lose detail.
    EXPECT_EQ(loaded.toImage().convertToFormat(QImage::Format_RGB32), picture(Qt::blue).toImage());

    // Another file type of the same element gets a row of its own instead of replacing the photo.
    int other = -1;
    ASSERT_TRUE(saveElementFilePixmap(picture(Qt::green), "geocol", other, 11, "dm_files", &refusal));
    EXPECT_NE(other, fileId);
    EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    // A refused save leaves the id at -1 and puts the reason in refusal, which was still empty
    // after the saves that worked.
    int bad = -1;
    EXPECT_FALSE(saveElementFilePixmap(picture(Qt::green), "nonsense", bad, 11, "dm_files", &refusal));
    EXPECT_EQ(bad, -1);
    // Refused in the system's words, not the server's.
    EXPECT_FALSE(refusal.isEmpty());
    EXPECT_FALSE(refusal.contains(QLatin1String("ERROR"))) << refusal.toStdString();

    // Stored bytes that are no image end like a missing picture: the read succeeds and the pixmap
    // is null.
    db().exec("update dm_files set content = 'not a picture'::bytea where file_type = 'abris' or file_type = 'geocol'");
    EXPECT_TRUE(valueRead(readElementFilePixmap("geocol", 11, "dm_files")).isNull());
}

TEST_F(MeasuresDbTest, EditDialogCombosAndCycleCheck)
{
    db().exec("insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values "
              "(5, 5, '2022-03-01', '2022-03-31', 'ранний')");
    // A NULL post must come out as empty text. In SQL, joining with || would turn the whole
    // caption into NULL, and the name would be lost with it.
    db().exec("update performers set post = NULL where performer_id = 2");
    QComboBox devices, performers, cycles;
    QMap<int, QStringList> deviceMap, performerMap, cycleMap;
    EXPECT_TRUE(readEditDevicesCombo(&devices, &deviceMap));
    EXPECT_EQ(itemsOf(devices), (QStringList{"Нивелир 1234 нивелир=1:int", "Тахеометр 5678 тахеометр=2:int"}));
    EXPECT_TRUE(readEditPerformersCombo(&performers, &performerMap));
    EXPECT_EQ(itemsOf(performers), (QStringList{"Иванов И.И.  геодезист=1:int", "Петров П.П.  =2:int"}));
    EXPECT_TRUE(readEditCyclesCombo(&cycles, &cycleMap));
    // In id order, although cycle 5 starts first.
    EXPECT_EQ(itemsOf(cycles), (QStringList{"Цикл 1 от 01.03.23 до 31.03.23 (весна)=1:int",
                                            "Цикл 2 от 01.09.23 до 30.09.23 (осень)=2:int",
                                            "Цикл 5 от 01.03.22 до 31.03.22 (ранний)=5:int"}));
    EXPECT_EQ(cycleMap.value(5).size(), 5);

    // Asked before and after the insert, and then for cycle 2, so that a measurement of the same
    // element in another cycle does not count.
    EXPECT_FALSE(foundBy(readMeasureInCycle(11, 1, "dm_meas")));
    db().exec("insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id) "
              "values (11, 1, 1, '2023-03-05', 100, 1)");
    EXPECT_TRUE(foundBy(readMeasureInCycle(11, 1, "dm_meas")));
    EXPECT_FALSE(foundBy(readMeasureInCycle(11, 2, "dm_meas")));

    // With the connection gone the read fails, and the 2 devices listed earlier stay in the combo.
    dropConnection();
    EXPECT_FALSE(readEditDevicesCombo(&devices, &deviceMap));
    EXPECT_EQ(devices.count(), 2);
}

TEST(ElementViewHelpers, CurrentColumnSheetId)
{
    QStandardItemModel model(2, 3);
    // Columns 0 and 2 get header items with the ids 31 and 47. Column 1 is left without one, so
    // the -1 expected for it comes from the missing item and not from a missing current cell.
    for (int column : {0, 2}) {
        auto* header = new QStandardItem(QStringLiteral("цикл"));
        header->setData(column == 0 ? 31 : 47, Qt::UserRole);
        model.setHorizontalHeaderItem(column, header);
    }
    QTableView view;
    view.setModel(&model);
    EXPECT_EQ(currentColumnSheetId(&view, &model), -1);  // no current cell
    view.setCurrentIndex(model.index(1, 2));              // any row of the column
    EXPECT_EQ(currentColumnSheetId(&view, &model), 47);
    view.setCurrentIndex(model.index(0, 0));
    EXPECT_EQ(currentColumnSheetId(&view, &model), 31);
    view.setCurrentIndex(model.index(0, 1));              // a column without a header item
    EXPECT_EQ(currentColumnSheetId(&view, &model), -1);
}
