#pragma once

#include "nrxhostgate/adsdefs.h"

#include <QString>

// The text of one result-buffer item, as a dynamic block property or one of
// its allowed values hands it over. typeText gets the type code in decimal,
// valueText the value: reals "%g", 16-bit integers "%d", 32-bit integers
// "%ld", texts unchanged ("(NULL)" without a text), descriptive texts for
// points, ids, binary chunks and list marks, "*Unknown*" for anything else.
// Element records store these texts and the block writer compares allowed
// values by them, so both sides must come from here.
void resbufItemText(const resbuf* item, QString& typeText, QString& valueText);

// The value text alone.
QString resbufValueText(const resbuf* item);
