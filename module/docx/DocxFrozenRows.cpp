#include "docx/DocxFrozenRows.h"

#include "docx/DocxXml.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QVarLengthArray>

#include <zlib.h>

#include <algorithm>

namespace DocxFrozenRows {

namespace {

// An open chunk reads "velka-rows-open" and a line break, then per row its
// needs and its marked bytes. A closed one reads
//   "velka-rows <rows> <largest size> <needs> <layout size> <widths> <kept> <bytes>"
// with the bytes compressed and in Base64 and "-" for a list that is empty.
// In the marked bytes, a marker takes the place of what the layout decides:
// \1 <kind> <numbers> \2, kinds
//   N  the row's needs ("first:span:size:units" separated by ";"), before the row;
//      a stamped row's only the words wider than the chunk's stamped rows needed before
//   C  "first,span" of the cell that starts here
//   W  the cell's width as written ("w:w" of "w:tcW")
//   S  the cell's span as written ("w:val" of "w:gridSpan")
//   Z  a run's size as written ("w:val" of "w:sz")
//   X  "size,value" of the run's "w:szCs"
//   Y  the run's size, where a run without "w:szCs" gets one when it is made smaller
//   E  the end of the row's last cell
// Rows written by a stamp are held as the stamp's pieces, once, and each
// row's values:
//   \1 P <piece> \3 <piece> ... \4   the pieces, for the rows after it
//   \1 V <value> \3 <value> ... \2   a row: the pieces with the values between
// None of \1 to \4 can stand in a document's XML.
const QString OpenPrefix = QStringLiteral("velka-rows-open\n");
const QString ClosedPrefix = QStringLiteral("velka-rows ");
constexpr QChar Begin = QChar(1);
constexpr QChar End = QChar(2);
constexpr QChar Next = QChar(3);
constexpr QChar PiecesEnd = QChar(4);
// An open chunk is closed past this many characters.
constexpr int ChunkCharacters = 1 << 19;

const QString W = QStringLiteral("w:w");

// Appends the number as QString::number() writes it.
void appendNumber(QString& out, int value)
{
    char digits[12];
    int n = 0;
    unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0)
        out += QLatin1Char('-');
    while (n > 0)
        out += QLatin1Char(digits[--n]);
}

template <class Words>
void appendNeedsText(QString& out, const Words& words)
{
    bool first = true;
    for (const auto& w : words) {
        if (!first)
            out += QLatin1Char(';');
        first = false;
        appendNumber(out, w.first);
        out += QLatin1Char(':');
        appendNumber(out, w.span);
        out += QLatin1Char(':');
        appendNumber(out, w.halfPoints);
        out += QLatin1Char(':');
        appendNumber(out, w.units);
    }
}

QString needsText(const QVector<DocxTableLayout::WordNeed>& words)
{
    QString text;
    appendNeedsText(text, words);
    return text.isEmpty() ? QStringLiteral("-") : text;
}

void readNeeds(const QStringRef& text, QVector<DocxTableLayout::WordNeed>& words)
{
    if (text == QLatin1String("-"))
        return;
    for (const QStringRef& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QVector<QStringRef> f = part.split(QLatin1Char(':'));
        if (f.size() == 4)
            words << DocxTableLayout::WordNeed{f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3].toInt()};
    }
}

// Keeps the word in into when it is the widest of its cell position and
// size; true when it is (into then holds it).
bool widen(QVector<DocxTableLayout::WordNeed>& into, const DocxTableLayout::WordNeed& w)
{
    auto same = std::find_if(into.begin(), into.end(), [&](const DocxTableLayout::WordNeed& n) {
        return n.first == w.first && n.span == w.span && n.halfPoints == w.halfPoints;
    });
    if (same == into.end())
        into << w;
    else if (w.units > same->units)
        same->units = w.units;
    else
        return false;
    return true;
}

