#pragma once

#include <QString>
#include <QtGlobal>

// A decimal number held exactly, units × 10^-scale: the one type by which a
// measured quantity is computed, rounded, judged and printed. A reading is
// the decimal of its double's shortest text (what the user typed or the
// file gave); a difference or a sum of readings is exact and keeps the
// places of the finer reading (100.02005 - 99.97995 is 0.04010); a quantity
// is rounded once, half away from zero, to the places it is printed with,
// and its verdict is taken on that same value, so the printed number and
// the printed bound always agree with the verdict.
struct DecimalValue
{
    qint64 units = 0;
    int scale = 0;
    bool valid = false;  // false for a value that is no finite number

    // The decimal a double stands for: its shortest text of up to 15
    // significant digits (0.1 + 0.2 reads 0.3). A limit as the user entered
    // it, a reading as it was measured.
    static DecimalValue of(double value);
    // The decimal of the double's shortest text that reads back as it, of up
    // to 17 digits: what rounding at fixed places goes by.
    static DecimalValue shortest(double value);
    // The value rounded half away from zero at `decimals` places, on the
    // digits of its shortest text (1.65 gives 1.7, -0.35 gives -0.4): a
    // derived quantity at the precision it is printed.
    static DecimalValue rounded(double value, int decimals);

    // This value times numerator × 10^-scale (1.1 times the value is
    // times(11, 1), a quarter times(25, 2)); exact.
    DecimalValue times(int numerator, int numeratorScale) const;
    // The exact sum and difference, at the places of the finer operand;
    // invalid when either is or when the result does not fit.
    DecimalValue plus(const DecimalValue& other) const;
    DecimalValue minus(const DecimalValue& other) const;
    // This value times 10^places (metres to millimetres: movedPoint(3)).
    DecimalValue movedPoint(int places) const;
    // The value at `decimals` places: rounded half away from zero when it
    // holds more, unchanged (its places kept) when it holds as many or fewer.
    DecimalValue roundedTo(int decimals) const;
    // This value divided by a positive count, rounded half away from zero
    // at `decimals` places: a mean.
    DecimalValue dividedBy(qint64 count, int decimals) const;
    // The places it holds: 4 for 0.0400 as a difference of 4-place
    // readings, 0 for a whole number.
    int decimals() const { return scale > 0 ? scale : 0; }
    int sign() const { return units < 0 ? -1 : units > 0 ? 1 : 0; }
    DecimalValue abs() const;

    // -1, 0 or 1 as this value is less than, equal to or greater than the
    // other; both must be valid.
    int compare(const DecimalValue& other) const;
    double toDouble() const;
    // Fixed notation with at least `minDecimals` places and as many more as
    // the value holds ("2.00", "2.205"); "-" before a negative value, none
    // before zero; empty for an invalid value.
    QString text(int minDecimals) const;
    // text() with "+" before a positive value: a movement or a change.
    QString signedText(int minDecimals) const;
};

// Shorthands over DecimalValue for a double printed at fixed places.
namespace decimal {

// The value with exactly `decimals` digits after the point, rounded half
// away from zero on its decimal digits (1.65 is stored as 1.6499999…, yet
// prints "1.7", as an engineer rounding the stored 1.65 by hand writes it).
// A value that rounds to zero prints without a sign ("0.0", never "-0.0");
// the sign is the ASCII hyphen-minus. NaN and infinities print as Qt writes
// them ("nan", "inf", "-inf"); callers print their own mark for a missing value.
QString fixed(double value, int decimals);

// A limit or a level as the user entered it, never rounded: the decimal of
// its shortest text with at least `minDecimals` places (-0.35 at 1 prints
// "-0.35", 2 prints "2.0"); "-" before a negative value, none before zero.
// NaN and infinities as fixed() prints them.
QString entered(double value, int minDecimals);

// A stored value written for a reader that reads it back: with at least
// `minDecimals` places and every digit its double needs to read back as
// itself (16 or 17 significant digits where it holds them); beyond what a
// decimal of 18 digits holds, its shortest exponent form. NaN and infinities
// as fixed() prints them.
QString exact(double value, int minDecimals);

// The value as fixed() prints it, read back: what a reader sees, and so what
// a colour or a verdict shown beside the text must agree with.
double rounded(double value, int decimals);

// The value rounded as fixed() rounds it, in units of 10^-decimals: 1.655 at 2
// decimals gives 166. False for NaN, infinities and values beyond 18 digits.
bool scaled(double value, int decimals, qint64& units);

} // namespace decimal
