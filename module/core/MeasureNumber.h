#pragma once

#include <QString>

// The one rule that reads a number from a measurement file's cell or header,
// an edited table cell or a typed field: the cell holds one whole number,
// with a decimal comma read as a point, a minus sign U+2212 read as "-" and
// an exponent ("1e3" is 1000, "2,5e2" 250), white space around it (a
// non-breaking space too) and, after it, the column's unit or one that
// converts to it ("100500 мм" in a column of metres is 100.5). Digits of
// other scripts are read as the digits they are ("١٢" is 12, "１００" is
// 100); a cell of anything else that holds a digit or a number sign
// ("1.234.5", "t=5", "12-15", "10³", "5½") or a number beyond a double's
// range ("1e309") is refused with its reason: never the first number found
// in it. A cell with neither ("", "-", "нет") holds no data.
namespace measurenumber {

// The typographic minus sign, read as "-" before a number.
constexpr QChar kMinusSign(0x2212);

// The unit of a column: which texts may follow its numbers.
enum class Unit {
    AsWritten,  // no conversion: "м", "m", "°C" are taken, any unit that would convert is refused
    Plain,      // a bare number: no text after it
    Metre,      // м, m; см, cm; мм, mm (converted to metres)
    Celsius,    // °C, ℃ (the C Latin or Cyrillic)
};

// What a cell or a field holds. The caller must look at which: a refused
// text is never taken for "no data", nor "no data" for a number, so each
// caller says what its refusal keeps and what an empty text means there.
struct [[nodiscard]] Cell
{
    enum Kind {
        Number,   // value holds it
        None,     // empty, or no digit at all ("нет", "-"): no data
        Refused,  // a digit, yet no one whole number: reason says why
    };
    Kind kind = None;
    double value = 0;
    QString reason;

    bool isNumber() const { return kind == Number; }
};

Cell readCell(const QString& text);
// The same for a column of that unit: a number followed by another unit is
// converted to the column's, or refused naming the units the column takes.
Cell readCell(const QString& text, Unit unit);

// The units a column takes, as a reader is told them ("м, см, мм"); empty
// for a bare number.
QString unitNames(Unit unit);

} // namespace measurenumber
