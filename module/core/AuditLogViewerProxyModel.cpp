/*
 * Compares the display text of two cells with naturalLessThan, so numbers too are ordered as text.
 */
#include "core/AuditLogViewerProxyModel.h"

#include "core/NaturalOrder.h"

AuditLogViewerProxyModel::AuditLogViewerProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
}

bool AuditLogViewerProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    return naturalLessThan(left.data().toString(), right.data().toString());
}
