#pragma once

#include "core/DecimalValue.h"

#include <QString>

#include <limits>

class QLineEdit;
class QWidget;

// A number field of an inspector page or passport. A field left as shown
// writes the stored value unrounded (it was only shown rounded); a typed
// field is read like a file value (a decimal comma accepted) and written as
// typed, with at least the decimals of its statement: never rounded.
struct FieldNumber
{
    double value = 0;
    bool typed = false;

    // The value as it goes into a statement.
    QString sql(int decimals = 4) const
    {
        return typed ? DecimalValue::shortest(value).text(decimals) : QString::number(value, 'g', 17);
    }
};

// A stored number that is missing (NULL): what a page or passport holds for
// it, shown empty, and left empty never written.
constexpr double kMissingNumber = std::numeric_limits<double>::infinity();

// The text a number field shows for a stored value with `decimals` places;
// empty for a missing one (NULL, NaN or infinite), never 0.
QString fieldNumberText(double stored, int decimals);

// Reads a field whose text was `shown` for the stored value; false when a
// typed text holds no number (the caller refuses it with
// "Неверное числовое значение: %1").
[[nodiscard]] bool readFieldNumber(const QString& text, const QString& shown, double stored, FieldNumber* out);
// The same on a field; a text without a number is refused with the warning
// "Неверное числовое значение: <text>" (title "Внимание") over `parent`.
[[nodiscard]] bool readFieldNumberOrWarn(QWidget* parent, const QLineEdit* field, const QString& shown, double stored,
                                         FieldNumber* out);
