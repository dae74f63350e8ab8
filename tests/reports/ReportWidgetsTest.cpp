/*
 * Drives the report widgets against the fixture's database: the choice of a project part, the
 * elements listed for it, the range of cycles and the export folder. A test puts the current ids
 * or paths into ctx(), builds or reloads a widget so that it picks them up, then works its
 * controls by object name and compares what the widget returns. Values in ctx() therefore have to
 * be set before the widget is built or refreshed. Answers to the folder dialog are queued before
 * the call that opens it.
 */
#include "ReportsFixture.h"

#include "nrxhostgate/hostfiledialogs.h"
#include "palettes/TreeComboSelection.h"
#include "reports/ReportCyclesSelectionWidget.h"
#include "reports/ReportFolderSelectionWidget.h"
#include "reports/ReportPartTree.h"
#include "reports/ReportTreeFilterElementsWidget.h"
#include "reports/ReportTreeProjectPartWidget.h"
#include "support/HostTranscript.h"
#include "support/NoConnectionText.h"

#include <QDir>
#include <QPushButton>
#include <QStandardItemModel>

using ReportWidgetsTest = ReportsDbTest;

TEST_F(ReportWidgetsTest, PartSelectorShowsTheCurrentPositionAndKeepsItAsThePart)
{
    // Adds a second position with the same name under the same subobject, so that name and id no
    // longer point to one row. The explicit id needs "overriding system value" if the column is an
    // always-generated identity, and the checks below rely on it being 3.
    db().exec("insert into positions (position_id, subobject_id, position, appearence) overriding system value "
              "values (3, 1, 'Позиция 1', 0)");
    ctx().PositionID = 1;
    ReportTreeProjectPartWidget widget;
    // The first position of that name in tree order is shown...
    EXPECT_EQ(child<QComboBox>(widget, "PartSelector")->currentText(), QStringLiteral("Позиция 1"));
    EXPECT_EQ(child<QComboBox>(widget, "PartSelector")->currentData(Qt::UserRole).toInt(), 3);
    // ...while the part stays the current position by id.
    EXPECT_EQ(widget.partTable(), QStringLiteral("positions"));
    EXPECT_EQ(widget.partId(), 1);

    // The whole tree, expanded; the current position underlined.
    QStandardItemModel* model = widget.tree()->model();
    ASSERT_EQ(model->rowCount(), 1);
    // The model nests project, object, subobject and position, so three steps down from the root
    // reach the item whose children are positions.
    const QStandardItem* subobject = model->item(0)->child(0)->child(0);
    ASSERT_EQ(subobject->rowCount(), 3);
    // Child 0 is the added position 3 and child 1 the current position 1. Both bear the same name,
    // so the underline has to go by id.
    EXPECT_TRUE(subobject->child(1)->font().underline());
    EXPECT_FALSE(subobject->child(0)->font().underline());

    const struct
    {
        const char* text;
        const char* table;
        int id;
    } picks[] = {{"Проект", "projects", 1}, {"Объект", "objects", 1}, {"Подобъект", "subobjects", 1},
                 {"Позиция 2", "positions", 2}};
    for (const auto& pick : picks) {
        ASSERT_TRUE(selectTreeComboItemByText(child<QComboBox>(widget, "PartSelector"), QString::fromUtf8(pick.text)));
        EXPECT_EQ(widget.partTable(), QString::fromUtf8(pick.table)) << pick.text;
        EXPECT_EQ(widget.partId(), pick.id) << pick.text;
    }
    // The tree has four levels, so 4 and -1 lie just outside them and must give an empty table
    // name.
    EXPECT_EQ(ReportPartTree::tableOfLevel(4), QString());
    EXPECT_EQ(ReportPartTree::tableOfLevel(-1), QString());
}

TEST_F(ReportWidgetsTest, WithoutCurrentPositionThePartIsNoPosition)
{
    ctx().PositionID = -1;
    ctx().PositionName.clear();
    ReportTreeFilterElementsWidget widget;
    widget.elementKind = 1;
    widget.loadElements();
    // The combo falls back to showing the project, yet the part remains a position with id -1. The
    // list therefore stays empty instead of filling with the whole project's elements.
    EXPECT_EQ(child<QComboBox>(widget, "PartSelector")->currentText(), QStringLiteral("Проект"));
    EXPECT_EQ(widget.tree()->partTable(), QStringLiteral("positions"));
    EXPECT_EQ(widget.tree()->partId, -1);
    EXPECT_EQ(widget.elementModel()->rowCount(), 0);
}

