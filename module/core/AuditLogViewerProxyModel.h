#pragma once

#include <QSortFilterProxyModel>

// Sorts the audit log rows in natural order. The rows come filtered by the
// server (core/AuditLogPages.h): the proxy filters nothing itself.
class AuditLogViewerProxyModel : public QSortFilterProxyModel
{
public:
    explicit AuditLogViewerProxyModel(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
