/*
 * Tests the helpers that carry devices, performers, cycles and marks from the database into the
 * import's combos and table cells, and the texts that sum up the checked rows. Lookups are loaded
 * as text with an id, the text is turned into a caption with dashes, and the delegates write
 * caption and id back into the model. The database tests share the fixture's connection and
 * context, so those that drop the connection do it last. After the drop they check that a refused
 * load leaves earlier lists alone.
 */
#include "MeasuresFixture.h"
#include "measures/ComboBoxDelegate.h"
#include "measures/ImportHelpers.h"
#include "measures/ImportQuestions.h"
#include "measures/ImportSummary.h"
#include "support/HostTranscript.h"
#include "support/NoConnectionText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Joins each caption with its data as "text=id", so that one list comparison covers order,
// captions and ids together.
QStringList itemsOf(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i) + "=" + combo.itemData(i).toString();
    return items;
}

} // namespace

// The delegate puts the "not set" entry with id -1 ahead of the list, and an edit must reach the
// model as a single change carrying both text and id.
TEST(ComboBoxDelegate, EditorAndOneNotificationPerEdit)
{
    const LookupList performers = {{"Иванов И.И. | Иванов", 1}, {"Исполнитель А | геодезист", 2}};
    ComboBoxDelegate delegate(performers, nullptr);
    QStandardItemModel model(1, 5);
    model.setData(model.index(0, 4), "?");
    model.setData(model.index(0, 4), 7, Qt::UserRole);  // not in the list
    QWidget parent;
    const QModelIndex cell = model.index(0, 4);
    // Declared after its parent, the editor is destroyed first and detaches itself, so the parent
    // does not delete it again.
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), cell));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(itemsOf(*combo), (QStringList{"Не установлено=-1", "Иванов И.И. - Иванов=1", "Исполнитель А - геодезист=2"}));
    // Nothing is selected until setEditorData reads the cell. Its id 7 is not in the list, so the
    // choice then falls to the "not set" entry.
    EXPECT_EQ(combo->currentIndex(), -1);
    delegate.setEditorData(combo, cell);
    EXPECT_EQ(combo->currentText(), "Не установлено");

    combo->setCurrentIndex(2);
    // The spy is attached after the cell was prepared, so it counts only what setModelData does.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QString seenText;
    int seenId = 0;
    // Reads the cell at the moment of the signal. Writing text and id separately would notify
    // twice, the first time with one of them stale.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] {
        seenText = model.data(cell).toString();
        seenId = model.data(cell, Qt::UserRole).toInt();
    });
    delegate.setModelData(combo, &model, cell);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(seenText, "Исполнитель А - геодезист");  // both in place when listeners hear of it
    EXPECT_EQ(seenId, 2);

    model.setData(cell, 1, Qt::UserRole);
    delegate.setEditorData(combo, cell);
    // Id 1 is found at index 1 because the "not set" entry occupies index 0.
    EXPECT_EQ(combo->currentIndex(), 1);
}

