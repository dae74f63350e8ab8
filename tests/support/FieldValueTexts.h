#pragma once

#include <QStringList>

// The texts of values a field gives, for tables that write and read them
// back: 1 to 17 significant digits as whole numbers, with one or seven whole
// digits (a coordinate) and as fractions, halves at several places and the
// bounds of the field, each of both signs, and zero.
QStringList fieldValueTexts();
