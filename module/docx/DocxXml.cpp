/*
 * Reads DOCX XML into DOM trees, edits those trees and writes nodes back as text. Parsing first
 * measures the nesting with a stream reader, then builds the tree, shielding blank-only texts on
 * the way so that they survive. Elements are found by their prefixed names, such as "w:t", because
 * the tree is built with namespace processing off; a part that bound another prefix would not
 * match. The editing helpers change the caller's tree in place, and no state is kept between calls
 * apart from constant tables and patterns. Whole documents are written through DocxFrozenRows,
 * single nodes through the recursive writer here.
 */
#include "docx/DocxXml.h"

#include "docx/DocxFrozenRows.h"

#include <QRegularExpression>
#include <QPair>
#include <QSet>
#include <QVarLengthArray>
#include <QVector>
#include <QXmlStreamReader>

#include <algorithm>

namespace DocxXml {

// Relationship types and namespaces are compared as plain strings by readers of the format, so
// these values must stay exact to the letter.
const char* const ImageRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const char* const WordprocessingDrawingNs =
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
const char* const DrawingMainNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char* const DrawingPictureNs = "http://schemas.openxmlformats.org/drawingml/2006/picture";

namespace {

// Visits the nodes below root in document order until visit returns false.
template <typename Visit>
void walkDescendants(const QDomElement& root, Visit visit)
{
    // The walk uses no recursion and does not visit root itself. It steps from the current node,
    // so a visitor must not detach that node; code that restructures the tree should collect with
    // descendants first.
    if (root.isNull())
        return;
    QDomNode node = root.firstChild();
    while (!node.isNull()) {
        if (!visit(node))
            return;
        if (node.hasChildNodes()) {
            node = node.firstChild();
            continue;
        }
        // Climbs until some ancestor has a next sibling. Root is tested right after each step up,
        // before its own siblings are looked at, which keeps the walk inside the subtree.
        while (!node.isNull() && node.nextSibling().isNull()) {
            node = node.parentNode();
            if (node == root)
                return;
        }
        if (!node.isNull())
            node = node.nextSibling();
    }
}

// Blanks of a blank-only "w:t" are moved into a private-use range before
// parsing and moved back afterwards.
constexpr ushort BlankShift = 0xE000;

// Matches the shifted forms of the four XML blanks: a space, U+0020, becomes U+E020, a tab U+E009,
// and the line ends U+E00A and U+E00D.
bool isShiftedBlank(QChar c)
{
    const ushort u = c.unicode();
    return u == BlankShift + ' ' || u == BlankShift + '\t' || u == BlankShift + '\n'
        || u == BlankShift + '\r';
}

// Undoes the shift made in parse. A text is moved back when it consists of shifted blanks
// throughout, so private-use characters mixed with other text stay as they are.
void restoreBlanks(const QDomElement& root)
{
    for (QDomElement t : descendants(root, QStringLiteral("w:t"))) {
        QDomNode node = t.firstChild();
        if (!node.isText())
            continue;
        QString data = node.toText().data();
        // The empty check is needed because all_of is true for an empty range.
        if (data.isEmpty() || !std::all_of(data.begin(), data.end(), isShiftedBlank))
            continue;
        for (QChar& c : data)
            c = QChar(ushort(c.unicode() - BlankShift));
        node.toText().setData(data);
    }
}

} // namespace

// Counts open elements without building a tree, so too deep an input is refused before the DOM
// parser and the recursive appendNode meet it. An element at exactly DepthLimit passes; the next
// level down fails. The error text is written only when the caller gave a pointer.
bool withinDepth(const QByteArray& bytes, QString* error)
{
    QXmlStreamReader reader(bytes);
    int depth = 0;
    // The reader also reports its end after a syntax error, so malformed input leaves the loop
    // instead of spinning in it.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > DepthLimit) {
            if (error)
                *error = QStringLiteral("вложенность элементов XML больше %1 уровней (строка %2) — больше предела "
                                        "для шаблонов и отчетов; файл не прочитан")
                             .arg(QString::number(DepthLimit), QString::number(reader.lineNumber()));
            return false;
        }
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    // A malformed text is left to the parser, which says where.
    return true;
}

