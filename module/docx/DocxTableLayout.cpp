#include "docx/DocxTableLayout.h"

#include "docx/DocxFrozenRows.h"
#include "docx/DocxXml.h"

#include <QList>
#include <QMap>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <utility>

namespace DocxTableLayout {

namespace {

const QString Val = QStringLiteral("w:val");
const QString W = QStringLiteral("w:w");

// Font size when neither the run nor its paragraph mark gives one: the size
// of a document without styles, 12 pt.
constexpr int DefaultHalfPoints = 24;
// Cell margins left and right when the table gives none: the readers' default.
constexpr int DefaultCellMargin = 108;
// Narrower margins, left and right, for tables whose words do not fit otherwise.
constexpr int NarrowCellMargin = 57;
constexpr int NarrowestCellMargin = 28;
// Borders and the rounding of the readers' layout.
constexpr int CellSlack = 20;
// What a table wider than the text width leaves free at each edge of the page.
constexpr int PageEdge = 284;
// The smallest size (half points) a table's text shrinks to, so that its words
// fit the page: 6 pt, the smallest a printed table is read at.
constexpr int SmallestHalfPoints = 12;
// The page a table too wide even at that size turns its section to: A3
// landscape, in twips.
constexpr int A3Long = 23811;
constexpr int A3Short = 16838;

// Advance width in thousandths of an em, after the widths of the wide faces
// a reader may fall back to (DejaVu), so that a word measured here fits in
// narrower faces as well.
int advanceOf(QChar c)
{
    if (c.isDigit())
        return 640;
    switch (c.unicode()) {
    case '.': case ',': case ':': case ';': case '!': case '\'': case '|': case 'i': case 'l': case 'j':
        return 330;
    case '-': case '/': case 'f': case 't': case 'r':
        return 410;
    case '(': case ')': case '[': case ']':
        return 400;
    case '+': case '=': case '<': case '>': case '~':
        return 840;
    case 0x00B0: // degree sign
        return 500;
    case '%': case 'm': case 'w': case 'M': case 'W':
    case 0x2116: // numero sign
        return 1000;
    default:
        break;
    }
    // Cyrillic letters that are wide in every face: Ж Ш Щ Ю Ы М and their small forms.
    static const QString wide = QStringLiteral("ЖШЩЮЫМжшщюым");
    if (wide.contains(c))
        return 1000;
    if (c.isUpper())
        return 780;
    if (c.isLetter())
        return 640;
    return 700;
}

// advanceOf(), looked up in a table worked out once for the characters of
// the Latin and Cyrillic blocks (every word of a long table is measured).
int advance(QChar c)
{
    static const std::array<short, 0x500> table = [] {
        std::array<short, 0x500> advances{};
        for (std::size_t i = 0; i < advances.size(); ++i)
            advances[i] = short(advanceOf(QChar(ushort(i))));
        return advances;
    }();
    const ushort u = c.unicode();
    return u < table.size() ? table[u] : advanceOf(c);
}

// The element's children, looking through content controls and custom XML
// wrappers, that carry the name.
QList<QDomElement> wrappedChildren(const QDomElement& parent, const QString& name)
{
    QList<QDomElement> found;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString n = e.nodeName();
        if (n == name)
            found << e;
        else if (n == QLatin1String("w:sdt") || n == QLatin1String("w:sdtContent") || n == QLatin1String("w:customXml"))
            found << wrappedChildren(e, name);
    }
    return found;
}

int intAttribute(const QDomElement& e, const QString& name, int fallback)
{
    bool ok = false;
    const int value = e.attribute(name).toInt(&ok);
    return ok ? value : fallback;
}

int halfPointsOf(const QDomElement& rPr, int fallback)
{
    return intAttribute(rPr.firstChildElement(QStringLiteral("w:sz")), Val, fallback);
}

bool boldIn(const QDomElement& rPr, bool fallback)
{
    const QDomElement b = rPr.firstChildElement(QStringLiteral("w:b"));
    if (b.isNull())
        return fallback;
    const QString v = b.attribute(Val);
    return v.isEmpty() || v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("on");
}

// Whether the run is the content of a content control below the paragraph:
// such text is a marker or a value the document writes when it is saved.
bool inContentControl(const QDomElement& run, const QDomElement& paragraph)
{
    for (QDomNode n = run.parentNode(); !n.isNull() && n != paragraph; n = n.parentNode()) {
        if (n.nodeName() == QLatin1String("w:sdtContent"))
            return true;
    }
    return false;
}

// The widest words of a paragraph's texts, run by run: words split at blanks,
// each character measured at its run's size. A word is counted at the
// largest size among its characters, in hundred-thousandths of an em there.
// A line (up to a break or tab) in which a negative number follows other
// words counts whole, as one word: the readers break a line after a
// hyphen-minus even before a digit ("до -" at a line's end, "24.60" on the
// next), so such a line is given the room not to wrap.
class ParagraphWords
{
public:
    // Keeps the widest word of each size in widest; without one, the text is
    // all of one size and its widest word is kept in one().
    explicit ParagraphWords(QMap<int, int>* widest) : m_widest(widest) {}
    int one() const { return m_one; }

