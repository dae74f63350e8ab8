// Script and test actions on item views (lists, trees, tables), done as a
// user's mouse does them: through the view's selection, signals and delegate.

#include "hostdialogdriver.h"

#include "dialogactionsupport.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyle>
#include <QTableView>
#include <QTreeView>

namespace HostDialogActions {

namespace {

// Row numbers repeat under each parent in a tree, so the tree is asked with the parent as well.
// The answer covers this cell alone, not its ancestors, and a view of another class counts as
// hiding nothing.
bool isHidden(QAbstractItemView* view, const QModelIndex& index)
{
    if (auto* list = qobject_cast<QListView*>(view))
        return list->isRowHidden(index.row());
    if (auto* tree = qobject_cast<QTreeView*>(view))
        return tree->isRowHidden(index.row(), index.parent()) || tree->isColumnHidden(index.column());
    if (auto* table = qobject_cast<QTableView*>(view))
        return table->isRowHidden(index.row()) || table->isColumnHidden(index.column());
    return false;
}

// The first shown cell below parent, depth first, whose text matches.
QModelIndex findText(QAbstractItemView* view, const QModelIndex& parent, const QString& text,
                     Qt::CaseSensitivity cs)
{
    const QAbstractItemModel* model = view->model();
    // A row's own cells are compared before its children, and its children before the next row: a
    // match in row 0, column 1 wins over one below row 0, which wins over one in row 1.
    for (int row = 0; row < model->rowCount(parent); ++row) {
        for (int col = 0; col < model->columnCount(parent); ++col) {
            const QModelIndex index = model->index(row, col, parent);
            if (!isHidden(view, index) && index.data(Qt::DisplayRole).toString().compare(text, cs) == 0)
                return index;
        }
        // Children hang from column 0 by the usual model convention, so the search goes down
        // through that cell. A hidden row takes its whole branch out of the search, while a
        // collapsed branch is still searched.
        const QModelIndex first = model->index(row, 0, parent);
        if (model->hasChildren(first) && !isHidden(view, first)) {
            const QModelIndex below = findText(view, first, text, cs);
            if (below.isValid())
                return below;
        }
    }
    return QModelIndex();
}

// An item is given by its text or as "#row,column", counted from 0 below the view's root: "#2,1"
// is the third row, second column. The number form does not test for hidden cells, and a text that
// starts with '#' is not searched for as text.
QModelIndex itemIndex(QAbstractItemView* view, const QString& item, QString* error)
{
    const QString name = view->objectName();
    if (!view->model()) {
        failWith(error, QStringLiteral("%1 has no items").arg(name));
        return QModelIndex();
    }
    QModelIndex index;
    if (item.startsWith('#')) {
        const QStringList parts = item.mid(1).split(',');
        bool rowOk = false, colOk = true;
        const int row = parts[0].trimmed().toInt(&rowOk);
        // Without a column part colOk keeps its true and column 0 is used, so "#3" is the first
        // cell of the fourth row. "#2,x" fails on colOk and "#1,2,3" on the number of parts.
        const int col = parts.size() > 1 ? parts[1].trimmed().toInt(&colOk) : 0;
        if (rowOk && colOk && parts.size() <= 2)
            index = view->model()->index(row, col, view->rootIndex());
    } else {
        // The exact pass covers the whole model before case is ignored, so an "Open" further down
        // is preferred to an "OPEN" above it.
        index = findText(view, view->rootIndex(), item, Qt::CaseSensitive);
        if (!index.isValid())
            index = findText(view, view->rootIndex(), item, Qt::CaseInsensitive);
    }
    if (!index.isValid())
        failWith(error, QStringLiteral("%1 has no item %2").arg(name, item));
    return index;
}

// The item the user can reach: the view enabled, the item enabled.
QModelIndex reachableIndex(QWidget* dialog, const QString& name, const QString& item,
                           QAbstractItemView** view, QString* error)
{
    *view = qobject_cast<QAbstractItemView*>(find(dialog, name));
    // The caller's view pointer is written before the checks, so it is null after a failed lookup
    // and may be set even though the returned index is invalid. Callers go by the index.
    if (!*view) {
        failWith(error, find(dialog, name) ? QStringLiteral("%1 is not an item view").arg(name)
                                           : QStringLiteral("no widget named %1").arg(name));
        return QModelIndex();
    }
    if (!(*view)->isEnabled()) {
        failWith(error, QStringLiteral("%1 is disabled").arg(name));
        return QModelIndex();
    }
    const QModelIndex index = itemIndex(*view, item, error);
    // An invalid index already has its message from itemIndex, so it passes through to the return
    // without a second one.
    if (index.isValid() && !(index.flags() & Qt::ItemIsEnabled)) {
        failWith(error, QStringLiteral("the item %1 of %2 is disabled").arg(item, name));
        return QModelIndex();
    }
    return index;
}

// Makes the item current and selected as a mouse press on it does.
void pressOn(QAbstractItemView* view, const QModelIndex& index)
{
    view->scrollTo(index);
    // A view has no selection model until it has a model, hence the test.
    if (QItemSelectionModel* selection = view->selectionModel()) {
        // With NoSelection the current item still moves, but NoUpdate leaves the selection
        // untouched.
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::NoUpdate;
        if (view->selectionMode() != QAbstractItemView::NoSelection) {
            // The selection model is driven directly, past the view's own mouse handling, so the
            // widening to whole rows or columns has to be added here. ClearAndSelect drops what
            // was selected before, in multi-selection views too.
            flags = QItemSelectionModel::ClearAndSelect;
            if (view->selectionBehavior() == QAbstractItemView::SelectRows)
                flags |= QItemSelectionModel::Rows;
            else if (view->selectionBehavior() == QAbstractItemView::SelectColumns)
                flags |= QItemSelectionModel::Columns;
        }
        selection->setCurrentIndex(index, flags);
    }
}

// The style decides this. clickOn and doubleClick both ask, so that a double click activates the
// item once: in the click when this is true, after it when false.
bool activatesOnSingleClick(QAbstractItemView* view)
{
    return view->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, view) != 0;
}

// A click: press, then the view's signals. Handlers may change the model, so
// the index is followed as a persistent one.
void clickOn(QAbstractItemView* view, const QModelIndex& index)
{
    // Validity is tested again before each signal, because a handler of the selection change or of
    // the previous signal may have removed the row.
    const QPersistentModelIndex item(index);
    pressOn(view, item);
    if (item.isValid())
        emit view->pressed(item);
    if (item.isValid())
        emit view->clicked(item);
    if (item.isValid() && activatesOnSingleClick(view))
        emit view->activated(item);
}

} // namespace

