/*
 * Keeps a row by testing it first and then searching its children recursively, stopping at the
 * first descendant that passes; a leaf without a match is dropped.
 */
#include "palettes/ProjectTreeProxyFilterModel.h"

bool ProjectTreeProxyFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent))
        return true;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    const int children = sourceModel()->rowCount(index);
    for (int row = 0; row < children; ++row) {
        if (filterAcceptsRow(row, index))
            return true;
    }
    return false;
}
