/*
 * Compares two cells by their display texts through naturalLessThan, so digits within names count
 * as numbers, not characters.
 */
#include "elements/ElementListProxyFilterModel.h"

#include "core/NaturalOrder.h"

ElementListProxyFilterModel::ElementListProxyFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {}

bool ElementListProxyFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    return naturalLessThan(left.data(Qt::DisplayRole).toString(), right.data(Qt::DisplayRole).toString());
}