// Fills document from the bytes, or leaves it cleared and returns false, so a caller does not get
// a half-built tree. QDomDocument drops text nodes made of blanks alone, which would lose the
// space between two words held in a run of its own; shifting such blanks out of the way before
// parsing prevents that.
bool parse(const QByteArray& bytes, QDomDocument& document, QString* error)
{
    if (!withinDepth(bytes, error)) {
        document.clear();
        return false;
    }
    // The blank required before any attributes keeps "w:tab" and "w:tbl" from matching as "w:t".
    // Group 2 holds the blanks, and they must fill the element completely.
    static const QRegularExpression blankText(QStringLiteral("(<w:t(?:\\s[^>]*)?>)([ \\t\\r\\n]+)(</w:t>)"));
    QString text = QString::fromUtf8(bytes);
    bool shifted = false;
    if (text.contains(blankText)) {
        QString out;
        out.reserve(text.size());
        int last = 0;
        auto it = blankText.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            // Copies everything up to the blanks, opening tag included. For "<w:t> </w:t>" group 2
            // spans 5 to 6: characters 0 to 4 are copied, the space goes out as U+E020, and the
            // closing tag follows with the next slice, from 6.
            out += text.midRef(last, m.capturedStart(2) - last);
            for (QChar c : m.capturedRef(2))
                out += QChar(ushort(c.unicode() + BlankShift));
            last = m.capturedEnd(2);
        }
        out += text.midRef(last);
        text = out;
        shifted = true;
    }
    QString message;
    int line = 0;
    int column = 0;
    // Parsing the original bytes keeps the declared encoding; only a shifted
    // text is handed over as a string.
    const bool ok = shifted ? document.setContent(text, false, &message, &line, &column)
                            : document.setContent(bytes, false, &message, &line, &column);
    if (!ok) {
        if (error)
            *error = QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column);
        document.clear();
        return false;
    }
    // Must run before the tree is handed out, or the private-use characters would show up as text
    // in the document.
    if (shifted)
        restoreBlanks(document.documentElement());
    return true;
}

QByteArray serialise(const QDomDocument& document)
{
    return DocxFrozenRows::serialise(document);
}

void serialiseTo(const QDomDocument& document, const std::function<void(const QByteArray&)>& write)
{
    DocxFrozenRows::serialiseTo(document, write);
}

// The runs between characters to escape are appended whole, as most texts have none.
void appendEscaped(QString& out, const QString& text, bool attribute)
{
    // The pointer run marks the start of the part not yet copied. For "a<b" the loop appends "a"
    // and then "&lt;", moves run to "b", and the tail is appended after the loop.
    const QChar* const begin = text.constData();
    const QChar* const end = begin + text.size();
    const QChar* run = begin;
    for (const QChar* c = begin; c != end; ++c) {
        QLatin1String escaped;
        switch (c->unicode()) {
        case '<': escaped = QLatin1String("&lt;"); break;
        case '>': escaped = QLatin1String("&gt;"); break;
        case '&': escaped = QLatin1String("&amp;"); break;
        case '"': if (attribute) escaped = QLatin1String("&quot;"); break;
        // An XML parser turns raw line ends and tabs inside an attribute value into spaces, so
        // they are written as character references to come back unchanged.
        case '\n': if (attribute) escaped = QLatin1String("&#xa;"); break;
        case '\r': if (attribute) escaped = QLatin1String("&#xd;"); break;
        case '\t': if (attribute) escaped = QLatin1String("&#x9;"); break;
        default: break;
        }
        if (escaped.size() == 0)
            continue;
        out.append(run, int(c - run));
        out += escaped;
        run = c + 1;
    }
    if (run == begin)
        out += text;
    else
        out.append(run, int(end - run));
}

