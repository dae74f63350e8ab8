#pragma once

#include <QSortFilterProxyModel>

// The filter of the project tree: a row passes when its name matches the
// pattern or when any of its descendants passes, so every match keeps its
// ancestors in view.
class ProjectTreeProxyFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};
