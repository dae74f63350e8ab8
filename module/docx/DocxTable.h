#pragma once

#include "docx/DocxFrozenRows.h"
#include "docx/DocxRowStamp.h"

#include <QDomDocument>
#include <QDomComment>
#include <QDomElement>
#include <QVector>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <memory>

// Edits one "w:tbl" inside the DOM of a DocxTemplate: grid columns, spans and
// vertical merges, cloned rows and columns, merged cells, texts, shading,
// paragraph properties and inline cell pictures. The table owns nothing; the
// document must outlive it.
//
// Rows (nested tables' rows included) and each row's cells are indexed, so a
// report that appends and writes a row per element stays linear. The table's
// own edits keep the index right; a change made to the DOM from outside is
// noticed when it removes an indexed row or cell or appends after the last
// one, and refreshIndex() rebuilds the index after any other outside edit.
class DocxTable
{
public:
    explicit DocxTable(const QDomElement& table);
    ~DocxTable();
    Q_DISABLE_COPY(DocxTable)

    // Whether a content control of the table has the key (DocxXml::controlKey);
    // the walk ends at the first control with neither tag nor title.
    bool hasTag(const QString& tag) const;
    int rowCount() const;
    int columnCount() const;
    QDomElement row(int index) const;
    // Appends a copy of the last row. The last row may be one written by
    // appendRowWith() as text: the copy is then made of the text's values.
    QDomElement appendRow();
    // Appends a copy of the last row with the values written into its cells,
    // as appendRow() and setNodeText() and setNodeShading() on the copy
    // would. With freezing on, the rows before the new one are taken as done
    // with, and the new row is written straight as a frozen row when it can
    // be (the rows of a long report: no DOM row made per row). False when
    // the table has no row to copy.
    bool appendRowWith(const DocxRowStamp::Values& values);
    // Makes a copy of a row into a heading: given the table and the row's index.
    using RowShape = void (*)(DocxTable& table, int row);
    // Appends two copies of the last row, as appendRow() twice would: the
    // first shaped by shape and given the heading in its first grid column
    // (setCellText), the second given the values (writeValues). With
    // freezing on and the last row one appendRowWith() wrote as text, both
    // are written straight as frozen rows when they can be: the heading
    // through a stamp of the shaped row, made once for the rows' stamp and
    // the shape, and only when the shaped row keeps nothing of the values
    // of the row it copies. False, with nothing appended, when the table
    // has no row to copy.
    bool appendHeadedRowWith(const QString& heading, RowShape shape, const DocxRowStamp::Values& values);
    void appendColumn();
    void insertColumnAfter(int gridColumn);
    void mergeCellsInRow(const int& row, const int& firstGridColumn, const int& lastGridColumn);
    QDomElement cell(int row, int gridColumn) const;

    bool setCellText(int row, int gridColumn, const QString& text);
    bool setRowCellText(const QDomElement& row, int cellIndex, const QString& text);
    bool clearRowCell(const QDomElement& row, int cellIndex);
    static bool setNodeText(QDomElement cell, const QString& text);
    // Writes each text and shading the values give into the row's cells
    // (by index, "w:tc" in document order) with setNodeText and
    // setNodeShading.
    static void writeValues(const QDomElement& row, const DocxRowStamp::Values& values);
    static bool clearNodeText(QDomElement cell);

    bool setCellShading(int row, int gridColumn, unsigned red, unsigned green, unsigned blue);
    bool setRowCellShading(const QDomElement& row, int cellIndex, unsigned red, unsigned green, unsigned blue);
    // An empty colour takes the cell's shading away.
    static bool setNodeShading(QDomElement cell, const QString& colour);
    static QString colourText(unsigned red, unsigned green, unsigned blue);

    bool setParagraphProperty(int row, const QString& elementName, const QString& attributeName,
                              const QString& value);
    bool setAlignment(int row, const QString& value);

