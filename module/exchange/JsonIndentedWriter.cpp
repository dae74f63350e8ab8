/*
 * Writes a JSON tree as indented UTF-8 text through a callback, piece by piece, so the whole text
 * need not be in memory. value() dispatches on the type and recurses through object() and array(),
 * all appending to one buffer that is handed on when full. Large binary values stay outside the
 * tree: Base64Values keeps the bytes and puts a short marker string in their place, which value()
 * swaps for base64 text. A failed put is remembered, and writeDocument() reports it at the end.
 */
#include "exchange/JsonIndentedWriter.h"

#include <QJsonArray>

#include <cmath>

namespace {

// Text is handed on once the buffer holds this much.
constexpr int kJsonPiece = 64 * 1024;
// Bytes base64-encoded at a time: a multiple of 3, so that the pieces' texts
// join into the text of the whole.
constexpr int kBase64PieceBytes = 3 * 16 * 1024;

// Expects a digit from 0 to 15; 11 gives 'b'.
char jsonHexDigit(unsigned digit)
{
    return char(digit < 10 ? '0' + digit : 'a' + digit - 10);
}

} // namespace

QJsonValue Base64Values::add(const QByteArray& bytes)
{
    m_bytes.append(bytes);
    // The marker is a NUL followed by the index in decimal, so the first bytes added are NUL and
    // "0". Indexes stay valid because entries are only appended.
    return QString(QChar(0)) + QString::number(m_bytes.size() - 1);
}

const QByteArray* Base64Values::bytesOf(const QString& text) const
{
    if (text.size() < 2 || text.at(0) != QChar(0))
        return nullptr;
    bool ok = false;
    const int index = text.midRef(1).toInt(&ok);
    // Text after the NUL that is no index of a stored entry gives null, and the caller writes it
    // as an ordinary string.
    return ok && index >= 0 && index < m_bytes.size() ? &m_bytes.at(index) : nullptr;
}

JsonIndentedWriter::JsonIndentedWriter(Put put, const Base64Values* values)
    : m_put(std::move(put)), m_values(values)
{
    // The room above kJsonPiece takes what a value adds past the threshold before the next flush;
    // longer strings make the buffer grow.
    m_buffer.reserve(kJsonPiece + 4096);
}

bool JsonIndentedWriter::writeDocument(const QJsonObject& root)
{
    object(root, 0);
    m_buffer.append('\n');
    return flush();
}

void JsonIndentedWriter::value(const QJsonValue& v, int indent)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        m_buffer.append("null");
        break;
    case QJsonValue::Bool:
        m_buffer.append(v.toBool() ? "true" : "false");
        break;
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // JSON has no notation for infinity or NaN.
        if (!std::isfinite(d)) {
            m_buffer.append("null");
            break;
        }
        // Whole numbers up to 2^64 in full, others in their shortest form with an exponent where shorter.
        const double magnitude = std::fabs(d);
        const bool whole = magnitude == std::floor(magnitude) && magnitude <= std::ldexp(1.0, 64);
        m_buffer.append(QByteArray::number(d, whole ? 'f' : 'g', QLocale::FloatingPointShortest));
        break;
    }
    case QJsonValue::String: {
        const QString text = v.toString();
        const QByteArray* bytes = m_values ? m_values->bytesOf(text) : nullptr;
        if (bytes)
            base64(*bytes);
        else
            string(text);
        break;
    }
    case QJsonValue::Array:
        array(v.toArray(), indent);
        break;
    case QJsonValue::Object:
        object(v.toObject(), indent);
        break;
    }
    flushIfFull();
}

void JsonIndentedWriter::object(const QJsonObject& o, int indent)
{
    m_buffer.append("{\n");
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        if (it != o.constBegin())
            m_buffer.append(",\n");
        spaces(indent + 1);
        string(it.key());
        m_buffer.append(": ");
        value(it.value(), indent + 1);
    }
    // An empty object gets no second line break, so its braces stand on two adjacent lines.
    if (!o.isEmpty())
        m_buffer.append('\n');
    spaces(indent);
    m_buffer.append('}');
}