// Keeps the widest of the words of one cell position and size.
void mergeNeeds(QVector<DocxTableLayout::WordNeed>& into, const QVector<DocxTableLayout::WordNeed>& words)
{
    for (const auto& w : words)
        widen(into, w);
}

struct Heading
{
    int rows = 0;
    int largest = 0;
    QVector<DocxTableLayout::WordNeed> needs;
    Layout layout;
    int payload = -1; // where the bytes start in the comment
};

bool readHeading(const QString& text, Heading& h)
{
    if (!text.startsWith(ClosedPrefix))
        return false;
    int at = ClosedPrefix.size();
    QVector<QStringRef> fields;
    for (int i = 0; i < 6; ++i) {
        const int space = text.indexOf(QLatin1Char(' '), at);
        if (space < 0)
            return false;
        fields << text.midRef(at, space - at);
        at = space + 1;
    }
    bool ok = false;
    h.rows = fields[0].toInt(&ok);
    if (!ok)
        return false;
    h.largest = fields[1].toInt();
    readNeeds(fields[2], h.needs);
    h.layout.largestHalfPoints = fields[3].toInt();
    if (fields[4] != QLatin1String("-")) {
        for (const QStringRef& w : fields[4].split(QLatin1Char(',')))
            h.layout.gridWidths << w.toInt();
    }
    if (fields[5] != QLatin1String("-")) {
        for (const QStringRef& range : fields[5].split(QLatin1Char(','))) {
            const QVector<QStringRef> ends = range.split(QLatin1Char('-'));
            if (ends.size() == 2)
                h.layout.kept << qMakePair(ends[0].toInt(), ends[1].toInt());
        }
    }
    h.payload = at;
    return true;
}

QString headingText(const Heading& h)
{
    QStringList widths;
    for (int w : h.layout.gridWidths)
        widths << QString::number(w);
    QStringList kept;
    for (const auto& range : h.layout.kept)
        kept << QStringLiteral("%1-%2").arg(range.first).arg(range.second);
    return ClosedPrefix
        + QStringLiteral("%1 %2 %3 %4 %5 %6 ")
              .arg(h.rows)
              .arg(h.largest)
              .arg(needsText(h.needs))
              .arg(h.layout.largestHalfPoints)
              .arg(widths.isEmpty() ? QStringLiteral("-") : widths.join(QLatin1Char(',')))
              .arg(kept.isEmpty() ? QStringLiteral("-") : kept.join(QLatin1Char(',')));
}

// Whether the document is written in UTF-8: its declaration names no other encoding.
bool writtenInUtf8(const QDomDocument& document)
{
    const QDomNode first = document.firstChild();
    if (!first.isProcessingInstruction() || first.nodeName() != QLatin1String("xml"))
        return true;
    static const QRegularExpression encoding(QStringLiteral("encoding\\s*=\\s*['\"]([^'\"]*)['\"]"));
    const QRegularExpressionMatch m = encoding.match(first.toProcessingInstruction().data());
    return !m.hasMatch() || m.captured(1).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
}

// Whether anything below the row could be changed or read later, or would
// not be written line for line: only elements and single-line texts pass.
bool settled(const QDomElement& root)
{
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isText() && !node.isCDATASection()) {
            if (node.nodeValue().contains(QLatin1Char('\n')))
                return false;
            continue;
        }
        if (!node.isElement())
            return false;
        const QString name = node.nodeName();
        if (name == QLatin1String("w:sdt") || name == QLatin1String("w:tbl") || name == QLatin1String("w:drawing")
            || name == QLatin1String("w:pict") || name == QLatin1String("w:object") || name.endsWith(QLatin1String(":docPr")))
            return false;
        if (!settled(node.toElement()))
            return false;
    }
    return true;
}

bool isDecimal(const QStringRef& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The node written alone, as the document writes it.
QString written(const QDomNode& node)
{
    return DocxXml::toText(node);
}

// The end of the tag that starts at `from` (its '>'), quoted values skipped; -1 when none.
int tagEnd(const QString& text, int from)
{
    bool quoted = false;
    QChar quote;
    for (int i = from + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == quote)
                quoted = false;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quoted = true;
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return i;
        }
    }
    return -1;
}

