/*
 * Keeps a table as a grid of cells in one vector, row after row, with a list of column widths, a
 * list of row heights and a list of merged ranges. setSize alone changes the shape here, and keeps
 * these lists in step with the row and column counts. Cell setters check the index first and
 * report a bad one, while getters answer it with a neutral value. Position, normal and direction
 * place the grid in space; corners and extents are worked out from them and from the sums of
 * widths and heights at each call.
 */
#include "NcDbTable.h"

#include <QCryptographicHash>
#include <QDataStream>

#include <algorithm>
#include <cmath>

NCRX_DEFINE_MEMBERS(NcDbTable, NcDbEntity)

Nc::ErrorStatus NcDbTable::setNormal(const NcGeVector3d& normal)
{
    if (normal.isZeroLength())
        return Nc::eInvalidInput;
    // Kept at unit length, like the direction, because corners and extents multiply these vectors
    // by plain distances.
    m_normal = normal.normal();
    return Nc::eOk;
}

Nc::ErrorStatus NcDbTable::setDirection(const NcGeVector3d& direction)
{
    if (direction.isZeroLength())
        return Nc::eInvalidInput;
    m_direction = direction.normal();
    return Nc::eOk;
}

// Cells inside both the old and the new shape keep their contents; added ones start as a default
// Cell. A table cannot be brought back to no rows or columns this way.
Nc::ErrorStatus NcDbTable::setSize(int rows, int columns)
{
    if (rows < 1 || columns < 1)
        return Nc::eInvalidInput;
    std::vector<Cell> cells(std::size_t(rows * columns));
    // Copied by row and column, since a cell's index depends on the number of columns: cell (1, 0)
    // moves from index 3 to 4 when three columns become four. The old counts must stand until this
    // is done.
    for (int r = 0; r < std::min(rows, m_rows); ++r)
        for (int c = 0; c < std::min(columns, m_columns); ++c)
            cells[std::size_t(r * columns + c)] = cell(r, c);
    m_cells = std::move(cells);
    // Remaining columns keep their own widths, and added ones take the width last set for the
    // whole table; rows go the same way.
    m_widths.resize(std::size_t(columns), m_columnWidth);
    m_heights.resize(std::size_t(rows), m_rowHeight);
    m_rows = rows;
    m_columns = columns;
    // A merged range that no longer fits is dropped whole, not cut down, so the ranges left always
    // lie inside the grid.
    m_merged.erase(std::remove_if(m_merged.begin(), m_merged.end(),
                                  [&](const Range& m) { return m.maxRow >= rows || m.maxColumn >= columns; }),
                   m_merged.end());
    return Nc::eOk;
}

