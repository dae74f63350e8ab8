#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

namespace sql {

// A one-dimensional array parameter in the server's binary format (sent as a
// QByteArray, see execParams): the server takes its values as they are,
// without parsing a text for each. Its statement names the parameter's type
// ($1::integer[], $2::bigint[], $3::double precision[], $4::text[]) and the values added
// are of that one type.
class BinaryArray
{
public:
    enum Element : quint32 { Integer = 23, BigInteger = 20, Real = 701, Text = 25 };

    explicit BinaryArray(Element element, int reserve = 0);

    void add(qint32 value) { addValue(value); }
    void add(qint64 value) { addValue(value); }
    void add(double value);
    void add(const QString& value);
    // A NULL in the array's place.
    void addNull();

    // The parameter's bytes: the header with the number of values, then the values.
    QByteArray bytes() const;

private:
    template <class T>
    void addValue(T value)
    {
        char* at = grow(sizeof(T));
        qToBigEndian(value, at);
    }
    // Appends the length of a value and room for it; returns where it goes.
    char* grow(int size);

    Element m_element;
    QByteArray m_values;
    qint32 m_count = 0;
    bool m_hasNull = false;
};

} // namespace sql