// The tag with the value of the attribute replaced by the marker of the kind
// (whose numbers are the prefix and the value); false when the tag has no
// such attribute or its value is no whole number.
bool markAttribute(QStringRef tag, const QString& attribute, QChar kind, const QString& prefix, QString& out,
                   int* value = nullptr)
{
    const QString opening = QLatin1Char(' ') + attribute + QStringLiteral("=\"");
    const int at = tag.indexOf(opening);
    if (at < 0)
        return false;
    const int start = at + opening.size();
    const int close = tag.indexOf(QLatin1Char('"'), start);
    if (close < 0 || !isDecimal(tag.mid(start, close - start)))
        return false;
    const QStringRef number = tag.mid(start, close - start);
    if (value)
        *value = number.toInt();
    out += tag.left(start);
    out += Begin;
    out += kind;
    out += prefix;
    out += number;
    out += End;
    out += tag.mid(close);
    return true;
}

// The row's written text with its markers, or an empty text when the row
// cannot be held so (a cell or run lacks what the layout changes).
QString marked(const QString& text, const DocxTableLayout::RowNeeds& needs)
{
    if (text.contains(Begin) || text.contains(End) || !text.startsWith(QLatin1String("<w:tr")))
        return {};
    QString out;
    out.reserve(text.size() + text.size() / 8);
    QVector<QStringRef> stack;
    int cell = -1;
    int column = needs.gridBefore;
    int widths = 0;
    bool runHasSize = false;
    int lastSize = -1;   // the size of the run's "w:sz" just written, until the next tag
    int runSize = 0;
    int from = 0;
    for (int lt = text.indexOf(QLatin1Char('<')); lt >= 0; lt = text.indexOf(QLatin1Char('<'), from)) {
        out += text.midRef(from, lt - from);
        const int gt = tagEnd(text, lt);
        if (gt < 0)
            return {};
        const QStringRef tag = text.midRef(lt, gt - lt + 1);
        from = gt + 1;
        const bool closing = tag.startsWith(QLatin1String("</"));
        int nameEnd = closing ? 2 : 1;
        while (nameEnd < tag.size() && tag.at(nameEnd) != QLatin1Char(' ') && tag.at(nameEnd) != QLatin1Char('/')
               && tag.at(nameEnd) != QLatin1Char('>'))
            ++nameEnd;
        const QStringRef name = tag.mid(closing ? 2 : 1, nameEnd - (closing ? 2 : 1));
        const QStringRef parent = stack.isEmpty() ? QStringRef() : stack.last();
        const bool inRunProperties = stack.size() >= 2 && parent == QLatin1String("w:rPr")
            && stack.at(stack.size() - 2) == QLatin1String("w:r");
        if (lastSize >= 0 && !(name == QLatin1String("w:szCs") && !closing && inRunProperties)) {
            out += Begin;
            out += QLatin1Char('Y');
            out += QString::number(lastSize);
            out += End;
        }
        lastSize = -1;
        if (closing) {
            if (stack.isEmpty() || stack.last() != name)
                return {};
            stack.removeLast();
            if (name == QLatin1String("w:r") && !runHasSize)
                return {};
            if (name == QLatin1String("w:tr")) {
                out += Begin;
                out += QLatin1Char('E');
                out += End;
            }
            out += tag;
            continue;
        }
        const bool selfClosing = tag.endsWith(QLatin1String("/>"));
        bool done = false;
        if (name == QLatin1String("w:tc") && parent == QLatin1String("w:tr")) {
            if (++cell >= needs.spans.size())
                return {};
            out += Begin;
            out += QLatin1Char('C');
            out += QStringLiteral("%1,%2").arg(column).arg(needs.spans.at(cell));
            out += End;
            column += needs.spans.at(cell);
        } else if (name == QLatin1String("w:tcW") && parent == QLatin1String("w:tcPr")) {
            if (!tag.contains(QLatin1String(" w:type=\"dxa\"")) || !markAttribute(tag, W, QLatin1Char('W'), QString(), out))
                return {};
            ++widths;
            done = true;
        } else if (name == QLatin1String("w:gridSpan") && parent == QLatin1String("w:tcPr")) {
            done = markAttribute(tag, QStringLiteral("w:val"), QLatin1Char('S'), QString(), out);
        } else if (name == QLatin1String("w:r")) {
            runHasSize = false;
        } else if (name == QLatin1String("w:sz") && inRunProperties) {
            if (!markAttribute(tag, QStringLiteral("w:val"), QLatin1Char('Z'), QString(), out, &runSize))
                return {};
            runHasSize = true;
            lastSize = runSize;
            done = true;
        } else if (name == QLatin1String("w:szCs") && inRunProperties) {
            // A size for complex scripts without one for the rest: the run is left whole.
            if (!runHasSize
                || !markAttribute(tag, QStringLiteral("w:val"), QLatin1Char('X'), QString::number(runSize) + QLatin1Char(','),
                                  out))
                return {};
            done = true;
        }
        if (!done)
            out += tag;
        if (!selfClosing)
            stack << name;
    }
    out += text.midRef(from);
    if (!stack.isEmpty() || cell + 1 != needs.spans.size() || widths != needs.spans.size())
        return {};
    return out;
}

