#pragma once

#include <QCollatorSortKey>
#include <QMetaObject>
#include <QSortFilterProxyModel>
#include <QVector>

#include <optional>
#include <vector>

// A sort proxy that filters nothing and orders rows by the display texts of
// the sort column in natural order ("9" before "10", core/NaturalOrder.h).
// Each top-level row's text is collated once, into a sort key kept until the
// source changes that row (or its rows, columns or layout): a sort of n rows
// then collates n texts, not one pair per comparison.
class NaturalSortProxyModel : public QSortFilterProxyModel
{
public:
    explicit NaturalSortProxyModel(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    const QCollatorSortKey& keyOf(const QModelIndex& index) const;
    void forgetKeys() const;
    void forgetKeys(const QModelIndex& topLeft, const QModelIndex& bottomRight) const;

    // The keys of the top-level rows' texts in m_keysColumn, by source row, made when first compared.
    mutable std::vector<std::optional<QCollatorSortKey>> m_keys;
    mutable int m_keysColumn = -1;
    QVector<QMetaObject::Connection> m_sourceWatch;
};