    // The text of a run of the size and weight (108: bold, 100: not).
    void addText(const QString& text, int size, int scale)
    {
        for (const QChar c : text) {
            if (size > 0)
                m_line.add(qint64(advance(c)) * scale * size, size);
            if (c.isSpace())
                keep(m_word);
            else if (size > 0)
                m_word.add(qint64(advance(c)) * scale * size, size);
            if (c.isDigit() && m_before[1] == QLatin1Char('-') && m_before[0].isSpace() && m_line.units > m_word.units)
                m_lineKeptWhole = true;
            m_before[0] = m_before[1];
            m_before[1] = c;
        }
    }

    void endLine()
    {
        keep(m_word);
        if (m_lineKeptWhole)
            keep(m_line);
        m_line = Span();
        m_lineKeptWhole = false;
        m_before[0] = m_before[1] = QLatin1Char(' ');
    }

private:
    struct Span
    {
        // The sum of its characters' advances times their sizes, and its largest size.
        qint64 units = 0;
        int size = 0;
        void add(qint64 advanceTimesSize, int at)
        {
            units += advanceTimesSize;
            size = std::max(size, at);
        }
    };

    void keep(Span& span)
    {
        if (span.size > 0) {
            const int units = int((span.units + span.size - 1) / span.size);
            if (m_widest) {
                int& kept = (*m_widest)[span.size];
                kept = std::max(kept, units);
            } else {
                m_one = std::max(m_one, units);
            }
        }
        span = Span();
    }