// A full chunk is compressed fast: it is read once more, when the document is saved.
QByteArray compressed(const QByteArray& bytes)
{
    return qCompress(bytes, 1);
}


int numberAt(const char* at, const char* end, const char** after)
{
    int value = 0;
    while (at < end && *at >= '0' && *at <= '9')
        value = value * 10 + (*at++ - '0');
    *after = at;
    return value;
}

// The width written for a cell, by its first column and span: the same
// cell of every row of a chunk has the same width.
using WidthTexts = QHash<qint64, QByteArray>;

// Writes the marked rows with the layout applied.
void writeRows(const QByteArray& rows, const Layout& layout, QByteArray& out, WidthTexts& widths)
{
    const char* at = rows.constData();
    const char* end = at + rows.size();
    const int cap = layout.largestHalfPoints;
    const auto keptSpan = [&](int first, int span) {
        if (layout.kept.isEmpty())
            return span;
        int count = 0;
        for (const auto& range : layout.kept)
            count += std::max(0, std::min(first + span - 1, range.second) - std::max(first, range.first) + 1);
        return count;
    };
    const auto isKept = [&](int column) {
        if (layout.kept.isEmpty())
            return true;
        for (const auto& range : layout.kept) {
            if (column >= range.first && column <= range.second)
                return true;
        }
        return false;
    };
    int first = 0;
    int span = 1;
    bool skipping = false;
    while (at < end) {
        const char* marker = static_cast<const char*>(memchr(at, 1, size_t(end - at)));
        if (!marker)
            marker = end;
        if (!skipping)
            out.append(at, int(marker - at));
        if (marker == end)
            break;
        const char kind = marker[1];
        const char* close = static_cast<const char*>(memchr(marker, 2, size_t(end - marker)));
        if (!close)
            break;
        const char* p = marker + 2;
        switch (kind) {
        case 'C':
            first = numberAt(p, close, &p);
            span = numberAt(p + 1, close, &p);
            skipping = keptSpan(first, span) == 0;
            break;
        case 'E':
            skipping = false;
            break;
        case 'W': {
            if (skipping)
                break;
            const qint64 key = (qint64(first) << 32) | unsigned(span);
            auto known = widths.constFind(key);
            if (known == widths.cend()) {
                int width = 0;
                if (!layout.gridWidths.isEmpty()) {
                    for (int c = first; c < first + span && c < layout.gridWidths.size(); ++c)
                        width += isKept(c) ? layout.gridWidths.at(c) : 0;
                }
                known = widths.insert(key, width > 0 ? QByteArray::number(width) : QByteArray());
            }
            if (!known.value().isNull())
                out += known.value();
            else
                out.append(marker + 2, int(close - marker - 2));
            break;
        }
        case 'S':
            if (!skipping) {
                if (layout.kept.isEmpty())
                    out.append(marker + 2, int(close - marker - 2));
                else
                    out += QByteArray::number(keptSpan(first, span));
            }
            break;
        case 'Z': {
            const int size = numberAt(p, close, &p);
            if (!skipping)
                out += QByteArray::number(cap > 0 && size > cap ? cap : size);
            break;
        }
        case 'X': {
            const int size = numberAt(p, close, &p);
            if (!skipping) {
                if (cap > 0 && size > cap)
                    out += QByteArray::number(cap);
                else
                    out.append(p + 1, int(close - p - 1));
            }
            break;
        }
        case 'Y': {
            const int size = numberAt(p, close, &p);
            if (!skipping && cap > 0 && size > cap)
                out += "<w:szCs w:val=\"" + QByteArray::number(cap) + "\"/>";
            break;
        }
        default: // N and what is not known: left out
            break;
        }
        at = close + 1;
    }
}

