#include "core/AuditLogViewerProxyModel.h"

#include "core/NaturalOrder.h"

namespace {

bool passes(const QRegularExpression& filter, const QString& text)
{
    return filter.pattern().isEmpty() || filter.match(text).hasMatch();
}

} // namespace

AuditLogViewerProxyModel::AuditLogViewerProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
}

void AuditLogViewerProxyModel::setTableFilter(const QString& pattern)
{
    tableFilter.setPattern(pattern);
    invalidateFilter();
}

void AuditLogViewerProxyModel::setOperationFilter(const QString& pattern)
{
    operationFilter.setPattern(pattern);
    invalidateFilter();
}

bool AuditLogViewerProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QAbstractItemModel* source = sourceModel();
    if (!source)
        return false;
    const QString table = source->index(sourceRow, 0, sourceParent).data().toString();
    const QString operation = source->index(sourceRow, 1, sourceParent).data().toString();
    return passes(tableFilter, table) && passes(operationFilter, operation);
}

bool AuditLogViewerProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    return naturalLessThan(left.data().toString(), right.data().toString());
}