    QMap<int, int>* m_widest;
    int m_one = 0;
    Span m_word;
    Span m_line;
    bool m_lineKeptWhole = false;
    QChar m_before[2] = {QLatin1Char(' '), QLatin1Char(' ')}; // the last two characters of the line
};

// The widest word of a paragraph at each size, content controls left out,
// as ParagraphWords counts them; a picture at size 0, by its width in twips.
void wordsOfParagraph(const QDomElement& p, QMap<int, int>& widest)
{
    const QDomElement markProperties =
        p.firstChildElement(QStringLiteral("w:pPr")).firstChildElement(QStringLiteral("w:rPr"));
    const int paragraphSize = halfPointsOf(markProperties, DefaultHalfPoints);
    const bool paragraphBold = boldIn(markProperties, false);
    ParagraphWords words(&widest);
    for (const QDomElement& r : DocxXml::descendants(p, QStringLiteral("w:r"))) {
        if (inContentControl(r, p))
            continue;
        const QDomElement rPr = r.firstChildElement(QStringLiteral("w:rPr"));
        const int size = halfPointsOf(rPr, paragraphSize);
        const int scale = boldIn(rPr, paragraphBold) ? 108 : 100;
        for (QDomElement e = r.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const QString n = e.nodeName();
            if (n == QLatin1String("w:tab") || n == QLatin1String("w:br")) {
                words.endLine();
                continue;
            }
            if (n == QLatin1String("w:drawing")) {
                // A picture is as wide as its extent (EMU, 635 to the twip).
                const QDomElement extent = DocxXml::firstDescendant(e, QStringLiteral("wp:extent"));
                int& kept = widest[0];
                kept = std::max(kept, int(extent.attribute(QStringLiteral("cx")).toLongLong() / 635));
                continue;
            }
            if (n != QLatin1String("w:t"))
                continue;
            words.addText(e.text(), size, scale);
        }
    }
    words.endLine();
}

const QStringList& tablePropertyOrder()
{
    static const QStringList order = {
        "w:tblStyle", "w:tblpPr", "w:tblOverlap", "w:bidiVisual", "w:tblStyleRowBandSize", "w:tblStyleColBandSize",
        "w:tblW", "w:jc", "w:tblCellSpacing", "w:tblInd", "w:tblBorders", "w:shd", "w:tblLayout", "w:tblCellMar",
        "w:tblLook", "w:tblCaption", "w:tblDescription", "w:tblPrChange"};
    return order;
}

struct CellNeed
{
    int first = 0;
    int span = 1;
    int width = 0;
};

// The left and right margins of a "w:tblCellMar" together; fallback when
// there is none, the readers' default for a side it leaves out.
int cellMargins(const QDomElement& margins, int fallback)
{
    if (margins.isNull())
        return fallback;
    int sum = 0;
    for (const auto& [side, logical] : {std::pair<const char*, const char*>{"w:left", "w:start"}, {"w:right", "w:end"}}) {
        QDomElement e = margins.firstChildElement(QLatin1String(side));
        if (e.isNull())
            e = margins.firstChildElement(QLatin1String(logical));
        sum += intAttribute(e, W, DefaultCellMargin);
    }
    return sum;
}

QDomElement ensureFirstChild(QDomElement parent, const QString& name, const QStringList& order)
{
    QDomElement e = parent.firstChildElement(name);
    if (e.isNull()) {
        e = parent.ownerDocument().createElement(name);
        if (order.isEmpty())
            parent.insertBefore(e, QDomNode());
        else
            DocxXml::insertOrdered(parent, e, order);
    }
    return e;
}

void setWidth(QDomElement e, int width)
{
    e.setAttribute(W, QString::number(width));
    e.setAttribute(QStringLiteral("w:type"), QStringLiteral("dxa"));
}

bool nestedInCell(const QDomElement& table)
{
    for (QDomNode n = table.parentNode(); !n.isNull(); n = n.parentNode()) {
        if (n.nodeName() == QLatin1String("w:tc"))
            return true;
    }
    return false;
}

struct Section
{
    int page = 0;  // page width
    int left = 0;  // left margin and gutter
    int text = 0;  // text width
};

// The properties of the section that holds the table: those of the first
// section break after the table, or the body's last ones.
QDomElement sectionPropertiesOf(const QDomElement& table)
{
    QDomElement top = table;
    while (!top.parentNode().isNull() && top.parentNode().nodeName() != QLatin1String("w:body"))
        top = top.parentNode().toElement();
    QDomElement sectPr;
    for (QDomElement e = top.nextSiblingElement(); !e.isNull() && sectPr.isNull(); e = e.nextSiblingElement()) {
        if (e.nodeName() == QLatin1String("w:p"))
            sectPr = e.firstChildElement(QStringLiteral("w:pPr")).firstChildElement(QStringLiteral("w:sectPr"));
        else if (e.nodeName() == QLatin1String("w:sectPr"))
            sectPr = e;
    }
    return sectPr;
}

Section sectionOf(const QDomElement& table)
{
    const QDomElement sectPr = sectionPropertiesOf(table);
    const QDomElement size = sectPr.firstChildElement(QStringLiteral("w:pgSz"));
    const QDomElement margins = sectPr.firstChildElement(QStringLiteral("w:pgMar"));
    Section section;
    section.page = intAttribute(size, W, 0);
    if (section.page <= 0)
        return {};
    section.left = intAttribute(margins, QStringLiteral("w:left"), 0) + intAttribute(margins, QStringLiteral("w:gutter"), 0);
    section.text = std::max(0, section.page - section.left - intAttribute(margins, QStringLiteral("w:right"), 0));
    return section;
}

struct LaidRow
{
    QDomNode frozen;          // a chunk of frozen rows, or null
    QList<QDomElement> cells; // a row's cells in the DOM
    RowNeeds needs;           // of a chunk: its words only
    int largestHalfPoints = 0; // of a chunk: the largest size of its runs
};

// The rows of the table in document order, looking through content controls
// and custom XML wrappers, chunks of frozen rows included.
void collectRows(const QDomElement& parent, QList<LaidRow>& rows)
{
    for (QDomNode node = parent.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (DocxFrozenRows::isFrozen(node)) {
            const DocxFrozenRows::Summary summary = DocxFrozenRows::summaryOf(node);
            LaidRow row{node, {}, {}, summary.largestHalfPoints};
            row.needs.words = summary.words;
            rows << row;
            continue;
        }
        const QDomElement e = node.toElement();
        if (e.isNull())
            continue;
        const QString n = e.nodeName();
        if (n == QLatin1String("w:tr"))
            rows << LaidRow{QDomNode(), wrappedChildren(e, QStringLiteral("w:tc")), needsOf(e), 0};
        else if (n == QLatin1String("w:sdt") || n == QLatin1String("w:sdtContent") || n == QLatin1String("w:customXml"))
            collectRows(e, rows);
    }
}

QList<LaidRow> rowsOf(const QDomElement& table)
{
    QList<LaidRow> rows;
    collectRows(table, rows);
    return rows;
}

// The order of a run's properties (ECMA-376, CT_RPr).
const QStringList& runPropertyOrder()
{
    static const QStringList order = {
        "w:rStyle", "w:rFonts", "w:b", "w:bCs", "w:i", "w:iCs", "w:caps", "w:smallCaps", "w:strike", "w:dstrike",
        "w:outline", "w:shadow", "w:emboss", "w:imprint", "w:noProof", "w:snapToGrid", "w:vanish", "w:webHidden",
        "w:color", "w:spacing", "w:w", "w:kern", "w:position", "w:sz", "w:szCs", "w:highlight", "w:u", "w:effect",
        "w:bdr", "w:shd", "w:fitText", "w:vertAlign", "w:rtl", "w:cs", "w:em", "w:lang", "w:eastAsianLayout",
        "w:specVanish", "w:oMath"};
    return order;
}

// The runs of the table's paragraphs, each with the size of its paragraph mark
// (the size a run without its own takes).
QList<QPair<QDomElement, int>> runsOf(const QDomElement& table)
{
    QList<QPair<QDomElement, int>> runs;
    const QDomNodeList paragraphs = table.elementsByTagName(QStringLiteral("w:p"));
    for (int i = 0; i < paragraphs.size(); ++i) {
        const QDomElement p = paragraphs.at(i).toElement();
        const int markSize = halfPointsOf(
            p.firstChildElement(QStringLiteral("w:pPr")).firstChildElement(QStringLiteral("w:rPr")), DefaultHalfPoints);
        const QDomNodeList found = p.elementsByTagName(QStringLiteral("w:r"));
        for (int r = 0; r < found.size(); ++r)
            runs << qMakePair(found.at(r).toElement(), markSize);
    }
    return runs;
}

int largestHalfPoints(const QList<QPair<QDomElement, int>>& runs)
{
    int largest = 0;
    for (const auto& run : runs)
        largest = std::max(largest, halfPointsOf(run.first.firstChildElement(QStringLiteral("w:rPr")), run.second));
    return largest;
}

// Every run larger than the size takes the size (for complex scripts too).
void capHalfPoints(const QList<QPair<QDomElement, int>>& runs, int halfPoints)
{
    for (const auto& run : runs) {
        QDomElement r = run.first;
        QDomElement rPr = r.firstChildElement(QStringLiteral("w:rPr"));
        if (halfPointsOf(rPr, run.second) <= halfPoints)
            continue;
        if (rPr.isNull()) {
            rPr = r.ownerDocument().createElement(QStringLiteral("w:rPr"));
            r.insertBefore(rPr, QDomNode());
        }
        for (const char* name : {"w:sz", "w:szCs"})
            ensureFirstChild(rPr, QLatin1String(name), runPropertyOrder()).setAttribute(Val, QString::number(halfPoints));
    }
}

} // namespace

