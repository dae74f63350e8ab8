#pragma once

#include "projects/PositionAttributes.h"

#include <QString>
#include <array>

// The nine number fields of the passport's common tab, in the order they are
// read back, each with its attribute and the decimals it is shown with.
struct PassportField
{
    const char* objectName;
    double PositionAttributes::*value;
    int decimals;
};

extern const std::array<PassportField, 9> kPassportFields;

// The text a field shows for a value: as entered, with at least `decimals`
// places; empty when not set.
QString passportFieldText(double value, int decimals);

// Reads a field back: an empty text is "not set" (+infinity); a text still
// as it was shown keeps the stored value unrounded; a typed text is read as a
// number with a decimal point or comma. False when a typed text holds no
// number (the caller refuses it).
bool readPassportField(const QString& text, const QString& shown, double stored, double* value);
