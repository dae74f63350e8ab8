/*
 * Serves a text file's lines to Qt table views, splitting a line into cells only when a view asks
 * for one of them. setLines() comes first: it stores the lines and the separator, finds the widest
 * line and gives each column a blank header. After that data() and cellsOf() cut the stored text
 * with that separator, while setHeaderData() keeps a caption and a role for a column until the
 * next setLines() clears both.
 */
#include "exchange/ImportLinesModel.h"

#include <vector>

namespace {

// The cells splitImportLine gives the line.
int cellCount(const QString& line, const QString& separator)
{
    // An empty separator matches where the search starts and would never move the position on, so
    // the loop below could not end; the whole line is one cell instead.
    if (separator.isEmpty())
        return 1;
    int cells = 1;
    for (int at = 0; (at = line.indexOf(separator, at)) >= 0; at += separator.size())
        ++cells;
    return cells;
}

} // namespace

void ImportLinesModel::setLines(QVector<ImportLine> lines, const QString& separator)
{
    beginResetModel();
    m_lines = std::move(lines);
    m_separator = separator;
    int columns = 0;
    for (const ImportLine& line : m_lines)
        columns = std::max(columns, cellCount(line.text, m_separator));
    // The number of headers is also what columnCount() returns, so it has to change inside the
    // reset.
    m_headers = QVector<Header>(columns);
    endResetModel();
}

QStringList ImportLinesModel::cellsOf(int row) const
{
    return row >= 0 && row < m_lines.size() ? splitImportLine(m_lines[row].text, m_separator) : QStringList();
}

int ImportLinesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_lines.size();
}

int ImportLinesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant ImportLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    std::vector<QStringRef> cells;
    splitImportLine(m_lines[index.row()].text, m_separator, cells);
    return index.column() < int(cells.size()) ? QVariant(cells[std::size_t(index.column())].toString()) : QVariant();
}

QVariant ImportLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_headers.size()) {
        if (role == Qt::UserRole)
            return m_headers[section].role;
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && m_headers[section].caption.isValid())
            return m_headers[section].caption;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ImportLinesModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_headers.size())
        return false;
    if (role == Qt::UserRole)
        m_headers[section].role = value;
    else if (role == Qt::DisplayRole || role == Qt::EditRole)
        m_headers[section].caption = value;
    else
        return false;
    emit headerDataChanged(orientation, section, section);
    return true;
}