    // The flag and the two integers after the size are accepted for callers'
    // sake and have no effect.
    static bool setCellImage(QDomElement cell, const QString& relationshipId, const QSize& size,
                             bool unused = false, int unused2 = 0, int unused3 = 0);
    static QDomElement createInlinePicture(const QString& relationshipId, qint64 cx, qint64 cy,
                                           QDomDocument document);

    int cellIndexForGridColumn(const QDomElement& row, int gridColumn) const;
    int mergeOriginRow(int row, int cellIndex) const;

    void refreshIndex() const;

    // Rows the engine is done with can be held as text (DocxFrozenRows) to
    // spare memory in long tables; off unless the caller lays the table out
    // and saves it through the engine. Frozen rows keep their indexes but
    // are no longer read or changed: row() gives a null element for them.
    void setFreezingFinishedRows(bool on) { m_freezing = on; }
    // Freezes the rows before the index that have not been frozen yet and
    // can be; does nothing unless freezing is on.
    void freezeRowsBefore(int index);
    // Compresses the rows frozen last; done when the table is destroyed too.
    void finishFrozenRows();

    // The next "id" of "wp:docPr"; process-wide, from 1.
    static int pictureIdCounter;

private:
    static int cellSpan(const QDomElement& cell);
    QDomElement cellAt(const QDomElement& row, int cellIndex) const;
    static QDomElement firstParagraph(QDomElement& cell);

    struct IndexedRow
    {
        QDomElement row; // null when frozen
        mutable QVector<QDomElement> cells;
        mutable bool cellsKnown = false;
        bool frozen = false;
    };
    // Appends the row as text through the stamp; false when it cannot be.
    bool stampRow(const DocxRowStamp::Values& values);
    // Appends the values' row as text through the stamp after the last
    // row, one the stamp fits.
    void appendStampedRow(const DocxRowStamp::Values& values);
    // Whether the table's last row is the last one the stamp wrote.
    bool lastRowStamped() const;
    // The stamp of headings shaped by shape from the rows' stamp; null when
    // they cannot have one.
    const DocxRowStamp* headingStamp(RowShape shape);

    static void collectRows(const QDomNode& parent, QVector<IndexedRow>& rows);
    const QVector<IndexedRow>& rows() const;
    const QVector<QDomElement>& cellsAt(int rowIndex) const;
    QVector<QDomElement> cellsOf(const QDomElement& row) const;
    static bool cellsCurrent(const QDomElement& row, const QVector<QDomElement>& cells);
    void forgetAskedRow() const;
    static int cellIndexIn(const QVector<QDomElement>& cells, int gridColumn);

    QDomDocument m_document;
    QDomElement m_tbl;
    QDomElement m_tbl_pr;
    QDomElement m_tbl_grid;
    mutable QVector<IndexedRow> m_rows;
    mutable bool m_rows_known = false;
    // The cells of the row other than the last one asked for last: a report
    // that writes a row's cells one by one after more rows were appended
    // finds them once per row.
    mutable QDomElement m_asked_row;
    mutable QVector<QDomElement> m_asked_cells;
    bool m_freezing = false;
    // Rows before this index have been offered to freeze.
    int m_frozen_before = 0;
    // The chunk of frozen rows still taking rows.
    QDomComment m_open_chunk;
    // The stamp of the rows appendRowWith() writes as text, the values of
    // the last of them and the chunk it went into.
    std::unique_ptr<DocxRowStamp> m_stamp;
    DocxRowStamp::Values m_stamped_values;
    QDomNode m_stamped_chunk;
    // The chunk that took the stamp's pieces last.
    QDomNode m_pieces_chunk;
    // The widest words the stamped rows of the open chunk have needed.
    DocxFrozenRows::ChunkWords m_chunk_words;
    bool m_last_stamped = false;
    bool m_stamp_refused = false;
    // Counts the stamps made, so that a heading's stamp knows its rows' one.
    int m_stamp_serial = 0;
    // The stamp of headings, the shape and the rows' stamp it was made for
    // and the index of the cell that takes the heading.
    std::unique_ptr<DocxRowStamp> m_heading_stamp;
    RowShape m_heading_shape = nullptr;
    int m_heading_serial = -1;
    int m_heading_cell = -1;
};
