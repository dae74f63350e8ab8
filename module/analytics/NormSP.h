#pragma once

#include <QMetaType>
#include <QString>
#include <limits>

// One row of norm_sp22_13330: the settlement limits of a structure type. A
// limit that is not set is +infinity, as in the position attributes.
struct NormSP
{
    int norm_id = -1;
    QString code;
    QString description;  // the text the norm combo shows
    double relativediff = std::numeric_limits<double>::infinity();
    double roll = std::numeric_limits<double>::infinity();
    double averagediff = std::numeric_limits<double>::infinity();  // centimetres
};

Q_DECLARE_METATYPE(NormSP)

// Registers the type under the name "NormSP" (done once, before first use).
void registerNormSP();

// A limit as the norm table stores it: a text holding "inf" in any letter
// case (the server's "Infinity" too) is +infinity, any other text its value,
// or 0 when it is not a number.
double normLimitFromText(const QString& text);
