/*
 * Sorts rows by cached collation keys instead of collating two texts at each comparison. lessThan
 * takes the keys of top-level rows from keyOf, which makes a key on first need and keeps it by
 * source row, for one column at a time. Signals of the source drop keys: structural ones the whole
 * cache, dataChanged with valid indexes only the rows it names.
 */
#include "core/NaturalSortProxyModel.h"

#include "core/NaturalOrder.h"

#include <algorithm>

NaturalSortProxyModel::NaturalSortProxyModel(QObject* parent) : QSortFilterProxyModel(parent) {}

void NaturalSortProxyModel::setSourceModel(QAbstractItemModel* source)
{
    // Without this the former source would go on clearing keys that now belong to the new one.
    for (const QMetaObject::Connection& c : m_sourceWatch)
        disconnect(c);
    m_sourceWatch.clear();
    forgetKeys();
    // Watched before the base class connects its own slots, so that the keys of what changed are
    // dropped before the proxy sorts the changed rows again.
    if (source) {
        const auto forget = [this] { forgetKeys(); };
        m_sourceWatch = {
            connect(source, &QAbstractItemModel::modelAboutToBeReset, this, forget),
            connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, forget),
            connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, forget),
            connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, forget),
            connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, forget),
            connect(source, &QAbstractItemModel::columnsAboutToBeInserted, this, forget),
            connect(source, &QAbstractItemModel::columnsAboutToBeRemoved, this, forget),
            connect(source, &QAbstractItemModel::columnsAboutToBeMoved, this, forget),
            connect(source, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) { forgetKeys(topLeft, bottomRight); }),
        };
    }
    QSortFilterProxyModel::setSourceModel(source);
}

bool NaturalSortProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Rows of a tree's branches are compared as they come: only the top level's keys are kept.
    if (left.parent().isValid() || right.parent().isValid())
        return naturalLessThan(left.data(Qt::DisplayRole).toString(), right.data(Qt::DisplayRole).toString());
    // Both indexes must share a column, or the second keyOf call would clear the key the first one
    // returned by reference.
    return keyOf(left).compare(keyOf(right)) < 0;
}

const QCollatorSortKey& NaturalSortProxyModel::keyOf(const QModelIndex& index) const
{
    if (index.column() != m_keysColumn) {
        forgetKeys();
        m_keysColumn = index.column();
    }
    const std::size_t row = std::size_t(index.row());
    // Sizing for all the rows at once keeps a reference from an earlier keyOf call valid: the next
    // row needs no reallocation.
    if (row >= m_keys.size())
        m_keys.resize(std::max(row + 1, std::size_t(sourceModel()->rowCount())));
    std::optional<QCollatorSortKey>& key = m_keys[row];
    if (!key)
        key = naturalSortKey(index.data(Qt::DisplayRole).toString());
    return *key;
}

void NaturalSortProxyModel::forgetKeys() const
{
    m_keys.clear();
    m_keys.shrink_to_fit();
}

void NaturalSortProxyModel::forgetKeys(const QModelIndex& topLeft, const QModelIndex& bottomRight) const
{
    if (!topLeft.isValid() || !bottomRight.isValid()) {
        forgetKeys();
        return;
    }
    // The -1 of a cache not used yet is below any column, so this returns then too.
    if (topLeft.parent().isValid() || m_keysColumn < topLeft.column() || m_keysColumn > bottomRight.column())
        return;
    // Rows past the end of m_keys have no key to drop.
    for (int row = topLeft.row(); row <= bottomRight.row() && std::size_t(row) < m_keys.size(); ++row)
        m_keys[std::size_t(row)].reset();
}