RowNeeds needsOf(const QDomElement& row)
{
    RowNeeds needs;
    const QDomElement trPr = row.firstChildElement(QStringLiteral("w:trPr"));
    needs.gridBefore = intAttribute(trPr.firstChildElement(QStringLiteral("w:gridBefore")), Val, 0);
    int column = needs.gridBefore;
    for (const QDomElement& tc : wrappedChildren(row, QStringLiteral("w:tc"))) {
        const QDomElement tcPr = tc.firstChildElement(QStringLiteral("w:tcPr"));
        const int span = std::max(1, intAttribute(tcPr.firstChildElement(QStringLiteral("w:gridSpan")), Val, 1));
        needs.spans << span;
        QMap<int, int> widest;
        for (const QDomElement& p : wrappedChildren(tc, QStringLiteral("w:p")))
            wordsOfParagraph(p, widest);
        for (auto it = widest.cbegin(); it != widest.cend(); ++it) {
            if (it.value() > 0)
                needs.words << WordNeed{column, span, it.key(), it.value()};
        }
        column += span;
    }
    return needs;
}

RunLook lookOf(const QDomElement& run, const QDomElement& paragraph)
{
    const QDomElement markProperties =
        paragraph.firstChildElement(QStringLiteral("w:pPr")).firstChildElement(QStringLiteral("w:rPr"));
    const QDomElement rPr = run.firstChildElement(QStringLiteral("w:rPr"));
    return {halfPointsOf(rPr, halfPointsOf(markProperties, DefaultHalfPoints)), boldIn(rPr, boldIn(markProperties, false))};
}

