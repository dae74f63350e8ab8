/*
 * Implements two table models for an import: one splits the file's raw lines on demand, the other
 * shows a prepared set of preview rows. ImportPreviewRows is filled first and then handed whole to
 * ImportPreviewModel::setRows(). Each of its lines is one number whose sign tells data() where to
 * look: zero and above names a row whose texts a callback makes, below zero names texts packed
 * into one string and found through two tables of offsets. Headers are set apart from the rows and
 * fix how many columns a view sees.
 */
#include "exchange/ImportTableModels.h"

#include <QBrush>

#include <algorithm>
#include <vector>

namespace {

// The cells splitImportLine gives the line.
int cellCount(const QString& line, const QString& separator)
{
    if (separator.isEmpty())
        return 1;
    int cells = 1;
    // With the separator ";" the line "a;;b" has two matches and so three cells, the empty one
    // included.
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

void ImportPreviewRows::reserve(int lines, int keptCells)
{
    m_lines.reserve(lines);
    if (keptCells > 0) {
        // One entry more than the lines and cells, for the 0 each table starts with. Made rows use
        // neither table, so without kept cells nothing is reserved.
        m_rowStart.reserve(lines + 1);
        m_cellStart.reserve(keptCells + 1);
    }
}

void ImportPreviewRows::addRow(const QStringList& texts, const QHash<int, QColor>& colors)
{
    // The number of this row's first cell, counted over all kept rows. Colours are stored under
    // that running number, so a colour's column must lie within the texts, or it would land on a
    // later row's cell.
    const int first = m_cellStart.size() - 1;
    for (const QString& text : texts) {
        m_text += text;
        m_cellStart.append(m_text.size());
    }
    for (auto it = colors.constBegin(); it != colors.constEnd(); ++it)
        m_colors.insert(first + it.key(), it.value());
    // Taken before m_rowStart grows: the first kept line finds its size 1 and is stored as -1, the
    // second as -2, which data() turns back into 0 and 1.
    m_lines.append(-m_rowStart.size());
    m_rowStart.append(m_cellStart.size() - 1);
}

void ImportPreviewRows::addMadeRow(int at)
{
    m_lines.append(at);
}

void ImportPreviewRows::setMadeRows(QVector<ImportRow> rows, RowTexts texts)
{
    m_made = std::move(rows);
    m_madeTexts = std::move(texts);
}

void ImportPreviewModel::setHeaders(const QStringList& headers)
{
    const int before = m_headers.size();
    // A change of width is announced as columns removed or added at the right end, so the views
    // are not reset and the rows stay; with equal counts only the captions change.
    if (headers.size() < before) {
        beginRemoveColumns(QModelIndex(), headers.size(), before - 1);
        m_headers = headers;
        endRemoveColumns();
    } else if (headers.size() > before) {
        beginInsertColumns(QModelIndex(), before, headers.size() - 1);
        m_headers = headers;
        endInsertColumns();
    } else {
        m_headers = headers;
    }
    if (!m_headers.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, m_headers.size() - 1);
}

void ImportPreviewModel::setRows(ImportPreviewRows rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ImportPreviewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.rowCount();
}

int ImportPreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant ImportPreviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.rowCount())
        return QVariant();
    const int line = m_rows.m_lines[index.row()];
    if (line >= 0) {
        if ((role != Qt::DisplayRole && role != Qt::EditRole) || line >= m_rows.m_made.size() || !m_rows.m_madeTexts)
            return QVariant();
        const QString text = m_rows.m_madeTexts(m_rows.m_made[line]).value(index.column());
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    const int kept = -1 - line;
    const int cell = m_rows.m_rowStart[kept] + index.column();
    // The next row's first cell ends this row; without the test a row with fewer texts than
    // columns would go on with the next row's texts.
    if (cell >= m_rows.m_rowStart[kept + 1])
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // The texts "ab", "" and "cde" give the offsets 0, 2, 2, 5: the second cell has length 0
        // and shows nothing, the third is the 3 characters from 2.
        const int from = m_rows.m_cellStart[cell];
        const int length = m_rows.m_cellStart[cell + 1] - from;
        return length > 0 ? QVariant(m_rows.m_text.mid(from, length)) : QVariant();
    }
    if (role == Qt::ForegroundRole) {
        const auto color = m_rows.m_colors.constFind(cell);
        return color == m_rows.m_colors.constEnd() ? QVariant() : QVariant(QBrush(*color));
    }
    return QVariant();
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}
