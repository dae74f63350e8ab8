#pragma once

#include <QRegularExpression>
#include <QSortFilterProxyModel>

// Filters the audit log rows by table name (column 0) and operation (column 1)
// with unanchored, case-sensitive patterns and sorts them in natural order.
class AuditLogViewerProxyModel : public QSortFilterProxyModel
{
public:
    explicit AuditLogViewerProxyModel(QObject* parent = nullptr);

    void setTableFilter(const QString& pattern);
    void setOperationFilter(const QString& pattern);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QRegularExpression operationFilter;
    QRegularExpression tableFilter;
};
