#pragma once

#include <QString>

// Natural, numeric-aware order of display texts: digit runs compare by value
// ("9" before "10"), everything else by the collation of the default locale.
// Under the C locale (which knows no collation) the Russian collation is used.
int naturalCompare(const QString& left, const QString& right);
bool naturalLessThan(const QString& left, const QString& right);
