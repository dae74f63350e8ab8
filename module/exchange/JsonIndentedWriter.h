#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVector>

#include <functional>

// Bytes a document holds as base64 text, kept as the bytes themselves until
// they are written: the document carries a reference in their place, a string
// that no database text can be (it starts with U+0000, which the server's
// texts never hold).
class Base64Values
{
public:
    // The reference that stands for bytes in a document.
    QJsonValue add(const QByteArray& bytes);
    // The bytes a string stands for, or nullptr when it is no reference of these.
    const QByteArray* bytesOf(const QString& text) const;

private:
    QVector<QByteArray> m_bytes;
};

// Writes a JSON object as QJsonDocument::toJson(QJsonDocument::Indented)
// writes it, byte for byte, handing the text to `put` in pieces of about 64 KiB
// as it is produced: a large document never stands whole as text. References
// of `values` are written as the base64 text of their bytes, encoded piece by
// piece. Stops early once `put` returns false.
class JsonIndentedWriter
{
public:
    using Put = std::function<bool(const char* data, qint64 size)>;

    JsonIndentedWriter(Put put, const Base64Values* values = nullptr);

    // The document's text; false when `put` refused a piece.
    bool writeDocument(const QJsonObject& root);

private:
    void value(const QJsonValue& v, int indent);
    void object(const QJsonObject& o, int indent);
    void array(const QJsonArray& a, int indent);
    void string(const QString& text);
    void base64(const QByteArray& bytes);
    void spaces(int indent);
    void flushIfFull();
    bool flush();

    Put m_put;
    const Base64Values* m_values;
    QByteArray m_buffer;
    bool m_failed = false;
};
