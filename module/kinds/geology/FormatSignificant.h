#pragma once

#include <QString>

// A number with at most six significant digits: fixed notation for decimal
// exponents from -3 to 6 without trailing zeros ("1.23457", "0.1", "12"),
// otherwise the short scientific form ("1.23457e+07", "1e-05"). Non-finite
// values are written as the server writes them ("NaN", "Infinity", "-Infinity").
QString formatSignificant(double x);