namespace {

// Puts "xmlns:w" ahead of "mc:Ignorable" although plain name order would do the reverse. Within
// each of the two groups names compare by character code, which gives std::sort the strict order
// it requires.
bool attributeBefore(const QString& a, const QString& b)
{
    const bool aNs = a == QLatin1String("xmlns") || a.startsWith(QLatin1String("xmlns:"));
    const bool bNs = b == QLatin1String("xmlns") || b.startsWith(QLatin1String("xmlns:"));
    return aNs != bNs ? aNs : a < b;
}

// Appends the node and its subtree to one shared string, calling itself for children, so the call
// depth follows the nesting of the tree. Names are written with the prefixes they carry.
void appendNode(QString& out, const QDomNode& node)
{
    switch (node.nodeType()) {
    case QDomNode::ElementNode: {
        const QDomElement e = node.toElement();
        const QString tag = e.tagName();
        out += QLatin1Char('<');
        out += tag;
        // Attributes in one order whatever the document's hashing: namespaces first, then by name.
        const QDomNamedNodeMap attributes = e.attributes();
        const int count = attributes.count();
        if (count > 0) {
            QVarLengthArray<QPair<QString, QString>, 8> sorted;
            for (int i = 0; i < count; ++i) {
                const QDomAttr a = attributes.item(i).toAttr();
                sorted.append({a.name(), a.value()});
            }
            std::sort(sorted.begin(), sorted.end(),
                      [](const QPair<QString, QString>& a, const QPair<QString, QString>& b) {
                          return attributeBefore(a.first, b.first);
                      });
            for (const QPair<QString, QString>& a : sorted) {
                out += QLatin1Char(' ');
                out += a.first;
                out += QLatin1String("=\"");
                appendEscaped(out, a.second, true);
                out += QLatin1Char('"');
            }
        }
        QDomNode child = e.firstChild();
        // An element without child nodes takes the short form, so an empty pair of tags is written
        // as "<w:t/>".
        if (child.isNull()) {
            out += QLatin1String("/>");
            break;
        }
        out += QLatin1Char('>');
        for (; !child.isNull(); child = child.nextSibling())
            appendNode(out, child);
        out += QLatin1String("</");
        out += tag;
        out += QLatin1Char('>');
        break;
    }
    case QDomNode::TextNode:
        appendEscaped(out, node.nodeValue(), false);
        break;
    // Markup characters are literal inside CDATA and comments, so these contents are not escaped;
    // escaping would change them.
    case QDomNode::CDATASectionNode:
        out += QLatin1String("<![CDATA[") + node.nodeValue() + QLatin1String("]]>");
        break;
    case QDomNode::CommentNode:
        out += QLatin1String("<!--") + node.nodeValue() + QLatin1String("-->");
        break;
    // The XML declaration is held by the DOM as a processing instruction and is written here too,
    // with a line end after it.
    case QDomNode::ProcessingInstructionNode: {
        const QDomProcessingInstruction pi = node.toProcessingInstruction();
        out += QLatin1String("<?") + pi.target() + QLatin1Char(' ') + pi.data() + QLatin1String("?>\n");
        break;
    }
    case QDomNode::DocumentNode:
    case QDomNode::DocumentFragmentNode:
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            appendNode(out, child);
        break;
    // Node types not listed above add nothing to the output, and a null node ends up here as well,
    // so toText gives an empty string for it.
    default:
        break;
    }
}

} // namespace

QString toText(const QDomNode& node)
{
    QString out;
    appendNode(out, node);
    return out;
}

// Returning false from the visitor ends the walk at the first match in document order. Without a
// match the result is a null element; root itself is not considered.
QDomElement firstDescendant(const QDomElement& root, const QString& name)
{
    QDomElement found;
    walkDescendants(root, [&](const QDomNode& node) {
        if (!node.isElement() || node.nodeName() != name)
            return true;
        found = node.toElement();
        return false;
    });
    return found;
}

// Matches nested inside other matches are listed too. The elements are handles to the nodes of the
// tree, so changes made through the list reach the document, as restoreBlanks relies on.
QList<QDomElement> descendants(const QDomElement& root, const QString& name)
{
    QList<QDomElement> result;
    walkDescendants(root, [&](const QDomNode& node) {
        if (node.isElement() && node.nodeName() == name)
            result.append(node.toElement());
        return true;
    });
    return result;
}

// The tag wins over the title. Missing elements need no checks, since a null QDomElement returns
// an empty attribute; a control with neither gives an empty key.
QString controlKey(const QDomElement& sdt)
{
    const QDomElement properties = sdt.firstChildElement(QStringLiteral("w:sdtPr"));
    const QString tag = properties.firstChildElement(QStringLiteral("w:tag")).attribute(QStringLiteral("w:val"));
    return tag.isEmpty() ? properties.firstChildElement(QStringLiteral("w:alias")).attribute(QStringLiteral("w:val")) : tag;
}

