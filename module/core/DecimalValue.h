#pragma once

#include <QString>
#include <QtGlobal>

// A decimal number held exactly, units × 10^-scale: what a verdict compares,
// so that a value printed equal to a bound is equal to it, whatever the
// binary noise of the double it came from.
struct DecimalValue
{
    qint64 units = 0;
    int scale = 0;
    bool valid = false;  // false for a value that is no finite number

    // The decimal a double stands for: its shortest text of up to 15
    // significant digits (0.1 + 0.2 reads 0.3). A limit as the user entered it.
    static DecimalValue of(double value);
    // The value rounded half away from zero at `decimals` places, on its
    // decimal digits (1.65 gives 1.7, -0.35 gives -0.4): a measured quantity
    // at the precision it is measured or printed.
    static DecimalValue rounded(double value, int decimals);

    // This value times numerator × 10^-scale (1.1 times the value is
    // times(11, 1), a quarter times(25, 2)); exact.
    DecimalValue times(int numerator, int numeratorScale) const;
    // -1, 0 or 1 as this value is less than, equal to or greater than the
    // other; both must be valid.
    int compare(const DecimalValue& other) const;
    double toDouble() const;
    // Fixed notation with at least `minDecimals` places and as many more as
    // the value holds ("2.00", "2.205"); "-" before a negative value.
    QString text(int minDecimals) const;
};