// Hands the rows to write, the stamped ones written out (each values record
// becomes the pieces with its values in between), in batches of whole rows.
template <typename Write>
void expand(const QByteArray& rows, Write write)
{
    if (!rows.contains("\x01P")) {
        write(rows);
        return;
    }
    constexpr int Batch = 1 << 18;
    QByteArray out;
    out.reserve(Batch + (Batch >> 2));
    QVector<QByteArray> pieces;
    const char* at = rows.constData();
    const char* const end = at + rows.size();
    while (at < end) {
        const char* marker = at;
        while (true) {
            marker = static_cast<const char*>(memchr(marker, 1, size_t(end - marker)));
            if (!marker || (marker + 1 < end && (marker[1] == 'P' || marker[1] == 'V')))
                break;
            ++marker;
        }
        if (!marker) {
            out.append(at, int(end - at));
            break;
        }
        out.append(at, int(marker - at));
        const bool isPieces = marker[1] == 'P';
        const char stop = isPieces ? 4 : 2;
        const char* close = static_cast<const char*>(memchr(marker + 2, stop, size_t(end - marker - 2)));
        if (!close)
            close = end;
        const char* p = marker + 2;
        if (isPieces) {
            pieces.clear();
            while (true) {
                const char* next = static_cast<const char*>(memchr(p, 3, size_t(close - p)));
                pieces << QByteArray(p, int((next ? next : close) - p));
                if (!next)
                    break;
                p = next + 1;
            }
        } else {
            int gap = 0;
            while (true) {
                const char* next = static_cast<const char*>(memchr(p, 3, size_t(close - p)));
                if (gap < pieces.size())
                    out += pieces.at(gap);
                ++gap;
                out.append(p, int((next ? next : close) - p));
                if (!next)
                    break;
                p = next + 1;
            }
            for (; gap < pieces.size(); ++gap)
                out += pieces.at(gap);
            if (out.size() >= Batch) {
                write(out);
                out.resize(0);
            }
        }
        at = close < end ? close + 1 : end;
    }
    write(out);
}

// The rows' marked bytes of a chunk (stamped rows as their records), its
// layout in `layout`.
QByteArray rowsOf(const QString& value, Layout& layout)
{
    if (value.startsWith(OpenPrefix)) {
        layout = Layout();
        return value.midRef(OpenPrefix.size()).toUtf8();
    }
    Heading h;
    if (!readHeading(value, h))
        return {};
    layout = h.layout;
    return qUncompress(QByteArray::fromBase64(value.midRef(h.payload).toLatin1()));
}

