#pragma once

#include <QSortFilterProxyModel>

// The sort proxy of every table that shows names: it filters nothing and orders
// rows by the display texts of the sort column in natural order ("9" before "10").
class ElementListProxyFilterModel : public QSortFilterProxyModel
{
public:
    explicit ElementListProxyFilterModel(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
