/*
 * Turns a number into attribute text, with non-finite values becoming one blank.
 */
#include "elements/AttributeNumber.h"

#include "core/DecimalValue.h"

#include <cmath>

QString attributeNumberText(double value, int decimals)
{
    return std::isfinite(value) ? decimal::fixed(value, decimals) : QStringLiteral(" ");
}