// The bytes written, handed on in pieces of about a megabyte through one
// buffer that is reused.
class Pieces
{
public:
    explicit Pieces(const std::function<void(const QByteArray&)>& write) : m_write(write)
    {
        m_out.reserve(Size + (Size >> 2));
    }
    QByteArray& out() { return m_out; }
    void handOnWhenFull()
    {
        if (m_out.size() >= Size)
            handOn();
    }
    void handOn()
    {
        if (m_out.isEmpty())
            return;
        m_write(m_out);
        m_out.resize(0);
    }

private:
    static constexpr int Size = 1 << 20;
    const std::function<void(const QByteArray&)>& m_write;
    QByteArray m_out;
};

// Writes the chunk's rows with its layout applied.
void writeChunk(const QString& value, Pieces& pieces)
{
    Layout layout;
    const QByteArray rows = rowsOf(value, layout);
    WidthTexts widths;
    expand(rows, [&](const QByteArray& batch) {
        writeRows(batch, layout, pieces.out(), widths);
        pieces.handOnWhenFull();
    });
}

// The chunks of the document: direct children of its tables.
QList<QDomNode> chunksOf(const QDomDocument& document)
{
    QList<QDomNode> chunks;
    const QDomNodeList tables = document.elementsByTagName(QStringLiteral("w:tbl"));
    for (int i = 0; i < tables.size(); ++i) {
        for (QDomNode n = tables.at(i).firstChild(); !n.isNull(); n = n.nextSibling()) {
            if (isFrozen(n))
                chunks << n;
        }
    }
    return chunks;
}

// A whole number written at `at` (digits only), `at` moved past it.
int readNumber(const QChar*& at, const QChar* end)
{
    int value = 0;
    while (at < end && at->unicode() >= '0' && at->unicode() <= '9')
        value = value * 10 + (at++->unicode() - '0');
    return value;
}

// What the layout reads of an open chunk's text (its rows' needs merged, the
// largest run size); returns the number of rows. Each row's needs are read
// as readNeeds() reads them.
int openSummary(const QString& value, Summary& summary)
{
    int rows = 0;
    QVector<DocxTableLayout::WordNeed> words;
    for (int at = value.indexOf(Begin); at >= 0; at = value.indexOf(Begin, at + 1)) {
        const int close = value.indexOf(End, at);
        if (close < 0)
            break;
        const QChar kind = value.at(at + 1);
        if (kind == QLatin1Char('P')) {
            // The pieces' own markers are read as a row's.
            continue;
        }
        if (kind == QLatin1Char('N')) {
            ++rows;
            words.clear();
            const QChar* p = value.constData() + at + 2;
            const QChar* const end = value.constData() + close;
            while (p < end) {
                int f[4] = {0, 0, 0, 0};
                int n = 0;
                const QChar* const start = p;
                for (; n < 4; ++n) {
                    const QChar* const digits = p;
                    f[n] = readNumber(p, end);
                    if (p == digits)
                        break;
                    if (n < 3) {
                        if (p == end || *p != QLatin1Char(':'))
                            break;
                        ++p;
                    }
                }
                // A part other than four whole numbers is skipped, as readNeeds skips it.
                const bool whole = n == 4 && (p == end || *p == QLatin1Char(';'));
                if (whole)
                    words << DocxTableLayout::WordNeed{f[0], f[1], f[2], f[3]};
                while (p < end && *p != QLatin1Char(';'))
                    ++p;
                if (p < end)
                    ++p;
                if (!whole && p == start)
                    break;
            }
            mergeNeeds(summary.words, words);
        } else if (kind == QLatin1Char('Z')) {
            summary.largestHalfPoints = std::max(summary.largestHalfPoints, value.midRef(at + 2, close - at - 2).toInt());
        }
        at = close;
    }
    return rows;
}