// Every item is resolved before the selection is touched, so one unknown or disabled item leaves
// the view as it was. The selection changes without pressed or clicked being emitted.
bool selectItems(QWidget* dialog, const QString& name, const QStringList& items, QString* error)
{
    QAbstractItemView* view = nullptr;
    // Kept as persistent indexes because handlers run by the first selection change may insert or
    // remove rows.
    QList<QPersistentModelIndex> indexes;
    for (const QString& item : items) {
        const QModelIndex index = reachableIndex(dialog, name, item.trimmed(), &view, error);
        if (!index.isValid())
            return false;
        indexes << index;
    }
    // With an empty list the loop never set view, so this return must come before the first use of
    // it.
    if (indexes.isEmpty())
        return failWith(error, QStringLiteral("no item to select in %1").arg(name));
    if (view->selectionMode() != QAbstractItemView::ExtendedSelection
        && view->selectionMode() != QAbstractItemView::MultiSelection && indexes.size() > 1)
        return failWith(error, QStringLiteral("%1 selects one item at a time").arg(name));
    // The first as a click makes it current; the others join as Ctrl+clicks.
    pressOn(view, indexes.first());
    QItemSelectionModel* selection = view->selectionModel();
    // Select without Clear adds to what pressOn selected, and the current item stays on the first
    // one.
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Select;
    if (view->selectionBehavior() == QAbstractItemView::SelectRows)
        flags |= QItemSelectionModel::Rows;
    else if (view->selectionBehavior() == QAbstractItemView::SelectColumns)
        flags |= QItemSelectionModel::Columns;
    for (int i = 1; i < indexes.size() && selection; ++i) {
        if (indexes[i].isValid())
            selection->select(indexes[i], flags);
    }
    return true;
}