// Empty reasons are skipped and the rest counted per reason, listed in the order they first appear
// and not by count: 11 rows come before 112.
TEST(ImportQuestions, TheInvalidDataQuestionNamesEachReasonWithItsRows)
{
    const QString none = QStringLiteral("Не задан критерий"), over = QStringLiteral("Превышение значения");
    const auto times = [](int n, const QString& reason) {
        QStringList rows;
        for (int i = 0; i < n; ++i)
            rows << reason;
        return rows;
    };
    // The heading is singular for one distinct reason, and the row word follows the Russian plural
    // rules: 22 takes "строки", but 11 and 112 take "строк", as the teens do.
    const struct { QStringList rows; QString text; } cases[] = {
        {{}, ""},
        {{"", ""}, ""},
        {{none}, "\nПричина: Не задан критерий — 1 строка"},
        {times(6, none), "\nПричина: Не задан критерий — 6 строк"},
        {times(21, over) + times(3, none) + QStringList{over},
         "\nПричины: Превышение значения — 22 строки; Не задан критерий — 3 строки"},
        {times(11, none) + times(112, over),
         "\nПричины: Не задан критерий — 11 строк; Превышение значения — 112 строк"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(invalidReasonsText(c.rows), c.text) << c.rows.size();
    // The kind's hint on the missing criterion follows only when a row lacks it.
    EXPECT_EQ(invalidReasonsText(times(2, none) + QStringList{over}, "Где задать"),
              "\nПричины: Не задан критерий — 2 строки; Превышение значения — 1 строка\nГде задать");
    EXPECT_EQ(invalidReasonsText(times(2, over), "Где задать"), "\nПричина: Превышение значения — 2 строки");
}

TEST(ImportSummary, CountsTheRowsAskedAboutUnderTheirVerdictsNotAsErrors)
{
    const QString none = QStringLiteral("Не задан критерий"), over = QStringLiteral("Превышение значения");
    // The counts are total, without data, verified and valid, followed by the reasons. In the row
    // with 9, six are verified and two valid, which leaves 4 in question, split 2 and 2. The
    // bracket disappears when nothing is verified, the question part when all verified rows are
    // valid, and a blank reason is shown as unknown.
    const struct { ValidatedImportCounts counts; QString text; } cases[] = {
        {{0, 0, 0, 0, {}}, "Всего: 0 | Без данных: 0 | Верифицированных: 0"},
        {{3, 1, 0, 0, {}}, "Всего: 3 | Без данных: 1 | Верифицированных: 0"},
        {{4, 1, 3, 3, {}}, "Всего: 4 | Без данных: 1 | Верифицированных: 3 (валидных 3)"},
        {{6, 0, 6, 0, {none, none, none, none, none, none}},
         "Всего: 6 | Без данных: 0 | Верифицированных: 6 (валидных 0, с вопросом при импорте 6: Не задан критерий 6)"},
        {{9, 2, 6, 2, {over, none, over, none}},
         "Всего: 9 | Без данных: 2 | Верифицированных: 6 (валидных 2, с вопросом при импорте 4: "
         "Превышение значения 2; Не задан критерий 2)"},
        {{1, 0, 1, 0, {""}}, "Всего: 1 | Без данных: 0 | Верифицированных: 1 (валидных 0, с вопросом при импорте 1: Неизвестно 1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.counts.text(), c.text) << c.text.toStdString();
}

TEST(ImportHelpers, LookupCaption)
{
    const LookupList cycles = {{"12.05.23 | 19.05.23 | весна", 3}};
    // Id -1 has its caption even with an empty list, whereas an id missing from the list gives an
    // empty string.
    EXPECT_EQ(lookupCaption({}, -1), "Не установлено");
    EXPECT_EQ(lookupCaption(cycles, 3), "12.05.23 - 19.05.23 - весна");
    EXPECT_EQ(lookupCaption(cycles, 4), "");
    // The bar separates columns with or without spaces around it.
    EXPECT_EQ(lookupCaption({{"a|b", 1}}, 1), "a-b");
    // An empty column leaves no dash behind: "Нивелир - N-1001", not "Нивелир - N-1001 - ".
    EXPECT_EQ(lookupCaption({{"Нивелир | N-1001 | ", 7}}, 7), "Нивелир - N-1001");
    EXPECT_EQ(lookupDisplayText("Петров П. | "), "Петров П.");
}

// The four lists go to columns 1 to 4 in argument order, and the columns on either side keep the
// view's default delegate.
TEST(ImportHelpers, LookupDelegatesNeedFiveColumnsAndReplaceTheirPredecessors)
{
    QTableView view;
    // Four columns end at index 3, so there is no column 4 and no delegate is installed. A null
    // view is accepted too.
    QStandardItemModel narrow(0, 4);
    setImportLookupDelegates(&view, &narrow, {}, {}, {}, {});
    EXPECT_EQ(view.itemDelegateForColumn(1), nullptr);
    setImportLookupDelegates(nullptr, &narrow, {}, {}, {}, {});

    QStandardItemModel model(0, 6);
    setImportLookupDelegates(&view, &model, {{"ДМ.001", 11}}, {{"c", 1}}, {{"d", 2}}, {{"p", 3}});
    QPointer<QAbstractItemDelegate> first = view.itemDelegateForColumn(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<ComboBoxDelegate*>(view.itemDelegateForColumn(4))->items(), (LookupList{{"p", 3}}));
    EXPECT_EQ(view.itemDelegateForColumn(0), nullptr);
    EXPECT_EQ(view.itemDelegateForColumn(5), nullptr);

    setImportLookupDelegates(&view, &model, {{"ДМ.002", 12}}, {}, {}, {});
    EXPECT_EQ(static_cast<ComboBoxDelegate*>(view.itemDelegateForColumn(1))->items(), (LookupList{{"ДМ.002", 12}}));
    // An object released with deleteLater goes only when its deferred event is delivered. No event
    // loop runs here, so the event is sent by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());  // the replaced delegate is gone
    // One delegate per lookup column: the second call left none of the first four behind.
    EXPECT_EQ(view.findChildren<ComboBoxDelegate*>().size(), 4);
}

TEST_F(MeasuresDbTest, PositionPath)
{
    QLabel label;
    showPositionPath(&label);
    EXPECT_EQ(label.text(), "Проект/Объект/Подобъект/Позиция 1");
    // An id of -1 stands for no selection, and the label then says so instead of keeping the old
    // path.
    ctx().PositionID = -1;
    showPositionPath(&label);
    EXPECT_EQ(label.text(), "Не выбрана позиция проекта");
    showPositionPath(nullptr);
}

TEST_F(MeasuresDbTest, ImportCombos)
{
    // The empty description must leave no trailing dash in the caption.
    db().exec("insert into cycles (number, date_start, date_end, description) values (0, '2022-01-01', '2022-01-02', '')");
    QComboBox cycles, performers, devices, positions;
    fillImportCyclesCombo(&cycles);
    fillImportPerformersCombo(&performers);
    fillImportDevicesCombo(&devices);
    EXPECT_EQ(itemsOf(cycles), (QStringList{"Не выбран цикл=-1", "01.01.22 - 02.01.22=101",
                                            "01.03.23 - 31.03.23 - весна=1", "01.09.23 - 30.09.23 - осень=2"}));
    // Index 3 is the third cycle after the placeholder, the one starting on 01.09.23.
    EXPECT_EQ(cycles.currentIndex(), 3);  // the latest-starting cycle
    EXPECT_EQ(itemsOf(performers), (QStringList{"Не выбран исполнитель=-1", "Иванов И.И. - Иванов=1",
                                                "Петров П.П. - Петров=2"}));
    EXPECT_EQ(performers.currentIndex(), 0);
    EXPECT_EQ(itemsOf(devices), (QStringList{"Не выбрано устройство=-1", "1234 - нивелир=1", "5678 - тахеометр=2"}));

    // The second position is made current so that the expected index 1 differs from the 0 a
    // freshly filled combo would show.
    ctx().PositionID = 2;
    // The stale entry 99 shows that the map is replaced, not added to.
    QMap<int, QString> names{{99, "old"}};
    QSignalSpy changed(&positions, qOverload<int>(&QComboBox::currentIndexChanged));
    EXPECT_TRUE(fillImportPositionsCombo(&positions, &names));
    EXPECT_EQ(itemsOf(positions), (QStringList{"Позиция 1=1", "Позиция 2=2"}));
    EXPECT_EQ(positions.currentIndex(), 1);
    EXPECT_EQ(changed.count(), 0);  // signals blocked during the fill
    EXPECT_EQ(names, (QMap<int, QString>{{1, "Позиция 1"}, {2, "Позиция 2"}}));

    db().exec("delete from cycles where cycle_id not in (select cycle_id from dm_meas)");
    fillImportCyclesCombo(&cycles);
    // Filling again clears the earlier items, so only the placeholder remains once the cycles are
    // deleted.
    EXPECT_EQ(itemsOf(cycles), QStringList{"Не выбран цикл=-1"});
    EXPECT_EQ(cycles.currentIndex(), 0);

    // Without a connection the fillers keep their placeholder, the positions
    // combo what it had, and the positions' refusal is answered.
    dropConnection();
    fillImportDevicesCombo(&devices);
    EXPECT_EQ(itemsOf(devices), QStringList{"Не выбрано устройство=-1"});
    EXPECT_FALSE(fillImportPositionsCombo(&positions, &names));
    EXPECT_EQ(positions.count(), 2);
    EXPECT_EQ(names.size(), 2);
}

TEST_F(MeasuresDbTest, ImportLookupLoaders)
{
    LookupList devices, performers, cycles;
    EXPECT_TRUE(loadDeviceLookups(&devices));
    EXPECT_TRUE(loadPerformerLookups(&performers));
    EXPECT_TRUE(loadCycleLookups(&cycles));
    // The loaders keep the bar between columns and add no placeholder; both are dealt with when a
    // caption is made.
    EXPECT_EQ(devices, (LookupList{{"1234 | нивелир", 1}, {"5678 | тахеометр", 2}}));
    EXPECT_EQ(performers, (LookupList{{"Иванов И.И. | Иванов", 1}, {"Петров П.П. | Петров", 2}}));
    EXPECT_EQ(cycles, (LookupList{{"01.03.23 | 31.03.23 | весна", 1}, {"01.09.23 | 30.09.23 | осень", 2}}));

    dropConnection();
    HostTranscript out;
    // One list goes through all three refused loads and must come out untouched.
    LookupList kept = {{"x", 5}};
    EXPECT_FALSE(loadDeviceLookups(&kept));
    EXPECT_FALSE(loadPerformerLookups(&kept));
    EXPECT_FALSE(loadCycleLookups(&kept));
    EXPECT_EQ(kept, (LookupList{{"x", 5}}));
    EXPECT_EQ(withoutNoConnectionAdvice(out.text()).count("\nНе установлено соединение с базой данных\n"), 2);
}

TEST_F(MeasuresDbTest, LoadImportElements)
{
    QComboBox positions;
    // The combo must be filled first, since its selected position decides whose marks are loaded.
    ASSERT_TRUE(fillImportPositionsCombo(&positions, nullptr));
    QCheckBox whole;
    LookupList elements = {{"old", 1}};
    // Old content in both the list and the map shows that a load replaces them.
    QMap<int, QList<int>> byPosition{{9, {1}}};
    int calls = 0;
    EXPECT_TRUE(loadImportElements(&positions, &whole, "dm_elements", &elements, &byPosition, [&] { ++calls; }));
    EXPECT_EQ(elements, (LookupList{{"ДМ.001", 11}, {"ДМ.002", 12}}));
    EXPECT_EQ(byPosition, (QMap<int, QList<int>>{{1, {11, 12}}}));
    EXPECT_EQ(calls, 1);

    whole.setChecked(true);
    // Inserted last and in another position, this mark must still come first, as the list is
    // ordered by name and the checked box reaches beyond the selected position.
    db().exec("insert into dm_elements (element_name, position_id) values ('ДМ.000', 2)");
    // The map and the callback are optional: a null map and an empty function are accepted.
    EXPECT_TRUE(loadImportElements(&positions, &whole, "dm_elements", &elements, nullptr, {}));
    ASSERT_EQ(elements.size(), 4);
    EXPECT_EQ(elements.first().text, "ДМ.000");
    EXPECT_TRUE(loadImportElements(&positions, &whole, "dm_elements", &elements, &byPosition, {}));
    EXPECT_EQ(byPosition.keys(), (QList<int>{1, 2}));

    // A failed query empties the lists, and says it failed: no position taken for one without elements.
    EXPECT_FALSE(loadImportElements(&positions, &whole, "no_such_table", &elements, &byPosition, [&] { ++calls; }));
    EXPECT_TRUE(elements.isEmpty());
    EXPECT_TRUE(byPosition.isEmpty());
    // The callback runs after a failed query as well. The two loads in between passed an empty
    // function, so the count goes from 1 to 2.
    EXPECT_EQ(calls, 2);

    dropConnection();
    elements = {{"kept", 1}};
    HostTranscript out;
    EXPECT_FALSE(loadImportElements(&positions, &whole, "dm_elements", &elements, &byPosition, [&] { ++calls; }));
    // Unlike a failed query, a lost connection is refused before anything is touched: the list
    // keeps its entry and the callback is not run.
    EXPECT_EQ(elements.size(), 1);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(withoutNoConnectionAdvice(out.text()).contains("\nНе установлено соединение с базой данных\n"));
}
