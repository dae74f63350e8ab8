/*
 * Serves the count columns of the project tree without storing an item for each cell. setCounts
 * stores the table and resets the model; index and columnCount then make the missing cells
 * addressable, and data and flags answer for them through countAt. A made-up index carries its
 * parent's item as internal pointer, just as QStandardItemModel's own indexes do, so nameItem can
 * treat both alike.
 */
#include "palettes/ProjectTreeModel.h"

#include "palettes/CountItem.h"
#include "projects/ItemData.h"

#include <QSignalBlocker>

namespace {

constexpr int kPositionLevel = 3;

} // namespace

void ProjectTreeModel::setCounts(const QStringList& titles, QHash<int, QVector<int>> counts)
{
    // The views hear of the reset before the signals are blocked, and of its end after the inner
    // scope has unblocked them. The column changes between stay silent.
    beginResetModel();
    {
        // The reset tells the views of the new columns and titles.
        const QSignalBlocker quiet(this);
        m_shown = !titles.isEmpty();
        m_counts = m_shown ? std::move(counts) : QHash<int, QVector<int>>();
        setColumnCount(m_shown ? titles.size() : qMin(1, QStandardItemModel::columnCount()));
        // takeHorizontalHeaderItem gives up ownership, so the old title must be deleted here;
        // deleting null is harmless when there was none.
        if (!m_shown)
            delete takeHorizontalHeaderItem(0);
        for (int c = 0; c < titles.size(); ++c) {
            auto* title = new QStandardItem(titles[c]);
            title->setTextAlignment(Qt::AlignCenter);
            setHorizontalHeaderItem(c, title);
        }
    }
    endResetModel();
}

QModelIndex ProjectTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const QModelIndex stored = QStandardItemModel::index(row, column, parent);
    if (stored.isValid() || !m_shown || column <= 0 || column >= columnCount(parent))
        return stored;
    // A count cell below the root: its parent's item holds only the names.
    QStandardItem* owner = itemFromIndex(parent);
    // A null owner means an invalid parent; the root's own columns are real ones, set by
    // setColumnCount.
    if (!owner || row < 0 || row >= owner->rowCount())
        return {};
    return createIndex(row, column, owner);
}

int ProjectTreeModel::columnCount(const QModelIndex& parent) const
{
    const int stored = QStandardItemModel::columnCount(parent);
    if (!m_shown || !parent.isValid() || parent.column() != 0)
        return stored;
    // Children of a name cell get as many columns as the root has, though their parent item stores
    // one.
    return qMax(stored, QStandardItemModel::columnCount());
}

QStandardItem* ProjectTreeModel::nameItem(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    const auto* owner = static_cast<const QStandardItem*>(index.internalPointer());
    return owner ? owner->child(index.row(), 0) : nullptr;
}

const int* ProjectTreeModel::countAt(const QModelIndex& index) const
{
    if (!m_shown || index.column() <= 0)
        return nullptr;
    const QStandardItem* name = nameItem(index);
    if (!name)
        return nullptr;
    const ItemData node = itemDataFrom(name->data(kItemDataRole));
    if (node.level != kPositionLevel)
        return nullptr;
    const auto counts = m_counts.constFind(node.id);
    if (counts == m_counts.constEnd() || index.column() > counts->size())
        return nullptr;
    // Column 0 is the name, so column 3 shows counts[2]. The pointer leads into m_counts and must
    // not be kept across setCounts.
    return &(*counts)[index.column() - 1];
}

QVariant ProjectTreeModel::data(const QModelIndex& index, int role) const
{
    if (const int* count = countAt(index)) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return countText(*count);
        case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
        default: return {};
        }
    }
    return QStandardItemModel::data(index, role);
}

Qt::ItemFlags ProjectTreeModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags stored = QStandardItemModel::flags(index);
    // Without an item the base model gives its default flags, which include editable and
    // selectable, so both are taken away.
    if (countAt(index))
        return stored & ~(Qt::ItemIsEditable | Qt::ItemIsSelectable);
    if (index.column() == 0) {
        const QStandardItem* name = nameItem(index);
        if (name && itemDataFrom(name->data(kItemDataRole)).level == kPositionLevel)
            return stored | Qt::ItemNeverHasChildren;
    }
    return stored;
}