// The ids of the checked elements, every one of them a mark's (the widget's kind 1).
static QList<int> checkedIds(const ReportTreeFilterElementsWidget& widget)
{
    QList<int> ids;
    for (const ElementKey& element : widget.checkedElements()) {
        // EXPECT_EQ is needed here: the ASSERT macros return without a value, which does not
        // compile in a function returning a list.
        EXPECT_EQ(element.table, QStringLiteral("dm_elements"));
        ids << element.id;
    }
    return ids;
}

TEST_F(ReportWidgetsTest, ElementFilterListsChecksAndReturnsIdsInTheOrderShown)
{
    ReportTreeFilterElementsWidget widget;
    widget.elementKind = 1;
    widget.loadElements();
    QStandardItemModel* model = widget.elementModel();
    ASSERT_EQ(model->rowCount(), 3);
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({" ", "Имя", "Х", "Y", "Абс.Отм."}));
    EXPECT_EQ(checkedIds(widget), QList<int>());

    widget.invertChecks();  // nothing checked: everything is
    // Names are compared as plain text, so ДМ.10 comes before ДМ.2, and the ids follow the rows as
    // shown rather than their own numbers.
    model->sort(1, Qt::AscendingOrder);
    EXPECT_EQ(checkedIds(widget), QList<int>({13, 11, 12}));  // ДМ.1, ДМ.10, ДМ.2
    model->sort(1, Qt::DescendingOrder);
    EXPECT_EQ(checkedIds(widget), QList<int>({12, 11, 13}));
    // A partly checked row counts as not checked, and inverting leaves it alone. The other two
    // rows lose their checks, so no id is returned.
    model->item(0, 0)->setCheckState(Qt::PartiallyChecked);
    widget.invertChecks();
    EXPECT_EQ(checkedIds(widget), QList<int>());
    EXPECT_EQ(model->item(0, 0)->checkState(), Qt::PartiallyChecked);
    widget.checkAll();
    EXPECT_EQ(widget.checkedElements().size(), 3);
    widget.uncheckAll();
    EXPECT_EQ(checkedIds(widget), QList<int>());

    // Another part lists its elements afresh, nothing checked.
    widget.checkAll();
    // Picking the part in the combo is enough to reload the model, without a call to loadElements;
    // the object has four elements against the three listed before.
    ASSERT_TRUE(selectTreeComboItemByText(child<QComboBox>(widget, "PartSelector"), "Объект"));
    EXPECT_EQ(widget.elementModel()->rowCount(), 4);
    EXPECT_EQ(checkedIds(widget), QList<int>());
}

TEST_F(ReportWidgetsTest, CycleRangeRunsFromTheEarlierToTheLaterCycle)
{
    // Base and current are deliberately the wrong way round: the combos keep them as set, while
    // cycleRange still counts upwards from 1 to 3.
    ctx().BaseCycleID = 3;
    ctx().CurrentCycleID = 1;
    ReportCyclesSelectionWidget widget;
    ASSERT_EQ(child<QComboBox>(widget, "BaseCycleCombo")->count(), 3);
    EXPECT_EQ(child<QComboBox>(widget, "BaseCycleCombo")->currentText(), QStringLiteral("3 01.09.24 30.09.24 осень"));
    EXPECT_EQ(child<QComboBox>(widget, "CurrentCycleCombo")->currentText(), QStringLiteral("1 01.03.23 31.03.23 весна"));
    EXPECT_EQ(widget.cycleRange(), QList<int>({1, 2, 3}));
    // Index 1 is cycle 2 in both combos, and equal ends chosen by hand give a range of that one
    // cycle.
    child<QComboBox>(widget, "BaseCycleCombo")->setCurrentIndex(1);
    child<QComboBox>(widget, "CurrentCycleCombo")->setCurrentIndex(1);
    EXPECT_EQ(widget.cycleRange(), QList<int>({2}));
    EXPECT_EQ(widget.cycleTexts.value(2), QStringList({"2", "01.06.24", "30.06.24", "лето"}));

    // Cycles the project has not chosen start at the earliest (base) and the
    // latest (current), never at one cycle compared with itself.
    const struct
    {
        int base, current;
        QList<int> range;
    } starts[] = {{-1, -1, {1, 2, 3}}, {2, -1, {2, 3}}, {-1, 2, {1, 2}}, {99, 98, {1, 2, 3}}};
    // With {2, -1} base 2 is kept and current becomes the latest, 3, giving {2, 3}. The ids 99 and
    // 98 match no cycle and are treated like -1.
    for (const auto& start : starts) {
        ctx().BaseCycleID = start.base;
        ctx().CurrentCycleID = start.current;
        widget.reloadCycles();
        EXPECT_EQ(widget.cycleRange(), start.range) << start.base << " " << start.current;
    }
}

