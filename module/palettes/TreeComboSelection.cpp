/*
 * Finds an item by a depth-first search and makes it current in the combo. A combo takes a row
 * number under its root index, so the root is moved for a moment to the item's parent.
 */
#include "palettes/TreeComboSelection.h"

#include <QAbstractItemModel>
#include <QComboBox>

namespace {

QModelIndex findByText(const QAbstractItemModel* model, const QModelIndex& parent, const QString& text)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data(Qt::DisplayRole).toString() == text)
            return index;
        const QModelIndex below = findByText(model, index, text);
        if (below.isValid())
            return below;
    }
    return QModelIndex();
}

} // namespace

bool selectTreeComboItemByText(QComboBox* combo, const QString& text)
{
    QAbstractItemModel* model = combo->model();
    const QModelIndex found = model ? findByText(model, QModelIndex(), text) : QModelIndex();
    if (found.isValid()) {
        combo->setRootModelIndex(found.parent());
        combo->setCurrentIndex(found.row());
    }
    // Restored after the choice, so that the pop-up offers the whole tree again.
    combo->setRootModelIndex(QModelIndex());
    return found.isValid();
}