Nc::ErrorStatus NcDbTable::setColumnWidth(double width)
{
    // Written as a negation so that a NaN is refused too.
    if (!(width > 0))
        return Nc::eInvalidInput;
    std::fill(m_widths.begin(), m_widths.end(), width);
    // Remembered for columns that setSize adds later; the setter for a single column leaves it
    // alone.
    m_columnWidth = width;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbTable::setColumnWidth(int column, double width)
{
    if (column < 0 || column >= m_columns)
        return Nc::eInvalidIndex;
    if (!(width > 0))
        return Nc::eInvalidInput;
    m_widths[std::size_t(column)] = width;
    return Nc::eOk;
}

double NcDbTable::columnWidth(int column) const
{
    return column >= 0 && column < m_columns ? m_widths[std::size_t(column)] : 0.0;
}

Nc::ErrorStatus NcDbTable::setRowHeight(double height)
{
    if (!(height > 0))
        return Nc::eInvalidInput;
    std::fill(m_heights.begin(), m_heights.end(), height);
    m_rowHeight = height;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbTable::setRowHeight(int row, double height)
{
    if (row < 0 || row >= m_rows)
        return Nc::eInvalidIndex;
    if (!(height > 0))
        return Nc::eInvalidInput;
    m_heights[std::size_t(row)] = height;
    return Nc::eOk;
}

double NcDbTable::rowHeight(int row) const { return row >= 0 && row < m_rows ? m_heights[std::size_t(row)] : 0.0; }

double NcDbTable::width() const
{
    double w = 0;
    for (double x : m_widths)
        w += x;
    return w;
}

double NcDbTable::height() const
{
    double h = 0;
    for (double x : m_heights)
        h += x;
    return h;
}

// The type follows from the place alone: row 0 is the title, row 1 the header, all later ones
// data.
NcDbTable::RowType NcDbTable::rowType(int row) const
{
    if (row < 0 || row >= m_rows)
        return kUnknownRow;
    return row == 0 ? kTitleRow : row == 1 ? kHeaderRow : kDataRow;
}

// rowTypes is a mask tested against each row's type, so one call can reach several kinds of row. A
// mask that matches no row changes nothing and still succeeds.
Nc::ErrorStatus NcDbTable::setAlignment(CellAlignment alignment, int rowTypes)
{
    if (alignment < kTopLeft || alignment > kBottomRight)
        return Nc::eInvalidInput;
    for (int r = 0; r < m_rows; ++r)
        if (rowType(r) & rowTypes)
            for (int c = 0; c < m_columns; ++c)
                mutableCell(r, c).alignment = alignment;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbTable::setAlignment(int row, int column, CellAlignment alignment)
{
    if (!validCell(row, column))
        return Nc::eInvalidIndex;
    if (alignment < kTopLeft || alignment > kBottomRight)
        return Nc::eInvalidInput;
    mutableCell(row, column).alignment = alignment;
    return Nc::eOk;
}

NcDbTable::CellAlignment NcDbTable::alignment(int row, int column) const
{
    return validCell(row, column) ? cell(row, column).alignment : kTopLeft;
}

Nc::ErrorStatus NcDbTable::setTextHeight(double height, int rowTypes)
{
    if (!(height > 0))
        return Nc::eInvalidInput;
    for (int r = 0; r < m_rows; ++r)
        if (rowType(r) & rowTypes)
            for (int c = 0; c < m_columns; ++c)
                mutableCell(r, c).textHeight = height;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbTable::setTextHeight(int row, int column, double height)
{
    if (!validCell(row, column))
        return Nc::eInvalidIndex;
    if (!(height > 0))
        return Nc::eInvalidInput;
    mutableCell(row, column).textHeight = height;
    return Nc::eOk;
}

double NcDbTable::textHeight(int row, int column) const { return validCell(row, column) ? cell(row, column).textHeight : 0.0; }

Nc::ErrorStatus NcDbTable::setTextString(int row, int column, const wchar_t* text)
{
    if (!validCell(row, column))
        return Nc::eInvalidIndex;
    // A null text empties the cell.
    mutableCell(row, column).text = text ? text : L"";
    return Nc::eOk;
}

std::wstring NcDbTable::textString(int row, int column) const { return validCell(row, column) ? cell(row, column).text : std::wstring(); }

Nc::ErrorStatus NcDbTable::setBackgroundColor(int row, int column, const NcCmColor& color)
{
    if (!validCell(row, column))
        return Nc::eInvalidIndex;
    mutableCell(row, column).background = color;
    // Giving a colour also turns the background on.
    mutableCell(row, column).backgroundNone = false;
    return Nc::eOk;
}

NcCmColor NcDbTable::backgroundColor(int row, int column) const
{
    return validCell(row, column) ? cell(row, column).background : NcCmColor();
}

bool NcDbTable::isBackgroundColorNone(int row, int column) const
{
    return !validCell(row, column) || cell(row, column).backgroundNone;
}

Nc::ErrorStatus NcDbTable::setBackgroundColorNone(int row, int column, bool none)
{
    if (!validCell(row, column))
        return Nc::eInvalidIndex;
    // The stored colour stays, so switching the background back on brings it back.
    mutableCell(row, column).backgroundNone = none;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbTable::mergeCells(int minRow, int maxRow, int minColumn, int maxColumn)
{
    if (!validCell(minRow, minColumn) || !validCell(maxRow, maxColumn) || minRow > maxRow || minColumn > maxColumn)
        return Nc::eInvalidIndex;
    // Two ranges are apart only if one ends before the other starts, by rows or by columns. With
    // rows 0 to 1 held, rows 1 to 2 of the same columns share row 1 and are refused, as is the
    // same range given twice.
    for (const Range& m : m_merged)
        if (!(maxRow < m.minRow || minRow > m.maxRow || maxColumn < m.minColumn || minColumn > m.maxColumn))
            return Nc::eInvalidInput;
    m_merged.push_back({minRow, maxRow, minColumn, maxColumn});
    return Nc::eOk;
}

// At most one range can match, because mergeCells refuses overlaps. Each output may be null, and
// all are left untouched when the cell is not merged.
bool NcDbTable::isMergedCell(int row, int column, int* minRow, int* maxRow, int* minColumn, int* maxColumn) const
{
    for (const Range& m : m_merged)
        if (row >= m.minRow && row <= m.maxRow && column >= m.minColumn && column <= m.maxColumn) {
            if (minRow) *minRow = m.minRow;
            if (maxRow) *maxRow = m.maxRow;
            if (minColumn) *minColumn = m.minColumn;
            if (maxColumn) *maxColumn = m.maxColumn;
            return true;
        }
    return false;
}

// Does nothing and reports success: sizes and corners are computed from the fields when asked for.
Nc::ErrorStatus NcDbTable::recomputeTableBlock(bool) { return Nc::eOk; }

// Expects a cell inside the table, as the sums index the lists directly. Any cell of a merged
// range gives the corners of the whole range.
void NcDbTable::cellCorners(int row, int column, NcGePoint3d corners[4]) const
{
    int r0 = row, r1 = row, c0 = column, c1 = column;
    // The result is not needed: for an unmerged cell the four bounds keep the cell's own row and
    // column set above.
    isMergedCell(row, column, &r0, &r1, &c0, &c1);
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    for (int c = 0; c < c0; ++c)
        x0 += m_widths[std::size_t(c)];
    x1 = x0;
    for (int c = c0; c <= c1; ++c)
        x1 += m_widths[std::size_t(c)];
    for (int r = 0; r < r0; ++r)
        y0 += m_heights[std::size_t(r)];
    y1 = y0;
    for (int r = r0; r <= r1; ++r)
        y1 += m_heights[std::size_t(r)];
    // Rows run against normal × direction: with normal (0, 0, 1) and direction (1, 0, 0) the
    // product is (0, 1, 0), so down is (0, -1, 0). The corners then go top left, top right, bottom
    // right, bottom left.
    const NcGeVector3d down = m_normal.crossProduct(m_direction).normal() * -1.0;
    corners[0] = m_position + m_direction * x0 + down * y0;
    corners[1] = m_position + m_direction * x1 + down * y0;
    corners[2] = m_position + m_direction * x1 + down * y1;
    corners[3] = m_position + m_direction * x0 + down * y1;
}

std::wstring NcDbTable::displayText(const std::wstring& text)
{
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Codes are two percent signs and a letter of either case, for degree, diameter and
        // plus-minus. Anything else is copied one character at a time, so in "45%%%d" the first
        // percent sign stays and the rest becomes the degree sign.
        if (text[i] == L'%' && i + 2 < text.size() && text[i + 1] == L'%') {
            const wchar_t k = text[i + 2];
            const wchar_t sign = (k == L'd' || k == L'D') ? L'\u00B0' : (k == L'c' || k == L'C') ? L'\u2300'
                               : (k == L'p' || k == L'P') ? L'\u00B1' : 0;
            if (sign) {
                out += sign;
                // The loop's own step passes the third character of the code.
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

Nc::ErrorStatus NcDbTable::transformBy(const NcGeMatrix3d& xform)
{
    NcGeVector3d d = xform * m_direction;
    NcGeVector3d n = xform * m_normal;
    // Checked before any field changes, so a refused matrix leaves the table as it was.
    if (d.isZeroLength() || n.isZeroLength())
        return Nc::eInvalidInput;
    // The stretch along the direction is the one factor for widths, heights and text alike; it
    // must be read before the vector is normalised.
    const double scale = d.length();
    m_position = xform * m_position;
    m_direction = d.normal();
    m_normal = n.normal();
    // A pure move or turn leaves the sizes bit for bit the same, free of rounding drift.
    if (std::abs(scale - 1) > 1e-12) {
        for (double& w : m_widths)
            w *= scale;
        for (double& h : m_heights)
            h *= scale;
        for (Cell& c : m_cells)
            c.textHeight *= scale;
    }
    return Nc::eOk;
}

Nc::ErrorStatus NcDbTable::getGeomExtents(NcDbExtents& extents) const
{
    if (m_rows == 0 || m_columns == 0)
        return Nc::eInvalidInput;
    const NcGeVector3d down = m_normal.crossProduct(m_direction).normal() * -height();
    const NcGeVector3d across = m_direction * width();
    // Built apart, so the caller's earlier extents are replaced, not added to.
    NcDbExtents e;
    e.addPoint(m_position);
    e.addPoint(m_position + across);
    e.addPoint(m_position + across + down);
    e.addPoint(m_position + down);
    extents = e;
    return Nc::eOk;
}

// Returns the 32 raw bytes of the SHA-256, not hex text. The order of the fields is part of the
// result, and so is the order in which ranges were merged.
std::string NcDbTable::contentDigest() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (double v : {m_position.x, m_position.y, m_position.z, m_normal.x, m_normal.y, m_normal.z, m_direction.x,
                     m_direction.y, m_direction.z})
        out << v;
    // The counts go before the lists, whose lengths depend on them, so the same numbers split
    // differently between widths and heights give different bytes.
    out << m_rows << m_columns;
    for (double v : m_widths)
        out << v;
    for (double v : m_heights)
        out << v;
    for (const Cell& c : m_cells)
        out << QString::fromStdWString(c.text) << c.textHeight << int(c.alignment) << c.backgroundNone
            << c.background.isByColor() << c.background.colorIndex() << quint32(c.background.rgb());
    for (const Range& m : m_merged)
        out << m.minRow << m.maxRow << m.minColumn << m.maxColumn;
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toStdString();
}
