#include "measures/RawLinesModel.h"

#include "measures/MeasureFileLines.h"

void RawLinesModel::setLines(const QStringList& lines, const QString& separator)
{
    beginResetModel();
    m_lines = lines;
    m_separator = separator;
    m_columns = 0;
    for (const QString& line : m_lines)
        m_columns = qMax(m_columns, separator.isEmpty() ? 1 : line.count(separator) + 1);
    endResetModel();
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
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole) || index.row() >= m_lines.size())
        return QVariant();
    const QStringList fields = splitMeasureLine(m_lines[index.row()], m_separator);
    if (index.column() >= fields.size())
        return QVariant();
    return fields[index.column()];
}
