#pragma once

#include <QString>

// The text of a number a block shows in an attribute (an RP's elevation, a
// stabiliser's height, burial depth and elevation): at `decimals` fixed
// places, rounded half away from zero on its decimal digits, never "-0.00";
// the attribute's blank default (" ") for a value not stored (a NULL, the
// infinity written for an unset measure), which is never shown as 0.
QString attributeNumberText(double value, int decimals);