TEST_F(ReportWidgetsTest, CycleWidgetWithoutConnectionSaysSoAndStaysEmpty)
{
    // The connection is dropped and the transcript set up before the widget is built, because the
    // message already comes from its constructor.
    dropConnection();
    HostTranscript transcript;
    ReportCyclesSelectionWidget widget;
    EXPECT_EQ(withoutNoConnectionAdvice(transcript.text()), QStringLiteral("\nНе установлено соединение с базой данных\n"));
    EXPECT_EQ(child<QComboBox>(widget, "BaseCycleCombo")->count(), 0);
    EXPECT_EQ(widget.cycleRange(), QList<int>());
}

TEST_F(ReportWidgetsTest, FolderWidgetShowsTheRememberedFolderOnlyWhileItExists)
{
    ReportFolderSelectionWidget widget;
    EXPECT_FALSE(child<QCheckBox>(widget, "FileOverWrite")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(widget, "MergeFiles")->isChecked());
    EXPECT_FALSE(widget.overwriteFiles());
    EXPECT_TRUE(widget.mergeFiles());
    // click() toggles a box as a user's press would, so the getters are seen to follow the
    // controls away from their defaults.
    child<QCheckBox>(widget, "FileOverWrite")->click();
    child<QCheckBox>(widget, "MergeFiles")->click();
    EXPECT_TRUE(widget.overwriteFiles());
    EXPECT_FALSE(widget.mergeFiles());
    // The folder is chosen in the folder dialog, never typed.
    EXPECT_FALSE(child<QLineEdit>(widget, "ExportPath")->isEnabled());

    // This path is never created. The field and exportFolder() turn empty for it, but the
    // remembered path in ctx() is not overwritten.
    const QString gone = out("gone");
    ctx().CurrentExportPath = gone;
    widget.showRememberedFolder();
    EXPECT_EQ(child<QLineEdit>(widget, "ExportPath")->text(), QString());
    EXPECT_EQ(widget.exportFolder(), QString());
    EXPECT_EQ(ctx().CurrentExportPath, gone);

    // With nothing remembered, the current directory is shown and also stored in ctx(), unlike the
    // case of a folder that does not exist.
    ctx().CurrentExportPath.clear();
    widget.showRememberedFolder();
    EXPECT_EQ(child<QLineEdit>(widget, "ExportPath")->text(), QDir::currentPath());
    EXPECT_EQ(ctx().CurrentExportPath, QDir::currentPath());

    ASSERT_TRUE(QDir().mkpath(out("chosen")));
    // The answer has to be queued first, since the click asks for it at once.
    HostFileAnswers::instance().push(out("chosen"));
    child<QPushButton>(widget, "SelectBTN")->click();
    EXPECT_EQ(widget.exportFolder(), out("chosen"));
    EXPECT_EQ(ctx().CurrentExportPath, out("chosen"));
    EXPECT_EQ(HostFileAnswers::instance().requests().back().caption, QStringLiteral("Папка экспорта проекта"));

    // Neither a cancelled dialog nor an answer naming a folder that does not exist may replace the
    // earlier choice; the one check after both covers them.
    HostFileAnswers::instance().pushCancel();
    widget.chooseFolder();
    HostFileAnswers::instance().push(out("missing"));
    widget.chooseFolder();
    EXPECT_EQ(widget.exportFolder(), out("chosen"));

    // The folder is removed behind the widget's back, and exportFolder() must notice on its next
    // call, without a refresh.
    ASSERT_TRUE(QDir(out("chosen")).removeRecursively());
    EXPECT_EQ(widget.exportFolder(), QString());
}
