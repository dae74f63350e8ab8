/*
 * Builds the frozen text of table rows that differ only in some cell texts and shadings, without a
 * DOM row for each. The constructor writes a private-use mark for each value into a copy of the
 * row, takes the row's frozen text and cuts it at the marks into pieces and gaps. Later calls put
 * escaped values into the gaps and measure only the cells whose text changes. The stamp has to be
 * valid, and values have to pass fits(), before the measuring and appending methods are called,
 * since those index the values without checks.
 */
#include "docx/DocxRowStamp.h"

#include "docx/DocxFrozenRows.h"
#include "docx/DocxXml.h"

#include <algorithm>

namespace {

// The marks written where the values go: characters of the private use
// area, one per slot; a row that holds any of them already gets no stamp.
constexpr ushort FirstMark = 0xF000;
// The marks run from 0xF000 to 0xF7FF, so a row can take at most 2048 values, texts and colours
// together.
constexpr int MarkCount = 0x800;

bool isMark(QChar c)
{
    return c.unicode() >= FirstMark && c.unicode() < FirstMark + MarkCount;
}

QVector<int> givenCells(const QVector<QString>& values)
{
    // Null and empty differ here: for {"a", null, ""} the result is {0, 2}, since an empty string
    // is still a value to write.
    QVector<int> cells;
    for (int i = 0; i < values.size(); ++i) {
        if (!values.at(i).isNull())
            cells << i;
    }
    return cells;
}

bool sameCells(const QVector<QString>& values, const QVector<int>& cells)
{
    // Walks the values and the expected cells side by side. A value in a cell not expected, an
    // expected cell without one, or a text that would not be written as it stands makes the answer
    // false.
    int next = 0;
    for (int i = 0; i < values.size(); ++i) {
        if (values.at(i).isNull())
            continue;
        if (next >= cells.size() || cells.at(next) != i || !DocxXml::writtenAsIs(values.at(i)))
            return false;
        ++next;
    }
    return next == cells.size();
}

// The element's one child named `name`, its properties `properties` aside;
// null when it has none, more than one or a child of another name.
QDomElement soleChild(const QDomElement& element, QLatin1String properties, QLatin1String name)
{
    QDomElement found;
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.nodeName() == properties)
            continue;
        if (e.nodeName() != name || !found.isNull())
            return {};
        found = e;
    }
    return found;
}

// The cell's one run of text, when the cell holds one paragraph of one run
// whose only content is one "w:t"; null otherwise.
QDomElement onlyRun(const QDomElement& cell, QDomElement& paragraph)
{
    // A null element has no children, so a cell without a sole paragraph gives a null run and a
    // text count of zero, and the result is null without a separate check.
    paragraph = soleChild(cell, QLatin1String("w:tcPr"), QLatin1String("w:p"));
    const QDomElement run = soleChild(paragraph, QLatin1String("w:pPr"), QLatin1String("w:r"));
    int texts = 0;
    for (QDomElement e = run.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.nodeName() == QLatin1String("w:t"))
            ++texts;
        else if (e.nodeName() != QLatin1String("w:rPr"))
            return {};
    }
    return texts == 1 ? run : QDomElement();
}

bool isMarkText(const QString& text)
{
    return text.size() == 1 && isMark(text.front());
}

bool holdsMark(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), isMark);
}

