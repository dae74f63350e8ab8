#pragma once

#include <QSortFilterProxyModel>

// A sort proxy that filters nothing and orders rows by the display texts of
// the sort column in natural order ("9" before "10", core/NaturalOrder.h).
class NaturalSortProxyModel : public QSortFilterProxyModel
{
public:
    explicit NaturalSortProxyModel(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
