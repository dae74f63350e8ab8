#pragma once

#include <QCollatorSortKey>
#include <QString>

// Natural, numeric-aware order of display texts: digit runs compare by value
// ("9" before "10"), everything else by the collation of the default locale.
// Under the C locale (which knows no collation) the Russian collation is used.
int naturalCompare(const QString& left, const QString& right);
bool naturalLessThan(const QString& left, const QString& right);
// The text's key in that order: two keys compare as naturalCompare compares their texts, and at
// the cost of comparing bytes, so that a list sorted by keys made once per text needs no collation
// per comparison.
QCollatorSortKey naturalSortKey(const QString& text);