QDomElement firstChild(const QDomElement& parent, const QString& name)
{
    return parent.firstChildElement(name);
}

// Places child before the first sibling that ranks after it. With the cell order, "w:shd" (6)
// passes "w:tcW" (1) and lands before "w:vAlign" (11). Siblings not in the list rank -1 and are
// passed over, and a child not in the list goes to the end. An existing element of the same name
// is not replaced: the new one follows it.
void insertOrdered(QDomElement& parent, const QDomElement& child, const QStringList& order)
{
    const int rank = order.indexOf(child.nodeName());
    if (rank >= 0) {
        for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const int other = order.indexOf(e.nodeName());
            if (other > rank) {
                parent.insertBefore(child, e);
                return;
            }
        }
    }
    parent.appendChild(child);
}

// The schema fixes the sequence of children in "w:tcPr", and the position in this list is the rank
// insertOrdered compares, so a new name must be put at its schema position.
const QStringList& cellPropertyOrder()
{
    static const QStringList order = {
        "w:cnfStyle", "w:tcW", "w:gridSpan", "w:hMerge", "w:vMerge", "w:tcBorders", "w:shd",
        "w:noWrap", "w:tcMar", "w:textDirection", "w:tcFitText", "w:vAlign", "w:hideMark",
        "w:headers", "w:cellIns", "w:cellDel", "w:cellMerge", "w:tcPrChange"};
    return order;
}

// The same kind of ranking for the children of "w:pPr", with "w:rPr", "w:sectPr" and "w:pPrChange"
// closing the sequence.
const QStringList& paragraphPropertyOrder()
{
    static const QStringList order = {
        "w:pStyle", "w:keepNext", "w:keepLines", "w:pageBreakBefore", "w:framePr",
        "w:widowControl", "w:numPr", "w:suppressLineNumbers", "w:pBdr", "w:shd", "w:tabs",
        "w:suppressAutoHyphens", "w:kinsoku", "w:wordWrap", "w:overflowPunct",
        "w:topLinePunct", "w:autoSpaceDE", "w:autoSpaceDN", "w:bidi", "w:adjustRightInd",
        "w:snapToGrid", "w:spacing", "w:ind", "w:contextualSpacing", "w:mirrorIndents",
        "w:suppressOverlap", "w:jc", "w:textDirection", "w:textAlignment",
        "w:textboxTightWrap", "w:outlineLvl", "w:divId", "w:cnfStyle", "w:rPr", "w:sectPr",
        "w:pPrChange"};
    return order;
}

namespace {

// XML 1.0 has no place for control characters other than tab and line ends,
// nor for U+FFFE and U+FFFF: written as they are, the document no longer
// opens. They stand as blanks, which keeps the words they separated apart
// (a line break pasted from a word processor arrives as a vertical tab).
QString xmlSafeText(const QString& text)
{
    QString safe = text;
    for (QChar& c : safe) {
        const ushort u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF)
            c = QLatin1Char(' ');
    }
    return safe;
}

} // namespace

// Tells whether setRunText would store the text as one plain "w:t": no character to replace, no
// line to split, no edge blank that needs "xml:space". Tabs are refused as well, although
// xmlSafeText keeps them. Empty text passes, and is tested first because front and back need a
// character.
bool writtenAsIs(const QString& text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0xFFFE || u == 0xFFFF)
            return false;
    }
    return text.isEmpty() || !(text.front().isSpace() || text.back().isSpace());
}