// A new open chunk of the record, its text given room for a whole chunk at
// once: rows appended to it are then never copied as the text grows.
QDomComment openChunk(QDomDocument document, const QString& record)
{
    QString text;
    text.reserve(std::max(OpenPrefix.size() + record.size(), ChunkCharacters + (ChunkCharacters >> 3)));
    text += OpenPrefix;
    text += record;
    return document.createComment(text);
}

} // namespace

QString markedRow(const QDomElement& row, const DocxTableLayout::RowNeeds& needs)
{
    if (row.isNull() || row.nodeName() != QLatin1String("w:tr") || !writtenInUtf8(row.ownerDocument()) || !settled(row))
        return {};
    for (QDomElement e = row.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString name = e.nodeName();
        if (name != QLatin1String("w:trPr") && name != QLatin1String("w:tblPrEx") && name != QLatin1String("w:tc"))
            return {};
    }
    return marked(written(row), needs);
}

void appendNeedsRecord(QString& out, const QVector<DocxTableLayout::WordNeed>& words)
{
    out += Begin;
    out += QLatin1Char('N');
    appendNeedsText(out, words);
    out += End;
}

bool freeze(const QDomElement& row, QDomComment& open)
{
    QDomNode table = row.parentNode();
    if (table.nodeName() != QLatin1String("w:tbl"))
        return false;
    const DocxTableLayout::RowNeeds needs = DocxTableLayout::needsOf(row);
    const QString bytes = markedRow(row, needs);
    if (bytes.isEmpty())
        return false;
    QString record;
    record.reserve(bytes.size() + 16 * needs.words.size() + 2);
    appendNeedsRecord(record, needs.words);
    record += bytes;
    if (!open.isNull() && open.parentNode() == table && open.nextSibling() == row && open.data().startsWith(OpenPrefix)) {
        open.appendData(record);
        table.removeChild(row);
    } else {
        close(open);
        open = openChunk(row.ownerDocument(), record);
        table.replaceChild(open, row);
    }
    if (open.length() > ChunkCharacters)
        close(open);
    return true;
}

QString piecesRecord(const QVector<QString>& pieces)
{
    QString out;
    out += Begin;
    out += QLatin1Char('P');
    for (int i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            out += Next;
        out += pieces.at(i);
    }
    out += PiecesEnd;
    return out;
}

QDomComment appendStamped(QDomNode table, QDomComment& open, const QString& pieces,
                          const QVector<DocxTableLayout::WordNeed>& words, const QString& values, QDomNode& piecesIn,
                          ChunkWords& known)
{
    const bool appending =
        !open.isNull() && open.parentNode() == table && open.nextSibling().isNull() && open.data().startsWith(OpenPrefix);
    if (!appending || known.chunk != open)
        known.widest.clear();
    QVarLengthArray<DocxTableLayout::WordNeed, 64> wider;
    for (const DocxTableLayout::WordNeed& w : words) {
        if (widen(known.widest, w))
            wider.append(w);
    }
    QString record;
    record.reserve(values.size() + 2 + 16 * wider.size());
    record += Begin;
    record += QLatin1Char('N');
    appendNeedsText(record, wider);
    record += End;
    record += values;
    if (appending) {
        if (piecesIn != open)
            open.appendData(pieces);
        open.appendData(record);
    } else {
        close(open);
        open = openChunk(table.ownerDocument(), pieces + record);
        table.appendChild(open);
    }
    piecesIn = open;
    known.chunk = open;
    const QDomComment chunk = open;
    if (open.length() > ChunkCharacters)
        close(open);
    return chunk;
}

QDomComment appendFrozen(QDomNode table, QDomComment& open, const QString& record)
{
    if (!open.isNull() && open.parentNode() == table && open.nextSibling().isNull() && open.data().startsWith(OpenPrefix)) {
        open.appendData(record);
    } else {
        close(open);
        open = openChunk(table.ownerDocument(), record);
        table.appendChild(open);
    }
    const QDomComment chunk = open;
    if (open.length() > ChunkCharacters)
        close(open);
    return chunk;
}

