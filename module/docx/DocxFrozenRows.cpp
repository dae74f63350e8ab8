#include "docx/DocxFrozenRows.h"

#include "docx/DocxXml.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextCodec>
#include <QTextStream>

#include <zlib.h>

namespace DocxFrozenRows {

namespace {

// The comment of a frozen row reads
//   "velka-row <gridBefore> <span>:<word>:<width>,... <row>"
// with <row> the row's XML, compressed and in Base64, each cell's "w:w" of
// "w:tcW" replaced by the marker. The width is the one the cell is written with.
const QString Prefix = QStringLiteral("velka-row ");
const QString Marker = QStringLiteral("velka:cell-width");
const QString W = QStringLiteral("w:w");

struct Frozen
{
    DocxTableLayout::RowNeeds needs;
    QStringList widths;
    QString row; // Base64 of the compressed XML
};

QString encode(const Frozen& frozen)
{
    QStringList cells;
    for (int i = 0; i < frozen.needs.spans.size(); ++i)
        cells << QStringLiteral("%1:%2:%3").arg(frozen.needs.spans.at(i)).arg(frozen.needs.words.at(i)).arg(frozen.widths.at(i));
    return Prefix + QString::number(frozen.needs.gridBefore) + QLatin1Char(' ') + cells.join(QLatin1Char(',')) + QLatin1Char(' ')
        + frozen.row;
}

bool decode(const QString& text, Frozen& frozen)
{
    if (!text.startsWith(Prefix))
        return false;
    const QStringList parts = text.mid(Prefix.size()).split(QLatin1Char(' '));
    if (parts.size() != 3)
        return false;
    bool ok = false;
    frozen.needs.gridBefore = parts.at(0).toInt(&ok);
    if (!ok)
        return false;
    for (const QString& cell : parts.at(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList fields = cell.split(QLatin1Char(':'));
        if (fields.size() != 3)
            return false;
        frozen.needs.spans << fields.at(0).toInt();
        frozen.needs.words << fields.at(1).toInt();
        frozen.widths << fields.at(2);
    }
    frozen.row = parts.at(2);
    return true;
}

bool isDecimal(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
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

// The row's own cells, each with its "w:tcW" in twips; empty when a cell
// lacks one or the row wraps its cells.
QList<QDomElement> widthElements(const QDomElement& row)
{
    QList<QDomElement> widths;
    for (QDomElement e = row.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString name = e.nodeName();
        if (name == QLatin1String("w:trPr") || name == QLatin1String("w:tblPrEx"))
            continue;
        if (name != QLatin1String("w:tc"))
            return {};
        const QDomElement tcW = e.firstChildElement(QStringLiteral("w:tcPr")).firstChildElement(QStringLiteral("w:tcW"));
        if (tcW.isNull() || tcW.attribute(QStringLiteral("w:type")) != QLatin1String("dxa") || !isDecimal(tcW.attribute(W)))
            return {};
        widths << tcW;
    }
    return widths;
}

// The bytes compressed in the form qUncompress reads: their length (4 bytes,
// big-endian), then the zlib stream. One stream serves every row, reset
// between rows, so that its buffers are not allocated and cleared per row.
QByteArray compressed(const QByteArray& bytes)
{
    struct Stream
    {
        z_stream z{};
        bool ready = false;
        ~Stream()
        {
            if (ready)
                deflateEnd(&z);
        }
    };
    static thread_local Stream stream;
    if (!stream.ready)
        stream.ready = deflateInit(&stream.z, Z_BEST_SPEED) == Z_OK;
    else
        deflateReset(&stream.z);
    if (!stream.ready)
        return {};
    const uLong bound = deflateBound(&stream.z, uLong(bytes.size()));
    QByteArray out(int(4 + bound), Qt::Uninitialized);
    const quint32 size = quint32(bytes.size());
    for (int i = 0; i < 4; ++i)
        out[i] = char((size >> (24 - 8 * i)) & 0xff);
    stream.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.z.avail_in = uInt(bytes.size());
    stream.z.next_out = reinterpret_cast<Bytef*>(out.data() + 4);
    stream.z.avail_out = uInt(bound);
    if (deflate(&stream.z, Z_FINISH) != Z_STREAM_END)
        return {};
    out.resize(int(4 + stream.z.total_out));
    return out;
}

// The node written alone, as the document writes it: without indentation.
QString written(const QDomNode& node)
{
    QString text;
    QTextStream stream(&text, QIODevice::WriteOnly);
    stream.setCodec(QTextCodec::codecForName("UTF-8"));
    node.save(stream, -1);
    stream.flush();
    return text;
}

} // namespace

bool freeze(const QDomElement& row)
{
    QDomNode table = row.parentNode();
    if (row.isNull() || row.nodeName() != QLatin1String("w:tr") || table.nodeName() != QLatin1String("w:tbl")
        || !writtenInUtf8(row.ownerDocument()) || !settled(row))
        return false;
    QList<QDomElement> tcWs = widthElements(row);
    if (tcWs.isEmpty())
        return false;
    Frozen frozen;
    frozen.needs = DocxTableLayout::needsOf(row);
    if (frozen.needs.spans.size() != tcWs.size())
        return false;
    for (QDomElement& tcW : tcWs) {
        frozen.widths << tcW.attribute(W);
        tcW.setAttribute(W, Marker);
    }
    QString text = written(row);
    // The writer ends an element with a line break even unindented; the
    // document has none there.
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const QByteArray packed = compressed(text.toUtf8());
    if (text.count(Marker) != tcWs.size() || !text.startsWith(QLatin1String("<w:tr")) || packed.isEmpty()) {
        for (int i = 0; i < tcWs.size(); ++i)
            tcWs[i].setAttribute(W, frozen.widths.at(i));
        return false;
    }
    frozen.row = QString::fromLatin1(packed.toBase64());
    table.replaceChild(row.ownerDocument().createComment(encode(frozen)), row);
    return true;
}

bool isFrozen(const QDomNode& node)
{
    return node.isComment() && node.nodeValue().startsWith(Prefix);
}

QDomElement thaw(const QDomNode& frozen)
{
    Frozen f;
    QDomNode table = frozen.parentNode();
    if (!isFrozen(frozen) || !decode(frozen.nodeValue(), f) || table.isNull())
        return {};
    const QString text = QString::fromUtf8(qUncompress(QByteArray::fromBase64(f.row.toLatin1())));
    QString widened;
    int start = 0;
    int cell = 0;
    for (int m = text.indexOf(Marker); m >= 0; m = text.indexOf(Marker, start)) {
        widened += text.midRef(start, m - start);
        widened += f.widths.value(cell++);
        start = m + Marker.size();
    }
    widened += text.midRef(start);
    // The row's names keep their prefixes: it is read as the document was,
    // without namespace processing.
    QDomDocument holder;
    if (!DocxXml::parse((QStringLiteral("<rows>") + widened + QStringLiteral("</rows>")).toUtf8(), holder, nullptr))
        return {};
    const QDomElement read = holder.documentElement().firstChildElement(QStringLiteral("w:tr"));
    if (read.isNull())
        return {};
    const QDomElement row = frozen.ownerDocument().importNode(read, true).toElement();
    table.replaceChild(row, frozen);
    return row;
}

DocxTableLayout::RowNeeds needsOf(const QDomNode& frozen)
{
    Frozen f;
    decode(frozen.nodeValue(), f);
    return f.needs;
}

void setCellWidths(const QDomNode& frozen, const QVector<int>& widths)
{
    Frozen f;
    if (!decode(frozen.nodeValue(), f))
        return;
    for (int i = 0; i < widths.size() && i < f.widths.size(); ++i) {
        if (widths.at(i) > 0)
            f.widths[i] = QString::number(widths.at(i));
    }
    QDomNode comment = frozen;
    comment.setNodeValue(encode(f));
}

QByteArray serialise(const QDomDocument& document)
{
    const QString text = document.toString(-1);
    const QString opening = QStringLiteral("<!--") + Prefix;
    int from = 0;
    int at = text.indexOf(opening);
    if (at < 0)
        return text.toUtf8();
    QByteArray out;
    for (; at >= 0; at = text.indexOf(opening, from)) {
        const int close = text.indexOf(QStringLiteral("-->"), at);
        Frozen frozen;
        QByteArray row;
        if (close >= 0 && decode(text.mid(at + 4, close - at - 4), frozen))
            row = qUncompress(QByteArray::fromBase64(frozen.row.toLatin1()));
        if (row.isEmpty()) {
            // Some other comment: written as it is.
            out += text.midRef(from, at + opening.size() - from).toUtf8();
            from = at + opening.size();
            continue;
        }
        out += text.midRef(from, at - from).toUtf8();
        const QByteArray marker = Marker.toUtf8();
        int start = 0;
        int cell = 0;
        for (int m = row.indexOf(marker); m >= 0; m = row.indexOf(marker, start)) {
            out.append(row.constData() + start, m - start);
            out += frozen.widths.value(cell++).toLatin1();
            start = m + marker.size();
        }
        out.append(row.constData() + start, row.size() - start);
        // The writer puts a line break after a comment even unindented.
        from = close + 3;
        if (from < text.size() && text.at(from) == QLatin1Char('\n'))
            ++from;
    }
    out += text.midRef(from).toUtf8();
    return out;
}

} // namespace DocxFrozenRows