void setRunText(QDomElement& t, const QString& value)
{
    const QString text = xmlSafeText(value);
    QDomDocument doc = t.ownerDocument();
    // The value is the run's text from here on: what an earlier value wrote
    // after this "w:t" (its further lines) goes.
    QDomNode parent = t.parentNode();
    if (parent.nodeName() == QLatin1String("w:r")) {
        for (QDomNode next = t.nextSibling(); !next.isNull();) {
            // The following sibling is fetched before the removal, as a removed node no longer has
            // one.
            const QDomNode after = next.nextSibling();
            const QString name = next.nodeName();
            if (name == QLatin1String("w:t") || name == QLatin1String("w:br") || name == QLatin1String("w:cr"))
                parent.removeChild(next);
            next = after;
        }
    }
    // Lines of the value are the template's line breaks ("w:br"), not a
    // character readers take for a blank.
    QStringList lines{text};
    if (parent.nodeName() == QLatin1String("w:r") && (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))) {
        // The pair "\r\n" comes first in the pattern so that it counts as one line end; otherwise
        // "a\r\nb" would give an empty line between "a" and "b".
        static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\n|\\r"));
        lines = text.split(lineEnd);
    }
    // Replaces the leading text node or puts a new one in front of whatever is there. Blanks at
    // either edge need "xml:space" set to "preserve", because word processors may trim them
    // otherwise.
    const auto write = [&](QDomElement& into, const QString& line) {
        const QDomText node = doc.createTextNode(line);
        const QDomNode first = into.firstChild();
        if (first.isText())
            into.replaceChild(node, first);
        else if (first.isNull())
            into.appendChild(node);
        else
            into.insertBefore(node, first);
        if (!line.isEmpty() && (line.front().isSpace() || line.back().isSpace()))
            into.setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    };
    write(t, lines.first());
    QDomNode at = t;
    // Reached with more than one line only inside a "w:r". Each turn hangs a "w:br" and a new
    // "w:t" after the previous text, so "a\nb" becomes text "a", break, text "b".
    for (int i = 1; i < lines.size(); ++i) {
        const QDomElement br = doc.createElement(QStringLiteral("w:br"));
        parent.insertAfter(br, at);
        QDomElement next = doc.createElement(QStringLiteral("w:t"));
        parent.insertAfter(next, br);
        write(next, lines.at(i));
        at = next;
    }
}

namespace {

// Every *:docPr below root, in document order.
QList<QDomElement> drawingProperties(const QDomElement& root)
{
    QList<QDomElement> pictures;
    // An explicit stack replaces recursion. Children are pushed last to first, so the first child
    // is taken next and the list comes out in document order; root itself is examined too.
    QList<QDomNode> stack{root};
    while (!stack.isEmpty()) {
        const QDomNode node = stack.takeLast();
        if (node.isElement() && node.nodeName().endsWith(QLatin1String(":docPr")))
            pictures.append(node.toElement());
        for (QDomNode c = node.lastChild(); !c.isNull(); c = c.previousSibling())
            if (c.isElement())
                stack.append(c);
    }
    return pictures;
}

} // namespace

// The first holder of an id keeps it; later duplicates and empty ids get new numbers, and the
// count of changes is returned. Ids 3, 3, 7 and an empty one become 3, 8, 7 and 9, with 2
// returned.
int makeDrawingIdsUnique(const QDomElement& root)
{
    const QList<QDomElement> pictures = drawingProperties(root);
    // The highest number is found over all drawings before any change, so a fresh id cannot meet
    // one that stands further on. Ids that are not numbers count as 0 here.
    qint64 highest = 0;
    for (const QDomElement& e : pictures)
        highest = std::max(highest, e.attribute(QStringLiteral("id")).toLongLong());
    QSet<QString> seen;
    int changed = 0;
    for (QDomElement e : pictures) {
        const QString id = e.attribute(QStringLiteral("id"));
        if (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            continue;
        }
        const QString fresh = QString::number(++highest);
        e.setAttribute(QStringLiteral("id"), fresh);
        seen.insert(fresh);
        ++changed;
    }
    return changed;
}

// Overwrites every id with 1, 2, 3 in document order, whatever was there. Numbering restarts with
// each call, so ids are unique only below the root passed in.
void numberDrawingIds(const QDomElement& root)
{
    int next = 1;
    for (QDomElement e : drawingProperties(root))
        e.setAttribute(QStringLiteral("id"), QString::number(next++));
}

// Replaces one character by one, so the length stays. Letters outside ASCII become underscores
// too, and different texts can give the same token: "a b" and "a.b" both become "a_b".
QString safeToken(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || u == '_' || u == '-';
        if (!ok)
            c = QLatin1Char('_');
    }
    return out;
}

} // namespace DocxXml