WordNeed widestWord(const QString& text, const RunLook& look, int first, int span)
{
    ParagraphWords words(nullptr);
    words.addText(text, look.halfPoints, look.bold ? 108 : 100);
    words.endLine();
    return WordNeed{first, span, look.halfPoints, look.halfPoints > 0 ? words.one() : 0};
}

int needWidth(const WordNeed& need, int largestHalfPoints)
{
    if (need.halfPoints <= 0)
        return need.units;
    const int size = largestHalfPoints > 0 ? std::min(need.halfPoints, largestHalfPoints) : need.halfPoints;
    // hundred-thousandths of an em at size / 2 points, 20 twips to the point
    return int((qint64(need.units) * size + 9999) / 10000);
}

int wordWidth(const QString& word, int halfPoints, bool bold)
{
    qint64 units = 0;
    for (const QChar c : word)
        units += qint64(advance(c)) * (bold ? 108 : 100);
    return needWidth(WordNeed{0, 1, halfPoints, int(units)}, 0);
}

int sectionTextWidth(const QDomElement& table)
{
    return sectionOf(table).text;
}

QVector<int> shareWidth(const QVector<int>& weights, const QVector<int>& minimums, int target)
{
    const int n = weights.size();
    QVector<bool> atMinimum(n, false);
    QVector<double> share(n, 0);
    for (;;) {
        double rest = target;
        double weightSum = 0;
        for (int i = 0; i < n; ++i) {
            if (atMinimum[i])
                rest -= minimums.value(i);
            else
                weightSum += std::max(1, weights[i]);
        }
        bool changed = false;
        for (int i = 0; i < n; ++i) {
            if (atMinimum[i])
                continue;
            share[i] = weightSum > 0 ? std::max(0.0, rest) * std::max(1, weights[i]) / weightSum : 0;
            if (share[i] < minimums.value(i)) {
                atMinimum[i] = true;
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    // Whole twips adding up to the shares' sum.
    QVector<int> widths(n, 0);
    double sum = 0;
    int given = 0;
    for (int i = 0; i < n; ++i) {
        sum += atMinimum[i] ? minimums.value(i) : share[i];
        const int upTo = int(std::lround(sum));
        widths[i] = std::max(atMinimum[i] ? minimums.value(i) : 0, upTo - given);
        given += widths[i];
    }
    return widths;
}

namespace {

using Ranges = QVector<QPair<int, int>>;

bool inRanges(const Ranges& ranges, int column)
{
    if (ranges.isEmpty())
        return true;
    for (const auto& r : ranges) {
        if (column >= r.first && column <= r.second)
            return true;
    }
    return false;
}

// The element of the body (or of the cell, content control...) that holds the table.
QDomNode topLevelOf(const QDomElement& table)
{
    QDomNode top = table;
    while (!top.parentNode().isNull() && top.parentNode().nodeName() == QLatin1String("w:sdtContent")
           && top.parentNode().childNodes().size() == 1)
        top = top.parentNode().parentNode();
    return top;
}

// The column groups of a table too wide for the room: each holds the first
// key columns and as many of the next ones as fit, the groups as even as
// the widths allow. One group when the columns fit, or when not even one
// column beside the key ones would.
QList<Ranges> columnGroups(const QVector<int>& minimums, int keyColumns, int room)
{
    const int count = minimums.size();
    if (keyColumns < 1 || keyColumns >= count)
        return {};
    int key = 0;
    for (int c = 0; c < keyColumns; ++c)
        key += minimums[c];
    // The fewest groups, filled in turn.
    QList<QPair<int, int>> greedy;
    for (int start = keyColumns; start < count;) {
        int end = start;
        int width = key + minimums[start];
        if (width > room)
            return {};
        while (end + 1 < count && width + minimums[end + 1] <= room)
            width += minimums[++end];
        greedy << qMakePair(start, end);
        start = end + 1;
    }
    // As many groups, the columns shared out evenly where they fit so.
    const int n = greedy.size();
    QList<QPair<int, int>> even;
    const int columns = count - keyColumns;
    for (int g = 0, start = keyColumns; g < n; ++g) {
        const int end = keyColumns + columns * (g + 1) / n - 1;
        int width = key;
        for (int c = start; c <= end; ++c)
            width += minimums[c];
        if (width > room) {
            even.clear();
            break;
        }
        even << qMakePair(start, end);
        start = end + 1;
    }
    QList<Ranges> groups;
    for (const auto& range : even.isEmpty() ? greedy : even)
        groups << Ranges{qMakePair(0, keyColumns - 1), range};
    return groups;
}

// Gives the table (or the column group of it that `kept` names: empty for
// every column) its widths: the target shared out above the minimums, the
// grid, the table's width and indent, every cell's width; columns left out
// are taken out of the grid and of each row.
void layOut(const QDomElement& table, const QList<LaidRow>& rows, const QVector<int>& weights,
            const QVector<int>& minimums, int target, const Section& section, int capped, const Ranges& kept)
{
    const int count = weights.size();
    QVector<int> keptWeights;
    QVector<int> keptMinimums;
    for (int c = 0; c < count; ++c) {
        if (inRanges(kept, c)) {
            keptWeights << weights[c];
            keptMinimums << minimums[c];
        }
    }
    const QVector<int> shared = shareWidth(keptWeights, keptMinimums, target);
    QVector<int> widths(count, 0);
    int total = 0;
    for (int c = 0, k = 0; c < count; ++c) {
        if (inRanges(kept, c)) {
            widths[c] = shared[k++];
            total += widths[c];
        }
    }
    QDomElement tblPr = table.firstChildElement(QStringLiteral("w:tblPr"));
    const QList<QDomElement> columns =
        wrappedChildren(table.firstChildElement(QStringLiteral("w:tblGrid")), QStringLiteral("w:gridCol"));
    for (int c = 0; c < count && c < columns.size(); ++c) {
        QDomElement column = columns[c];
        if (inRanges(kept, c))
            column.setAttribute(W, QString::number(widths[c]));
        else
            column.parentNode().removeChild(column);
    }
    setWidth(ensureFirstChild(tblPr, QStringLiteral("w:tblW"), tablePropertyOrder()), total);
    if (section.text > 0 && total > section.text) {
        // Words that do not fit the text width even with narrow margins: the
        // table reaches into the page margins, centred on the page.
        tblPr.removeChild(tblPr.firstChildElement(QStringLiteral("w:jc")));
        setWidth(ensureFirstChild(tblPr, QStringLiteral("w:tblInd"), tablePropertyOrder()),
                 std::max(0, (section.page - total) / 2) - section.left);
    }
    for (const LaidRow& row : rows) {
        if (!row.frozen.isNull()) {
            DocxFrozenRows::setLayout(row.frozen, {widths, capped, kept});
            continue;
        }
        int column = row.needs.gridBefore;
        for (int i = 0; i < row.needs.spans.size(); ++i) {
            const int span = row.needs.spans.at(i);
            int width = 0;
            int keptSpan = 0;
            for (int c = column; c < column + span && c < count; ++c) {
                if (inRanges(kept, c)) {
                    width += widths[c];
                    ++keptSpan;
                }
            }
            column += span;
            QDomElement cell = row.cells.at(i);
            if (!kept.isEmpty() && keptSpan == 0) {
                cell.parentNode().removeChild(cell);
                continue;
            }
            QDomElement tcPr = ensureFirstChild(cell, QStringLiteral("w:tcPr"), {});
            if (width > 0)
                setWidth(ensureFirstChild(tcPr, QStringLiteral("w:tcW"), DocxXml::cellPropertyOrder()), width);
            QDomElement gridSpan = tcPr.firstChildElement(QStringLiteral("w:gridSpan"));
            if (!kept.isEmpty() && !gridSpan.isNull())
                gridSpan.setAttribute(Val, QString::number(keptSpan));
        }
    }
}

} // namespace

void spanWidth(const QDomElement& table, int keyColumns)

{
    if (table.isNull() || nestedInCell(table))
        return;
    QDomElement tblPr = ensureFirstChild(table, QStringLiteral("w:tblPr"), {});
    QDomElement grid = table.firstChildElement(QStringLiteral("w:tblGrid"));
    const QList<QDomElement> columns = wrappedChildren(grid, QStringLiteral("w:gridCol"));
    const int count = columns.size();
    if (count == 0)
        return;
    QVector<int> weights;
    int gridSum = 0;
    for (const QDomElement& col : columns) {
        weights << std::max(0, intAttribute(col, W, 0));
        gridSum += weights.last();
    }
    const QDomElement tblW = tblPr.firstChildElement(QStringLiteral("w:tblW"));
    const int templateWidth = tblW.attribute(QStringLiteral("w:type")) == QLatin1String("dxa") && intAttribute(tblW, W, 0) > 0
        ? intAttribute(tblW, W, 0)
        : gridSum;
    Section section = sectionOf(table);
    int target = std::max(templateWidth, section.text);
    if (target <= 0)
        return;

    // Every cell's widest word at each size, of the rows in the DOM and of
    // the frozen ones alike: the columns' needs at any text size follow from
    // them without reading a row again.
    const QList<LaidRow> rows = rowsOf(table);
    const QList<QPair<QDomElement, int>> runs = runsOf(table);
    QVector<WordNeed> needs;
    int written = largestHalfPoints(runs);
    for (const LaidRow& row : rows) {
        needs += row.needs.words;
        written = std::max(written, row.largestHalfPoints);
    }
    // The widest word of each column's own cells, and of the cells spanning
    // columns, when no text is larger than the size (0: as written).
    QList<CellNeed> spanned;
    QVector<int> words;
    const auto measure = [&](int largest) {
        spanned.clear();
        words = QVector<int>(count, 0);
        for (const WordNeed& need : qAsConst(needs)) {
            const int widest = needWidth(need, largest);
            if (widest <= 0 || need.first >= count)
                continue;
            if (need.span == 1)
                words[need.first] = std::max(words[need.first], widest);
            else
                spanned << CellNeed{need.first, std::min(need.span, count - need.first), widest};
        }
        std::sort(spanned.begin(), spanned.end(), [](const CellNeed& a, const CellNeed& b) { return a.span < b.span; });
    };
    measure(0);

    // No single word may claim more than this share of the table.
    const int cap = target * 2 / 5;
    const auto minimumsWith = [&](int margins) {
        QVector<int> minimums(count, 0);
        for (int c = 0; c < count; ++c)
            minimums[c] = words[c] > 0 ? std::min(cap, words[c] + margins + CellSlack) : 0;
        // A word in a merged cell needs the columns under it together; what
        // they lack is added in proportion to their widths.
        for (const CellNeed& need : spanned) {
            int have = 0;
            int weight = 0;
            for (int c = need.first; c < need.first + need.span; ++c) {
                have += minimums[c];
                weight += std::max(1, weights[c]);
            }
            const int lack = std::min(cap, need.width + margins + CellSlack) - have;
            for (int c = need.first; lack > 0 && c < need.first + need.span; ++c)
                minimums[c] += int(std::ceil(double(lack) * std::max(1, weights[c]) / weight));
        }
        return minimums;
    };
    // The cells keep the table's margins while the words fit with them;
    // otherwise the margins narrow before a word would have to break.
    const int tableMargins = cellMargins(tblPr.firstChildElement(QStringLiteral("w:tblCellMar")), 2 * DefaultCellMargin);
    int margins = tableMargins;
    QVector<int> minimums = minimumsWith(margins);
    for (int narrower : {2 * NarrowCellMargin, 2 * NarrowestCellMargin}) {
        if (std::accumulate(minimums.cbegin(), minimums.cend(), 0) <= target || narrower >= margins)
            break;
        margins = narrower;
        minimums = minimumsWith(margins);
    }
    // Words that do not fit even the page itself would run off its edge: the
    // table's text gets smaller, half a point at a time, until they fit or
    // reach the smallest size. The size is sought on the words kept, then
    // given to the runs in the DOM and to the frozen rows once.
    const auto tooWide = [&] {
        return std::accumulate(minimums.cbegin(), minimums.cend(), 0) > section.page - 2 * PageEdge;
    };
    int capped = 0;
    if (section.page > 0 && tooWide()) {
        for (int size = written - 1; size >= SmallestHalfPoints && tooWide(); --size) {
            capped = size;
            measure(capped);
            minimums = minimumsWith(margins);
        }
        if (capped > 0)
            capHalfPoints(runs, capped);
    }
    // Words that do not fit the page even at the smallest size: the section
    // turns to A3 landscape, whose width takes a table of many cycles.
    if (section.page > 0 && section.page < A3Long && tooWide()) {
        QDomElement size = sectionPropertiesOf(table).firstChildElement(QStringLiteral("w:pgSz"));
        size.setAttribute(W, QString::number(A3Long));
        size.setAttribute(QStringLiteral("w:h"), QString::number(A3Short));
        size.setAttribute(QStringLiteral("w:orient"), QStringLiteral("landscape"));
        section = sectionOf(table);
        target = std::max(templateWidth, section.text);
    }
    if (margins != tableMargins) {
        QDomElement cellMar = ensureFirstChild(tblPr, QStringLiteral("w:tblCellMar"), tablePropertyOrder());
        for (const char* side : {"w:left", "w:right"})
            setWidth(ensureFirstChild(cellMar, QLatin1String(side),
                                      {"w:top", "w:left", "w:start", "w:bottom", "w:right", "w:end"}),
                     margins / 2);
    }

    // Words that do not fit even A3 at the smallest size: the table is split
    // into column groups one after another, each repeating the columns that
    // name its rows, each within the page.
    QList<Ranges> groups;
    if (section.page > 0 && tooWide())
        groups = columnGroups(minimums, keyColumns, section.page - 2 * PageEdge);
    if (groups.size() <= 1) {
        layOut(table, rows, weights, minimums, target, section, capped, {});
        return;
    }
    // Every group is made from the table as it stands now: copies follow it,
    // each on a page of its own.
    QList<QDomElement> tables = {table};
    QDomNode after = topLevelOf(table);
    QDomNode parent = after.parentNode();
    for (int g = 1; g < groups.size(); ++g) {
        QDomElement pageBreak = table.ownerDocument().createElement(QStringLiteral("w:p"));
        QDomElement run = table.ownerDocument().createElement(QStringLiteral("w:r"));
        QDomElement br = table.ownerDocument().createElement(QStringLiteral("w:br"));
        br.setAttribute(QStringLiteral("w:type"), QStringLiteral("page"));
        run.appendChild(br);
        pageBreak.appendChild(run);
        parent.insertAfter(pageBreak, after);
        const QDomElement copy = table.cloneNode(true).toElement();
        parent.insertAfter(copy, pageBreak);
        tables << copy;
        after = copy;
    }
    for (int g = 0; g < groups.size(); ++g)
        layOut(tables.at(g), g == 0 ? rows : rowsOf(tables.at(g)), weights, minimums, target, section, capped,
               groups.at(g));
}

} // namespace DocxTableLayout
