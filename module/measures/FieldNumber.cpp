#include "measures/FieldNumber.h"

#include "measures/MeasureNumber.h"

bool readFieldNumber(const QString& text, const QString& shown, double stored, FieldNumber* out)
{
    if (text == shown) {
        *out = FieldNumber{stored, false};
        return true;
    }
    out->typed = true;
    return measurenumber::read(text, out->value);
}
