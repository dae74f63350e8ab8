#pragma once

#include <QString>

// A number written as text, or 0 when the text is not one: how stored and
// drawing texts are read where a missing value means zero.
inline double realOrZero(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : 0;
}

// Reads a number in C-locale notation (blanks around it, a sign, a point, an
// exponent, "inf", "nan"; a comma is no decimal point) without building a
// QString; false when the text is not one. For the hot loops over stored series.
bool readCNumber(const QStringRef& text, double& value);

// The text QString::number(value, 'f', decimals) gives, without its cost (a
// preview of 100,000 lines writes half a million of them). The C library
// rounds an exact tie (0.125 at two places) to even where Qt rounds it away
// from zero: ties, and what is no plain finite number, are left to Qt.
QString fixedText(double value, int decimals);