void JsonIndentedWriter::array(const QJsonArray& a, int indent)
{
    m_buffer.append("[\n");
    for (int i = 0; i < a.size(); ++i) {
        if (i > 0)
            m_buffer.append(",\n");
        spaces(indent + 1);
        value(a.at(i), indent + 1);
    }
    if (!a.isEmpty())
        m_buffer.append('\n');
    spaces(indent);
    m_buffer.append(']');
}

void JsonIndentedWriter::string(const QString& text)
{
    m_buffer.append('"');
    const QChar* c = text.constData();
    const QChar* const end = c + text.size();
    while (c != end) {
        const ushort u = c->unicode();
        ++c;
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
            m_buffer.append(char(u));
            continue;
        }
        if (u < 0x80) {
            m_buffer.append('\\');
            switch (u) {
            case '"': m_buffer.append('"'); break;
            case '\\': m_buffer.append('\\'); break;
            case '\b': m_buffer.append('b'); break;
            case '\f': m_buffer.append('f'); break;
            case '\n': m_buffer.append('n'); break;
            case '\r': m_buffer.append('r'); break;
            case '\t': m_buffer.append('t'); break;
            default: m_buffer.append("u00").append(jsonHexDigit(u >> 4)).append(jsonHexDigit(u & 0xf));
            }
            continue;
        }
        uint code = u;
        if (QChar::isSurrogate(u)) {
            // A surrogate without its partner has no UTF-8: it is written as its escape.
            if (!QChar::isHighSurrogate(u) || c == end || !c->isLowSurrogate()) {
                m_buffer.append("\\u")
                    .append(jsonHexDigit(u >> 12))
                    .append(jsonHexDigit((u >> 8) & 0xf))
                    .append(jsonHexDigit((u >> 4) & 0xf))
                    .append(jsonHexDigit(u & 0xf));
                continue;
            }
            // The pair is joined into one code point and its second half skipped: D83D DE00
            // becomes 1F600, written below as F0 9F 98 80.
            code = QChar::surrogateToUcs4(u, c->unicode());
            ++c;
        }
        // The branches write the lead byte and any middle bytes; the last six bits follow after
        // them for every length. 0x416 gives D0, then 96.
        if (code < 0x800) {
            m_buffer.append(char(0xc0 | (code >> 6)));
        } else if (code < 0x10000) {
            m_buffer.append(char(0xe0 | (code >> 12)));
            m_buffer.append(char(0x80 | ((code >> 6) & 0x3f)));
        } else {
            m_buffer.append(char(0xf0 | (code >> 18)));
            m_buffer.append(char(0x80 | ((code >> 12) & 0x3f)));
            m_buffer.append(char(0x80 | ((code >> 6) & 0x3f)));
        }
        m_buffer.append(char(0x80 | (code & 0x3f)));
    }
    m_buffer.append('"');
}

void JsonIndentedWriter::base64(const QByteArray& bytes)
{
    m_buffer.append('"');
    // Stops early once a put has failed, since further output would be dropped anyway.
    for (int at = 0; at < bytes.size() && !m_failed; at += kBase64PieceBytes) {
        const int size = qMin(kBase64PieceBytes, bytes.size() - at);
        // fromRawData() wraps the bytes without copying, which holds because toBase64() reads them
        // at once. A full piece of 49152 bytes gives 65536 characters, exactly kJsonPiece, so each
        // one is flushed straight away.
        m_buffer.append(QByteArray::fromRawData(bytes.constData() + at, size).toBase64());
        flushIfFull();
    }
    m_buffer.append('"');
}

void JsonIndentedWriter::spaces(int indent)
{
    m_buffer.append(4 * indent, ' ');
}

void JsonIndentedWriter::flushIfFull()
{
    if (m_buffer.size() >= kJsonPiece)
        flush();
}

bool JsonIndentedWriter::flush()
{
    // After a failure put is not called again, yet the buffer is still emptied below, so the rest
    // of the tree is walked without piling up text.
    if (!m_failed && !m_buffer.isEmpty() && !m_put(m_buffer.constData(), m_buffer.size()))
        m_failed = true;
    // Keeps the buffer's room, which the constructor reserved.
    m_buffer.resize(0);
    return !m_failed;
}
