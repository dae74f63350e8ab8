#include "core/SqlBinaryArray.h"

#include <cstring>

namespace sql {

BinaryArray::BinaryArray(Element element, int reserve) : m_element(element)
{
    m_values.reserve(reserve * (element == Text ? 64 : 12));
}

char* BinaryArray::grow(int size)
{
    const int at = m_values.size();
    m_values.resize(at + 4 + size);
    qToBigEndian(qint32(size), m_values.data() + at);
    ++m_count;
    return m_values.data() + at + 4;
}

void BinaryArray::add(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    addValue(bits);
}

void BinaryArray::add(const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    std::memcpy(grow(utf8.size()), utf8.constData(), size_t(utf8.size()));
}

void BinaryArray::addNull()
{
    // A NULL is a length of -1 and no bytes.
    const int at = m_values.size();
    m_values.resize(at + 4);
    qToBigEndian(qint32(-1), m_values.data() + at);
    ++m_count;
    m_hasNull = true;
}

QByteArray BinaryArray::bytes() const
{
    // Dimensions, whether any value is NULL, the element type; then the one
    // dimension's length and lower bound.
    QByteArray out(20, Qt::Uninitialized);
    char* h = out.data();
    qToBigEndian(qint32(m_count > 0 ? 1 : 0), h);
    qToBigEndian(qint32(m_hasNull ? 1 : 0), h + 4);
    qToBigEndian(quint32(m_element), h + 8);
    qToBigEndian(qint32(m_count), h + 12);
    qToBigEndian(qint32(1), h + 16);
    if (m_count == 0)
        out.resize(12);
    return out + m_values;
}

} // namespace sql
