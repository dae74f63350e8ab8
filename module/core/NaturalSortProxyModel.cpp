#include "core/NaturalSortProxyModel.h"

#include "core/NaturalOrder.h"

NaturalSortProxyModel::NaturalSortProxyModel(QObject* parent) : QSortFilterProxyModel(parent) {}

bool NaturalSortProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    return naturalLessThan(left.data(Qt::DisplayRole).toString(), right.data(Qt::DisplayRole).toString());
}
