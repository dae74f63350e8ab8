/*
 * Serves deformation marks to a table view without storing cell texts. setMarks replaces the marks
 * and their flags in one reset, after which data makes each text from the mark of its row. What a
 * column means depends on m_kind, so text, data, flags and setData each test it. A click on a box
 * comes back through setData, which stores the flag and then announces it.
 */
#include "maps/deformation/MarkTableModel.h"

#include "core/MeasuredValues.h"

#include <QBrush>
#include <QColor>

#include <cmath>

namespace {

// An elevation as measured, with at least `decimals` places.
QString elevationOrDashes(double v, int decimals)
{
    return std::isinf(v) ? QStringLiteral("--") : decimal::entered(v, decimals);
}

// The mark's settlement in millimetres, exact, with at least four places.
QString settlementOrDashes(const DMSample& mark)
{
    const QString text = measured::settlementMillimetres(mark.meas_base, mark.meas_current, 4);
    return text.isEmpty() ? QStringLiteral("--") : text;
}

} // namespace

MarkTableModel::MarkTableModel(Kind kind, QObject* parent) : QAbstractTableModel(parent), m_kind(kind) {}

void MarkTableModel::setMarks(const QStringList& headers, QVector<DMSample> marks, QVector<bool> used,
                              QVector<bool> degenerate)
{
    beginResetModel();
    m_headers = headers;
    m_marks = std::move(marks);
    m_used = std::move(used);
    m_degenerate = std::move(degenerate);
    // data reads the flags by row without a bounds check, so both lists are brought to the length
    // of the marks: three marks passed without flags get three false values.
    m_used.resize(m_marks.size());
    m_degenerate.resize(m_marks.size());
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int MarkTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : m_marks.size();
}

int MarkTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QString MarkTableModel::text(const DMSample& mark, int column) const
{
    if (column == 0)
        return mark.name;
    if (column == 1 || column == 2)
        return QString::number(column == 1 ? mark.x : mark.y, 'f', 2);
    // Here columns 3 and 4 are the two elevations and column 5 the settlement; in the points table
    // column 3 is the base elevation, with at least two places, and column 4 the settlement.
    if (m_kind == Measurements) {
        if (column == 5)
            return settlementOrDashes(mark);
        return column <= 4 ? elevationOrDashes(column == 3 ? mark.meas_base : mark.meas_current, 4) : QString();
    }
    if (column == 3)
        return elevationOrDashes(mark.meas_base, 2);
    return column == 4 ? settlementOrDashes(mark) : QString();
}

QVariant MarkTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_marks.size())
        return QVariant();
    const DMSample& mark = m_marks[index.row()];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The box column has no text, just the state given under Qt::CheckStateRole.
        if (m_kind == Points && column == UseColumn)
            return QVariant();
        return text(mark, column);
    case Qt::UserRole:
        if (m_kind != Points || column >= UseColumn)
            return QVariant();
        if (column == 0)
            return QVariant::fromValue(mark);
        {
            // Columns 1 to 4 map to entries 0 to 3, so column 3 gives meas_base. Column 0 and the
            // box column have already returned above.
            const double numbers[] = {mark.x, mark.y, mark.meas_base, mark.value};
            return numbers[column - 1];
        }
    case Qt::CheckStateRole:
        if (m_kind == Points && column == UseColumn)
            return m_used[index.row()] ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::TextAlignmentRole:
        if (m_kind == Points && column == UseColumn)
            return int(Qt::AlignCenter);
        return QVariant();
    case Qt::ForegroundRole:
        if (m_kind == Points && m_degenerate[index.row()])
            return QBrush(QColor(255, 0, 0));
        return QVariant();
    default: return QVariant();
    }
}

bool MarkTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (m_kind != Points || !index.isValid() || index.column() != UseColumn || role != Qt::CheckStateRole)
        return false;
    const bool used = value.toInt() == Qt::Checked;
    // Setting the same state counts as success but sends no signal, so listeners are not run for
    // nothing.
    if (m_used[index.row()] == used)
        return true;
    // The flag is stored before the signals go out, so a slot that calls isUsed gets the new
    // state.
    m_used[index.row()] = used;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit useChanged(index.row());
    return true;
}

Qt::ItemFlags MarkTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return m_kind == Points && index.column() == UseColumn ? flags | Qt::ItemIsUserCheckable : flags;
}

QVariant MarkTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers, other roles and columns beyond the titles are left to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_headers.size())
        return m_headers[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}
