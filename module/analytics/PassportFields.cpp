/*
 * Ties passport field names to PositionAttributes members and their decimals, and converts a
 * field's value to text and back. An infinite value is shown as empty text, and blank text is read
 * back as PositionAttributes::unset.
 */
#include "analytics/PassportFields.h"

#include "core/DecimalValue.h"
#include "measures/FieldNumber.h"

#include <cmath>

// Each pointer to member selects its field in whichever PositionAttributes record it is applied
// to.
const std::array<PassportField, 9> kPassportFields{{
    {"AverageDiff", &PositionAttributes::averagediff, 2},
    {"ConstructHeigth", &PositionAttributes::constr_height, 2},
    {"RelativeDiff", &PositionAttributes::relativediff, 6},
    {"Roll", &PositionAttributes::roll, 6},
    {"Temperature", &PositionAttributes::temperature_h, 2},
    {"TemperatureBF", &PositionAttributes::temperature_bf, 2},
    {"TemperatureDeepMin", &PositionAttributes::temperature_deep_min, 2},
    {"TemperatureDeepMax", &PositionAttributes::temperature_deep_max, 2},
    {"BaseDepth", &PositionAttributes::base_depth, 2},
}};

QString passportFieldText(double value, int decimals)
{
    // A norm is a bound: printed as entered, never rounded (-1.725 stays -1.725).
    return std::isinf(value) ? QString() : decimal::entered(value, decimals);
}

bool readPassportField(const QString& text, const QString& shown, double stored, double* value)
{
    if (text.trimmed().isEmpty()) {
        *value = PositionAttributes::unset;
        return true;
    }
    FieldNumber number;
    // A refused number returns before the output is written, so the caller's value stays as it
    // was.
    if (!readFieldNumber(text, shown, stored, &number))
        return false;
    *value = number.value;
    return true;
}
