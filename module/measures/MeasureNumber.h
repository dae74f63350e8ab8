#pragma once

#include <QString>
#include <limits>

// The one rule that reads a number from a measurement file's cell, an edited
// table cell or a typed field: the cell holds one whole number, with a
// decimal comma read as a point, a minus sign U+2212 read as "-" and an
// exponent ("1e3" is 1000, "2,5e2" 250), white space around it and a unit
// after it (" 101.2345 м"). A cell of anything else that holds a digit
// ("1.234.5", "t=5", "12-15") or a number beyond a double's range ("1e309")
// is refused with its reason: never the first number found in it.
namespace measurenumber {

// The typographic minus sign, read as "-" before a number.
constexpr QChar kMinusSign(0x2212);

// What a cell holds.
struct Cell
{
    enum Kind {
        Number,   // value holds it
        None,     // empty, or no digit at all ("нет", "-"): no data
        Refused,  // a digit, yet no one whole number: reason says why
    };
    Kind kind = None;
    double value = 0;
    QString reason;
};

Cell readCell(const QString& text);

// False (and `value` untouched) when the text holds no whole number.
bool read(const QString& text, double& value);

// The number, or +infinity ("no value") when the text holds none.
inline double readOrNoValue(const QString& text)
{
    double value = std::numeric_limits<double>::infinity();
    read(text, value);
    return value;
}

} // namespace measurenumber