// The caller already holds the view here, so the enabled checks that reachableIndex makes after a
// lookup by name are made in place.
bool clickItem(QAbstractItemView* view, const QString& item, QString* error)
{
    if (!view->isEnabled())
        return failWith(error, QStringLiteral("%1 is disabled").arg(view->objectName()));
    const QModelIndex index = itemIndex(view, item, error);
    if (!index.isValid())
        return false;
    if (!(index.flags() & Qt::ItemIsEnabled))
        return failWith(error, QStringLiteral("the item %1 of %2 is disabled").arg(item, view->objectName()));
    clickOn(view, index);
    return true;
}

// The signals come in the order pressed, clicked, doubleClicked, and then either an editor opens
// or the item is activated.
bool doubleClick(QWidget* dialog, const QString& name, const QString& item, QString* error)
{
    QAbstractItemView* view = nullptr;
    const QModelIndex index = reachableIndex(dialog, name, item, &view, error);
    if (!index.isValid())
        return false;
    const QPersistentModelIndex target(index);
    clickOn(view, target);
    // A row removed by a handler ends the sequence early but counts as success, since the click
    // did reach the item.
    if (!target.isValid())
        return true;
    emit view->doubleClicked(target);
    if (!target.isValid())
        return true;
    // Editing takes the place of activation when the view edits on a double click and the item's
    // flags allow it.
    const bool editable = (view->editTriggers() & QAbstractItemView::DoubleClicked)
        && (target.flags() & Qt::ItemIsEditable);
    if (editable)
        view->edit(target);
    else if (!activatesOnSingleClick(view))
        emit view->activated(target);
    return true;
}

// The tick is written straight to the model, so the current item and the selection stay as they
// are and no click signal is sent.
bool checkItem(QWidget* dialog, const QString& name, const QString& item, bool checked, QString* error)
{
    QAbstractItemView* view = nullptr;
    const QModelIndex index = reachableIndex(dialog, name, item, &view, error);
    if (!index.isValid())
        return false;
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        return failWith(error, QStringLiteral("the item %1 of %2 is not checkable").arg(item, name));
    const int wanted = checked ? Qt::Checked : Qt::Unchecked;
    // An item already in the wanted state is left alone, so no change is reported for it. A partly
    // checked item (1) differs from both Unchecked (0) and Checked (2) and is written either way.
    if (index.data(Qt::CheckStateRole).toInt() == wanted)
        return true;
    if (!view->model()->setData(index, wanted, Qt::CheckStateRole))
        return failWith(error, QStringLiteral("the item %1 of %2 refused the tick").arg(item, name));
    return true;
}

bool editCell(QWidget* dialog, const QString& name, const QString& item, const QString& text, QString* error)
{
    QAbstractItemView* view = nullptr;
    const QModelIndex index = reachableIndex(dialog, name, item, &view, error);
    if (!index.isValid())
        return false;
    // edit() called from code opens an editor whatever the view's triggers are, so a view that
    // gives the user no way to edit has to be refused here.
    if (view->editTriggers() == QAbstractItemView::NoEditTriggers || !(index.flags() & Qt::ItemIsEditable))
        return failWith(error, QStringLiteral("the cell %1 of %2 is not editable").arg(item, name));
    const QPersistentModelIndex cell(index);
    pressOn(view, cell);
    view->edit(cell);
    // indexWidget also returns an open editor. The QPointer turns null if the editor is deleted
    // while its text is being set.
    QPointer<QWidget> editor = cell.isValid() ? view->indexWidget(cell) : nullptr;
    if (!editor)
        return failWith(error, QStringLiteral("no editor opens on the cell %1 of %2").arg(item, name));
    QAbstractItemDelegate* delegate = view->itemDelegate(cell);
    // On failure nothing is committed, but the editor is still closed below so that it does not
    // stay open over the cell.
    const bool ok = setWidgetText(editor, text, error);
    // The editor may have committed and closed itself on editingFinished;
    // the view then ignores these for an editor it no longer knows.
    if (ok && editor)
        emit delegate->commitData(editor);
    if (editor)
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return ok;
}

} // namespace HostDialogActions
