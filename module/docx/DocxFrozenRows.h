#pragma once

#include "docx/DocxTableLayout.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomNode>
#include <QVector>

// Finished rows of a long table held as text. A table of thousands of rows
// costs several kilobytes of DOM nodes per cell; a row the engine will not
// change again is written out as the DOM would write it, compressed, and put
// in the table as a comment in its place. The layout reads what it needs of
// a frozen row (its cells' spans and widest words) and gives its cells their
// widths; serialise() writes the document with every frozen row in place,
// byte for byte as the row would have been written.
//
// A row is frozen only when nothing done to the document later can concern
// it: no content controls, pictures or nested tables, every cell with a
// "w:tcW" in twips, and no text that spans lines.
namespace DocxFrozenRows {

// Replaces the row by its frozen form; false when the row must stay a DOM
// row (it is left unchanged then).
bool freeze(const QDomElement& row);

bool isFrozen(const QDomNode& node);

// What the layout reads of the frozen row, as DocxTableLayout::needsOf read it.
DocxTableLayout::RowNeeds needsOf(const QDomNode& frozen);

// Puts the frozen row back as a DOM row, as it was when frozen but with the
// widths given since; the row, or a null element when the node is not a
// frozen row (it is left unchanged then).
QDomElement thaw(const QDomNode& frozen);

// New widths of the frozen row's cells, in cell order; a width of 0 keeps
// the cell's width.
void setCellWidths(const QDomNode& frozen, const QVector<int>& widths);

// The document as UTF-8 without indentation, frozen rows written out.
QByteArray serialise(const QDomDocument& document);

} // namespace DocxFrozenRows
