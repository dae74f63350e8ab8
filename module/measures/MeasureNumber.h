#pragma once

#include <QString>
#include <limits>

// The one rule that reads a number from a measurement file's cell, an edited
// table cell or a typed field: the first match of "([+-]?(\d*[\.\,])?\d+)",
// a decimal comma read as a point and a minus sign U+2212 before it as "-".
// "101,2345" gives 101.2345, " 101.2345 м" 101.2345, "1.234.5" 1.234.
namespace measurenumber {

// The typographic minus sign, read as "-" before a number.
constexpr QChar kMinusSign(0x2212);

// False (and `value` untouched) when the text holds no number.
bool read(const QString& text, double& value);

// The number, or +infinity ("no value") when the text holds none.
inline double readOrNoValue(const QString& text)
{
    double value = std::numeric_limits<double>::infinity();
    read(text, value);
    return value;
}

} // namespace measurenumber
