#pragma once

// A table: rows and columns of cells with texts and fill colours, placed by its top-left corner.
// Rows run down and columns to the right in the plane of the normal, along the table's direction.
// Row 0 is the title row, row 1 the header row, the others are data rows.

#include "NcDbObject.h"

class NcDbTable : public NcDbEntity {
public:
    NCRX_DECLARE_MEMBERS(NcDbTable)
    NCDB_DECLARE_CLONE(NcDbTable)

    enum RowType { kUnknownRow = 0, kDataRow = 1, kTitleRow = 2, kHeaderRow = 4, kAllRowTypes = 7 };
    enum CellAlignment {
        kTopLeft = 1, kTopCenter = 2, kTopRight = 3,
        kMiddleLeft = 4, kMiddleCenter = 5, kMiddleRight = 6,
        kBottomLeft = 7, kBottomCenter = 8, kBottomRight = 9
    };

    NcDbTable() = default;

    NcGePoint3d position() const { return m_position; }
    Nc::ErrorStatus setPosition(const NcGePoint3d& position) { m_position = position; return Nc::eOk; }
    NcGeVector3d normal() const { return m_normal; }
    Nc::ErrorStatus setNormal(const NcGeVector3d& normal);
    // The direction of the rows (the table's x axis).
    NcGeVector3d direction() const { return m_direction; }
    Nc::ErrorStatus setDirection(const NcGeVector3d& direction);

    // New cells are empty; existing cells keep their contents. New rows and columns take the height and
    // width last set for all rows or all columns.
    Nc::ErrorStatus setSize(int rows, int columns);
    int numRows() const { return m_rows; }
    int numColumns() const { return m_columns; }
    Nc::ErrorStatus setColumnWidth(double width);
    Nc::ErrorStatus setColumnWidth(int column, double width);
    double columnWidth(int column) const;
    Nc::ErrorStatus setRowHeight(double height);
    Nc::ErrorStatus setRowHeight(int row, double height);
    double rowHeight(int row) const;
    double width() const;
    double height() const;

    RowType rowType(int row) const;
    Nc::ErrorStatus setAlignment(CellAlignment alignment, int rowTypes);
    Nc::ErrorStatus setAlignment(int row, int column, CellAlignment alignment);
    CellAlignment alignment(int row, int column) const;
    Nc::ErrorStatus setTextHeight(double height, int rowTypes);
    Nc::ErrorStatus setTextHeight(int row, int column, double height);
    double textHeight(int row, int column) const;
    // The text as typed ("%%d" stays; it is shown as a degree sign).
    Nc::ErrorStatus setTextString(int row, int column, const wchar_t* text);
    std::wstring textString(int row, int column) const;
    Nc::ErrorStatus setBackgroundColor(int row, int column, const NcCmColor& color);
    NcCmColor backgroundColor(int row, int column) const;
    bool isBackgroundColorNone(int row, int column) const;
    Nc::ErrorStatus setBackgroundColorNone(int row, int column, bool none);

    // Joins a rectangle of cells; the top-left one holds the text. Overlapping merges are refused.
    Nc::ErrorStatus mergeCells(int minRow, int maxRow, int minColumn, int maxColumn);
    bool isMergedCell(int row, int column, int* minRow = nullptr, int* maxRow = nullptr, int* minColumn = nullptr,
                      int* maxColumn = nullptr) const;
    struct Range { int minRow, maxRow, minColumn, maxColumn; };
    const std::vector<Range>& mergedRanges() const { return m_merged; }

    // Brings the table's picture up to date (here: nothing to do, it is drawn from its cells).
    Nc::ErrorStatus recomputeTableBlock(bool forceUpdate = true);

    // The corners of a cell (or of its merged range) in world coordinates: top-left, top-right,
    // bottom-right, bottom-left.
    void cellCorners(int row, int column, NcGePoint3d corners[4]) const;
    // The text shown for a cell: "%%d", "%%c" and "%%p" become their signs.
    static std::wstring displayText(const std::wstring& text);

    Nc::ErrorStatus transformBy(const NcGeMatrix3d& xform) override;
    Nc::ErrorStatus getGeomExtents(NcDbExtents& extents) const override;

    struct Cell {
        std::wstring text;
        double textHeight = 0.18;
        CellAlignment alignment = kTopLeft;
        bool backgroundNone = true;
        NcCmColor background;
    };
    // Internal: for the file reader and writer.
    const Cell& cell(int row, int column) const { return m_cells[std::size_t(row * m_columns + column)]; }
    Cell& mutableCell(int row, int column) { return m_cells[std::size_t(row * m_columns + column)]; }
    bool validCell(int row, int column) const { return row >= 0 && row < m_rows && column >= 0 && column < m_columns; }
    // Internal: everything of the table a file holds (place, sizes, cells, merges) as one value,
    // and the one it had as read, which the file reader notes: a table whose value is still the
    // one read is saved as read.
    std::string contentDigest() const;
    void noteAsReadInternal() { m_asRead = contentDigest(); }
    bool unchangedSinceReadInternal() const { return !m_asRead.empty() && m_asRead == contentDigest(); }

private:
    NcDbTable(const NcDbTable&) = default;
    NcGePoint3d m_position;
    NcGeVector3d m_normal = NcGeVector3d::kZAxis;
    NcGeVector3d m_direction = NcGeVector3d::kXAxis;
    int m_rows = 0, m_columns = 0;
    std::vector<double> m_widths, m_heights;
    std::vector<Cell> m_cells;
    std::vector<Range> m_merged;
    double m_rowHeight = 0.5, m_columnWidth = 2.5;   // of rows and columns a resize adds
    std::string m_asRead;
};
