#pragma once

#include <QDomElement>
#include <QString>
#include <QVector>

// Column widths of a table that the engine has filled. A report adds columns
// by copying template columns and rows by copying template rows, so the grid
// left behind keeps the template's widths column by column and no longer adds
// up to the width of the page. spanWidth() gives the table the template's total
// width, or the text width of its section when that is wider, and shares it out
// in proportion to the grid's widths, each column getting at least the width of
// the widest word written in it: a number, date or name never breaks inside a
// word while the words of a row can fit side by side. When they cannot, the
// cell margins narrow, then the table reaches into the page margins, centred
// on the page, and when even the page is too narrow for them the table's text
// gets smaller (down to 5 pt) rather than run off the page's edge.
namespace DocxTableLayout {

// Width in twips that a word takes in a cell at the given font size (half
// points), by the advance widths of a common proportional font; generous
// rather than tight, so that the word fits whichever font the reader uses.
int wordWidth(const QString& word, int halfPoints, bool bold);

// The text width (page width less the margins and gutter) of the section the
// table belongs to; 0 when the document gives no page size.
int sectionTextWidth(const QDomElement& table);

// Shares target among the columns in proportion to weights, no column below
// its minimum; when the minimums need more than target, each column gets its
// minimum.
QVector<int> shareWidth(const QVector<int>& weights, const QVector<int>& minimums, int target);

// What the layout reads of a row: the grid columns it leaves out before its
// first cell and, cell by cell, the grid columns the cell spans and the width
// of its widest word.
struct RowNeeds
{
    int gridBefore = 0;
    QVector<int> spans;
    QVector<int> words;
};
RowNeeds needsOf(const QDomElement& row);

// Lays out the grid, the cells' widths and the table's width as described
// above. A table nested in a cell is left as it is. Rows the table holds as
// text (DocxFrozenRows) take part as they were when they were frozen.
void spanWidth(const QDomElement& table);

} // namespace DocxTableLayout
