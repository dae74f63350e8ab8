#include "measures/RawLinesModel.h"

#include "measures/MeasureFileLines.h"

namespace {

QString shown(const QString& line)
{
    return line.size() > kMeasureLineLimit ? line.left(kMeasureLineLimit) : line;
}

} // namespace

void RawLinesModel::setLines(const QStringList& lines, const QString& separator)
{
    beginResetModel();
    m_lines = lines;
    m_separator = separator;
    m_faults.clear();
    m_columns = 0;
    for (const QString& line : m_lines)
        m_columns = qMax(m_columns, separator.isEmpty() ? 1 : shown(line).count(separator) + 1);
    endResetModel();
}

void RawLinesModel::setLineFaults(const QMap<int, QString>& faults)
{
    m_faults = faults;
    if (!m_lines.isEmpty())
        emit dataChanged(index(0, 0), index(m_lines.size() - 1, qMax(0, m_columns - 1)), {Qt::ToolTipRole});
}

int RawLinesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_lines.size();
}

int RawLinesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant RawLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return QVariant();
    if (role == Qt::ToolTipRole)
        return m_faults.value(index.row());
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const QStringList fields = splitMeasureLine(shown(m_lines[index.row()]), m_separator);
    if (index.column() >= fields.size())
        return QVariant();
    return fields[index.column()];
}
