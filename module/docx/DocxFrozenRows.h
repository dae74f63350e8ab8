#pragma once

#include "docx/DocxTableLayout.h"

#include <QByteArray>
#include <QDomComment>
#include <QDomDocument>
#include <QDomNode>
#include <QPair>
#include <QVector>

#include <functional>

// Finished rows of a long table held as bytes. A table of thousands of rows
// costs several kilobytes of DOM nodes per cell; rows the engine will not
// change again are written out once, as the DOM would write them, and kept
// in the table as a comment in their place, many consecutive rows to a
// comment (a chunk), compressed once the chunk is full (rows written by a
// stamp are held as the stamp's pieces, once, and each row's values). What
// the layout needs of them (each cell's widest word per size) is kept beside the bytes, and
// what it decides (the grid's widths, a smaller text size, the columns of a
// column group) is kept in the chunk's heading; serialise() writes each row
// with those applied, byte for byte as the DOM would have written the row
// after the same layout. The bytes are never read back into a DOM.
//
// A row is frozen only when nothing done to the document later can concern
// it: no content controls, pictures or nested tables, every cell with a
// "w:tcW" in twips, every run with its own "w:sz", and no text that spans
// lines.
namespace DocxFrozenRows {

// Freezes the row: appended to the open chunk when it follows it directly,
// otherwise in a new chunk that takes the row's place (the open one is
// closed then). False when the row must stay a DOM row (it is left
// unchanged). open is the table's open chunk, null when there is none.
bool freeze(const QDomElement& row, QDomComment& open);

// The row's bytes as a chunk holds them, the places the layout decides
// marked (needs are the row's, as DocxTableLayout::needsOf gives them);
// empty when the row cannot be frozen. The row need not be in a table.
QString markedRow(const QDomElement& row, const DocxTableLayout::RowNeeds& needs);

// Appends the record of a row's needs (their words), which goes before the
// row's marked bytes.
void appendNeedsRecord(QString& out, const QVector<DocxTableLayout::WordNeed>& words);

// The record of a stamp's pieces (the bytes of a row split where its values
// go, as DocxRowStamp makes them): rows written by the stamp after it in a
// chunk hold only their values (appendValuesRecord).
QString piecesRecord(const QVector<QString>& pieces);

// Appends the record of a stamped row's values, one text per gap between
// the pieces, each appended by write(out, gap) as it is written in the
// row's bytes (escaped, no control characters).
template <typename Write>
void appendValuesRecord(QString& out, int gaps, Write write)
{
    // Begins with the marker \1 V, values apart by \3, ends with \2.
    out += QChar(1);
    out += QLatin1Char('V');
    for (int i = 0; i < gaps; ++i) {
        if (i > 0)
            out += QChar(3);
        write(out, i);
    }
    out += QChar(2);
}

// The widest words the stamped rows added to one chunk have needed so far,
// per cell position and size (a chunk's summary keeps only the widest).
struct ChunkWords
{
    QDomNode chunk;
    QVector<DocxTableLayout::WordNeed> widest;
};

// Adds a row written by a stamp, given as its words (DocxRowStamp::wordsOf)
// and its values record, as appendFrozen() adds a row; the stamp's pieces
// record is written before it unless the chunk holds it already (piecesIn is
// the chunk that took the stamp's pieces last, null when none did; it is
// updated). The row's needs record holds only the words wider than the
// chunk's stamped rows needed before (known, updated): the chunk's summary
// comes out as with every word, and a long table's chunks hold little more
// than their values.
QDomComment appendStamped(QDomNode table, QDomComment& open, const QString& pieces,
                          const QVector<DocxTableLayout::WordNeed>& words, const QString& values, QDomNode& piecesIn,
                          ChunkWords& known);

// Adds a frozen row, given as its needs record followed by its marked bytes,
// after everything the table holds: to the open chunk when that is the
// table's last node, otherwise in a new chunk there (the open one is closed
// then). Returns the chunk the row went into.
QDomComment appendFrozen(QDomNode table, QDomComment& open, const QString& record);

// Compresses the open chunk; open becomes null.
void close(QDomComment& open);

bool isFrozen(const QDomNode& node);

// The number of rows the chunk holds.
int rowCount(const QDomNode& chunk);

// What the layout reads of a chunk: its cells' widest words, and the largest
// text size of its runs (half points).
struct Summary
{
    QVector<DocxTableLayout::WordNeed> words;
    int largestHalfPoints = 0;
};
Summary summaryOf(const QDomNode& chunk);

// The layout of the chunk's table: the grid's widths (a cell's width is the
// sum of the columns it spans), the size no run's text may exceed (0: none)
// and the grid columns kept, as [first, last] ranges (empty: every column;
// a cell outside them is left out, one across their edge spans only the
// columns kept).
struct Layout
{
    QVector<int> gridWidths;
    int largestHalfPoints = 0;
    QVector<QPair<int, int>> kept;
};
void setLayout(const QDomNode& chunk, const Layout& layout);

// The document as UTF-8 without indentation, frozen rows written out.
QByteArray serialise(const QDomDocument& document);
// The same bytes handed to write in consecutive pieces as they are made, so
// that a long table's text is never held whole.
void serialiseTo(const QDomDocument& document, const std::function<void(const QByteArray&)>& write);

} // namespace DocxFrozenRows
