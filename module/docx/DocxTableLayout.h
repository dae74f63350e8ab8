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
// gets smaller (down to 6 pt) rather than run off the page's edge. Words that
// need more than the page even then turn the section to A3 landscape, and
// when A3 is too narrow as well the table is split into column groups one
// after another, each repeating the columns that name the rows (the first
// keyColumns). The layout reads every row once: each cell's widest word per
// text size is all it needs to try a smaller size.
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

// The widest word of a cell at one text size: the cell's first grid column
// and the columns it spans; the size in half points (the largest of the
// word's runs) and the word's advance there, in hundred-thousandths of an em
// (bold counted); a picture has size 0 and its width in twips as units.
struct WordNeed
{
    int first = 0;
    int span = 1;
    int halfPoints = 0;
    int units = 0;
};
// The width in twips of the word when no text is larger than the size
// (half points; 0: as written).
int needWidth(const WordNeed& need, int largestHalfPoints);

// What the layout reads of a row: the grid columns it leaves out before its
// first cell, the grid columns each cell spans and the cells' widest words,
// one per cell and size.
struct RowNeeds
{
    int gridBefore = 0;
    QVector<int> spans;
    QVector<WordNeed> words;
};
RowNeeds needsOf(const QDomElement& row);

// The size (half points) and weight a run's text is measured at, the
// paragraph's mark giving what the run leaves out.
struct RunLook
{
    int halfPoints = 0;
    bool bold = false;
};
RunLook lookOf(const QDomElement& run, const QDomElement& paragraph);
// The widest word of a text that is all of its paragraph, written in one run
// of the look, in the cell at grid column first spanning span columns: what
// needsOf() counts for such a paragraph without a paragraph (units 0: none).
WordNeed widestWord(const QString& text, const RunLook& look, int first, int span);

// Lays out the grid, the cells' widths and the table's width as described
// above. A table nested in a cell is left as it is. Rows the table holds as
// bytes (DocxFrozenRows) take part by the words kept when they were frozen,
// and take the layout when the document is written.
void spanWidth(const QDomElement& table, int keyColumns = 1);

} // namespace DocxTableLayout