void close(QDomComment& open)
{
    if (open.isNull())
        return;
    const QString value = open.data();
    if (value.startsWith(OpenPrefix)) {
        Heading h;
        Summary summary;
        h.rows = openSummary(value, summary);
        h.needs = summary.words;
        h.largest = summary.largestHalfPoints;
        open.setData(headingText(h)
                     + QString::fromLatin1(compressed(value.midRef(OpenPrefix.size()).toUtf8()).toBase64()));
    }
    open = QDomComment();
}

bool isFrozen(const QDomNode& node)
{
    if (!node.isComment())
        return false;
    const QString value = node.nodeValue();
    return value.startsWith(OpenPrefix) || (value.startsWith(ClosedPrefix) && rowCount(node) > 0);
}

int rowCount(const QDomNode& chunk)
{
    const QString value = chunk.nodeValue();
    if (value.startsWith(OpenPrefix)) {
        int rows = 0;
        for (int at = value.indexOf(Begin); at >= 0 && at + 1 < value.size(); at = value.indexOf(Begin, at + 1))
            rows += value.at(at + 1) == QLatin1Char('N');
        return rows;
    }
    Heading h;
    return readHeading(value, h) ? h.rows : 0;
}

Summary summaryOf(const QDomNode& chunk)
{
    Summary summary;
    const QString value = chunk.nodeValue();
    if (!value.startsWith(OpenPrefix)) {
        Heading h;
        if (readHeading(value, h)) {
            summary.words = h.needs;
            summary.largestHalfPoints = h.largest;
        }
        return summary;
    }
    openSummary(value, summary);
    return summary;
}

void setLayout(const QDomNode& chunk, const Layout& layout)
{
    if (!isFrozen(chunk))
        return;
    QDomComment comment = chunk.toComment();
    QDomComment open = comment;
    close(open);
    const QString value = comment.data();
    Heading h;
    if (!readHeading(value, h))
        return;
    h.layout = layout;
    comment.setData(headingText(h) + value.midRef(h.payload));
}

QByteArray serialise(const QDomDocument& document)
{
    QByteArray out;
    serialiseTo(document, [&](const QByteArray& piece) { out += piece; });
    return out;
}

void serialiseTo(const QDomDocument& document, const std::function<void(const QByteArray&)>& write)
{
    // Each chunk stands in the text as a short comment of its number while
    // the document is written, and is then written out in its place.
    const QList<QDomNode> chunks = chunksOf(document);
    if (chunks.isEmpty()) {
        write(DocxXml::toText(document).toUtf8());
        return;
    }
    QStringList values;
    for (int i = 0; i < chunks.size(); ++i) {
        QDomNode chunk = chunks.at(i);
        values << chunk.nodeValue();
        chunk.setNodeValue(Begin + QStringLiteral("velka-chunk %1").arg(i));
    }
    const QByteArray text = DocxXml::toText(document).toUtf8();
    for (int i = 0; i < chunks.size(); ++i) {
        QDomNode chunk = chunks.at(i);
        chunk.setNodeValue(values.at(i));
    }
    Pieces pieces(write);
    QByteArray& out = pieces.out();
    int from = 0;
    const QByteArray opening = "<!--\x01velka-chunk ";
    for (int at = text.indexOf(opening); at >= 0; at = text.indexOf(opening, from)) {
        const int close = text.indexOf("-->", at);
        if (close < 0)
            break;
        bool ok = false;
        const int index = text.mid(at + opening.size(), close - at - opening.size()).toInt(&ok);
        out.append(text.constData() + from, at - from);
        from = close + 3;
        if (!ok || index < 0 || index >= values.size()) {
            out.append(text.constData() + at, from - at);
            continue;
        }
        writeChunk(values.at(index), pieces);
    }
    out.append(text.constData() + from, text.size() - from);
    pieces.handOn();
}

} // namespace DocxFrozenRows