// Whether the node equals the marked one but for the marks, which stand for
// any text or attribute value free of marks.
bool sameButMarks(const QDomNode& marked, const QDomNode& node)
{
    // Type, name and namespace are compared first; then the value for a node that is no element,
    // or attributes and children for an element.
    if (marked.nodeType() != node.nodeType() || marked.nodeName() != node.nodeName()
        || marked.namespaceURI() != node.namespaceURI())
        return false;
    if (!marked.isElement()) {
        const QString value = marked.nodeValue();
        // A text that is a single mark matches any text free of marks; everything else must be
        // equal to the letter.
        return marked.isText() && isMarkText(value) ? !holdsMark(node.nodeValue()) : value == node.nodeValue();
    }
    const QDomNamedNodeMap markedAttributes = marked.attributes();
    const QDomNamedNodeMap attributes = node.attributes();
    if (markedAttributes.count() != attributes.count())
        return false;
    for (int i = 0; i < markedAttributes.count(); ++i) {
        const QDomAttr a = markedAttributes.item(i).toAttr();
        // Attributes are looked up by name because their order in the map means nothing; with
        // equal counts, finding each marked one is enough.
        const QDomNode other = attributes.namedItem(a.name());
        if (other.isNull())
            return false;
        const QString value = other.toAttr().value();
        if (isMarkText(a.value()) ? holdsMark(value) : a.value() != value)
            return false;
    }
    // The children are walked in step; a child left over on either side makes the nodes differ.
    QDomNode child = node.firstChild();
    for (QDomNode m = marked.firstChild(); !m.isNull(); m = m.nextSibling(), child = child.nextSibling()) {
        if (child.isNull() || !sameButMarks(m, child))
            return false;
    }
    return child.isNull();
}

} // namespace

// Each early return leaves m_valid false, so a row that cannot be stamped is reported by isValid()
// alone. The row is cloned, so later edits of it in the table do not reach the stamp.
DocxRowStamp::DocxRowStamp(const QDomElement& row, const Values& shape, Writer write)
    : m_write(write)
    , m_source(row.cloneNode(true).toElement())
    , m_texts(givenCells(shape.texts))
    , m_fills(givenCells(shape.fills))
{
    if (m_texts.size() + m_fills.size() > MarkCount)
        return;
    // A mark character already in the row could not be told from one written below, and the text
    // would be cut in the wrong place.
    const QString before = DocxXml::toText(m_source);
    if (std::any_of(before.cbegin(), before.cend(), isMark))
        return;
    // The cells are taken from the probe itself, so once m_write has run these same elements carry
    // the marks.
    const QDomElement probe = m_source.cloneNode(true).toElement();
    const QList<QDomElement> cells = DocxXml::descendants(probe, QStringLiteral("w:tc"));
    // The row with a mark for each value, written as the values will be.
    Values marks;
    marks.texts.resize(shape.texts.size());
    marks.fills.resize(shape.fills.size());
    int mark = 0;
    for (int cell : qAsConst(m_texts))
        marks.texts[cell] = QString(QChar(ushort(FirstMark + mark++)));
    for (int cell : qAsConst(m_fills))
        marks.fills[cell] = QString(QChar(ushort(FirstMark + mark++)));
    // The indexes are ascending, so checking the last one covers them all. A value without a cell
    // would leave its mark unwritten.
    if ((!m_texts.isEmpty() && m_texts.last() >= cells.size()) || (!m_fills.isEmpty() && m_fills.last() >= cells.size()))
        return;
    m_write(probe, marks);
    const DocxTableLayout::RowNeeds needs = DocxTableLayout::needsOf(probe);
    // The loop below pairs spans with cells by index, so their counts must agree.
    if (needs.spans.size() != cells.size())
        return;
    const QString marked = DocxFrozenRows::markedRow(probe, needs);
    if (marked.isEmpty())
        return;

    // First columns add up from the grid columns skipped before the row: with gridBefore 1 and
    // spans 2 and 1, the cells start at columns 1 and 3.
    int column = needs.gridBefore;
    for (int i = 0; i < cells.size(); ++i) {
        Cell cell;
        cell.first = column;
        cell.span = needs.spans.at(i);
        column += cell.span;
        cell.measured = m_texts.contains(i);
        if (cell.measured) {
            QDomElement paragraph;
            const QDomElement run = onlyRun(cells.at(i), paragraph);
            if (run.isNull())
                return;
            cell.look = DocxTableLayout::lookOf(run, paragraph);
        } else {
            // A cell given no text has the same words in each row, so they are picked out once by
            // first column and reused by measure().
            for (const DocxTableLayout::WordNeed& w : needs.words) {
                if (w.first == cell.first)
                    cell.words << w;
            }
        }
        m_cells << cell;
    }

    QVector<int> seen(mark, 0);
    QVector<QString> pieces;
    int from = 0;
    for (int at = 0; at < marked.size(); ++at) {
        if (!isMark(marked.at(at)))
            continue;
        const int slot = marked.at(at).unicode() - FirstMark;
        // Each mark must turn up exactly once. One never written, or one met twice, would make the
        // gaps disagree with the values.
        if (slot >= mark || seen[slot]++)
            return;
        pieces << marked.mid(from, at - from);
        // Texts took the lower marks and colours the rest: with two texts and one colour, slot 2
        // is the first entry of m_fills.
        m_gaps << (slot < m_texts.size() ? Slot{m_texts.at(slot), true} : Slot{m_fills.at(slot - m_texts.size()), false});
        from = at + 1;
    }
    if (m_gaps.size() != mark)
        return;
    // The text after the last mark closes the list, so there is one more piece than there are
    // gaps.
    pieces << marked.mid(from);
    m_pieces_record = DocxFrozenRows::piecesRecord(pieces);
    m_pieces = pieces;
    m_marked = probe;
    m_valid = true;
}

