#pragma once

#include "docx/DocxTableLayout.h"

#include <QDomElement>
#include <QString>
#include <QVector>

// Rows of a long table written straight as the text a frozen row is held as
// (DocxFrozenRows), without a DOM row per row: for rows that are copies of
// one row of the table with texts and shadings written into some of its
// cells. The row is written once with marks where those go and split there;
// a row is then its texts (escaped) and colours, written between the pieces
// when the document is saved, and its layout needs measured from its texts
// alone. What comes out is, byte
// for byte, what freezing a copy of the row with the same values written by
// the writer (DocxTable::writeValues) gives.
class DocxRowStamp
{
public:
    // What a row is given, by cell index (the row's "w:tc" in document
    // order): a text, a shading colour ("RRGGBB", or empty for none); a
    // null string leaves the cell's text or shading as copied.
    struct Values
    {
        QVector<QString> texts;
        QVector<QString> fills;
    };

    // Writes values into a row's cells through the DOM (what
    // DocxTable::writeValues does).
    using Writer = void (*)(const QDomElement& row, const Values& values);

    // A stamp of the row for rows given the cells that shape gives, their
    // values written by write; it is valid only when the row can be frozen
    // and every cell given a text holds one paragraph of one run of text.
    DocxRowStamp(const QDomElement& row, const Values& shape, Writer write);

    bool isValid() const { return m_valid; }
    // Whether the values give the same cells as the shape, with texts that
    // setNodeText writes as they stand (DocxXml::writtenAsIs) and colours
    // alike (a shading taken away is no colour written: it never fits).
    bool fits(const Values& values) const;
    // The widest words of the frozen row of the values, as its needs record
    // holds them (valid until the next call).
    const QVector<DocxTableLayout::WordNeed>& wordsOf(const Values& values) const;
    // Appends the values record of the frozen row of the values, which with
    // its needs record stands for the row's bytes after the pieces record.
    void appendValues(QString& out, const Values& values) const;
    // Appends the frozen row of the values as a row held on its own: its
    // needs record and its bytes whole, the record DocxFrozenRows::freeze
    // makes of the row rowWith() gives.
    void appendWholeRecord(QString& out, const Values& values) const;
    // The record of the row's bytes split where the values go
    // (DocxFrozenRows::piecesRecord).
    const QString& piecesRecord() const { return m_pieces_record; }
    // A copy of the row with a mark written where each value goes: a row
    // made of it that holds none of them holds nothing of the values.
    QDomElement markedRow() const { return m_marked.cloneNode(true).toElement(); }
    // The row the stamp was made from, as a new row with the values written.
    QDomElement rowWith(const Values& values) const;
    // Whether a stamp of the row for the shape would be this one, so that
    // copies of one row in several runs share it: the shape gives the same
    // cells, and the row is, node for node, the stamp's row with its marks
    // written, but for the texts and colours the values write there (none
    // holding a mark).
    bool alike(const QDomElement& row, const Values& shape) const;
    // Takes a copy of the row, one alike(), as the row rowWith() copies.
    void setSource(const QDomElement& row);

private:
    struct Slot
    {
        int cell = 0;
        bool text = true;
    };
    bool m_valid = false;
    Writer m_write;
    QDomElement m_source;
    // The row with a mark written where each value goes.
    QDomElement m_marked;
    QVector<int> m_texts; // the cells given a text, in cell order
    QVector<int> m_fills; // the cells given a colour, in cell order
    // The row's bytes split where the values go (as a pieces record), the
    // slot of each gap.
    QVector<QString> m_pieces;
    QString m_pieces_record;
    QVector<Slot> m_gaps;
    // Per cell: its first grid column, its span, whether its words come
    // from the text given, the look of that text's run, and otherwise the
    // words it always has.
    struct Cell
    {
        int first = 0;
        int span = 1;
        bool measured = false;
        DocxTableLayout::RunLook look;
        QVector<DocxTableLayout::WordNeed> words;
    };
    QVector<Cell> m_cells;
    mutable QVector<DocxTableLayout::WordNeed> m_words;
    // The words the row of the values needs, in m_words.
    void measure(const Values& values) const;
    // Appends the value of the gap as it is written in the row's bytes.
    void appendValue(QString& out, const Values& values, int gap) const;
};
