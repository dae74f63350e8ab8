#pragma once

#include <QHash>
#include <QStandardItemModel>
#include <QStringList>
#include <QVector>

// The project explorer's tree: an item a node (projects, objects, subobjects,
// positions) holding its name and, while the counts are shown, the count
// columns of every position given from the table of counts by position id
// rather than by an item a cell (a tree of many positions would hold ten
// items a position): "-" for 0, else the number, centred, neither editable
// nor selectable. A position the table does not hold has empty cells, as have
// the rows above positions. Positions never have children, so that a view
// expanding the whole tree need not look below them.
class ProjectTreeModel : public QStandardItemModel
{
    Q_OBJECT
public:
    using QStandardItemModel::QStandardItemModel;

    // Shows the columns titled (the name's first) with the counts by position
    // id, or with no titles the names alone; the views start again from the
    // root (the items stay as they are).
    void setCounts(const QStringList& titles, QHash<int, QVector<int>> counts);
    bool countsShown() const { return m_shown; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // The item holding the name of the index's row, or null.
    QStandardItem* nameItem(const QModelIndex& index) const;
    // The count an index of a count column shows, or null when it shows none.
    const int* countAt(const QModelIndex& index) const;

    bool m_shown = false;
    QHash<int, QVector<int>> m_counts;
};