bool DocxRowStamp::alike(const QDomElement& row, const Values& shape) const
{
    return m_valid && givenCells(shape.texts) == m_texts && givenCells(shape.fills) == m_fills
        && sameButMarks(m_marked, row);
}

void DocxRowStamp::setSource(const QDomElement& row)
{
    m_source = row.cloneNode(true).toElement();
}

bool DocxRowStamp::fits(const Values& values) const
{
    // An empty but not null colour means the shading is removed, which changes the row's structure
    // and cannot be put into a gap.
    const bool shadingTaken = std::any_of(values.fills.cbegin(), values.fills.cend(),
                                          [](const QString& fill) { return !fill.isNull() && fill.isEmpty(); });
    return m_valid && !shadingTaken && sameCells(values.texts, m_texts) && sameCells(values.fills, m_fills);
}

void DocxRowStamp::measure(const Values& values) const
{
    // Rebuilds m_words in cell order, the words of unmeasured cells copied and those of the others
    // computed from the new text. It reads values.texts by cell index, which is within range only
    // for values that fit.
    m_words.clear();
    for (int i = 0; i < m_cells.size(); ++i) {
        const Cell& cell = m_cells.at(i);
        if (!cell.measured) {
            m_words += cell.words;
            continue;
        }
        const DocxTableLayout::WordNeed word =
            DocxTableLayout::widestWord(values.texts.at(i), cell.look, cell.first, cell.span);
        // A text without a word of any width adds no need.
        if (word.halfPoints > 0 && word.units > 0)
            m_words << word;
    }
}

void DocxRowStamp::appendValue(QString& out, const Values& values, int gap) const
{
    const Slot& slot = m_gaps.at(gap);
    // The flag tells element text from an attribute value, as a colour is written into an
    // attribute.
    if (slot.text)
        DocxXml::appendEscaped(out, values.texts.at(slot.cell), false);
    else
        DocxXml::appendEscaped(out, values.fills.at(slot.cell), true);
}

const QVector<DocxTableLayout::WordNeed>& DocxRowStamp::wordsOf(const Values& values) const
{
    // The reference returned is to m_words, which appendWholeRecord() refills too.
    measure(values);
    return m_words;
}

void DocxRowStamp::appendValues(QString& out, const Values& values) const
{
    DocxFrozenRows::appendValuesRecord(out, m_gaps.size(),
                                       [&](QString& text, int gap) { appendValue(text, values, gap); });
}

void DocxRowStamp::appendWholeRecord(QString& out, const Values& values) const
{
    // The needs go before the row's bytes, so the words are measured before any piece is written.
    measure(values);
    DocxFrozenRows::appendNeedsRecord(out, m_words);
    for (int gap = 0; gap < m_gaps.size(); ++gap) {
        out += m_pieces.at(gap);
        appendValue(out, values, gap);
    }
    out += m_pieces.last();
}

QDomElement DocxRowStamp::rowWith(const Values& values) const
{
    // The clone keeps m_source unchanged, so the next call starts from the same row.
    const QDomElement row = m_source.cloneNode(true).toElement();
    m_write(row, values);
    return row;
}
