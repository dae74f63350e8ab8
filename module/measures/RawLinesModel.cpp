/*
 * Serves a file's lines as table cells without storing the cells: setText counts the columns once,
 * and data cuts and splits the line anew for each cell asked for.
 */
#include "measures/RawLinesModel.h"

#include "measures/MeasureFileLines.h"

namespace {

QString shown(const QString& line)
{
    return line.size() > kMeasureLineLimit ? line.left(kMeasureLineLimit) : line;
}

} // namespace

void RawLinesModel::setText(MeasureFileText text, const QString& separator)
{
    beginResetModel();
    m_text = std::move(text);
    m_separator = separator;
    // Faults are keyed by line index and would land on the wrong lines of a new text, so
    // setLineFaults has to come after setText.
    m_faults.clear();
    m_columns = 0;
    // Two separators in a line make three columns; an empty separator makes one.
    for (int i = 0; i < m_text.lineCount(); ++i)
        m_columns = qMax(m_columns, separator.isEmpty() ? 1 : shown(m_text.line(i)).count(separator) + 1);
    endResetModel();
}

void RawLinesModel::setLineFaults(const QMap<int, QString>& faults)
{
    m_faults = faults;
    if (!m_text.isEmpty())
        emit dataChanged(index(0, 0), index(m_text.lineCount() - 1, qMax(0, m_columns - 1)), {Qt::ToolTipRole});
}

int RawLinesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_text.lineCount();
}

int RawLinesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant RawLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_text.lineCount())
        return QVariant();
    // Answered before splitting, so cells past a short line's last field show the reason too.
    if (role == Qt::ToolTipRole)
        return m_faults.value(index.row());
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const QStringList fields = splitMeasureLine(shown(m_text.line(index.row())), m_separator);
    if (index.column() >= fields.size())
        return QVariant();
    return fields[index.column()];
}
