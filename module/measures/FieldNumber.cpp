/*
 * Turns a stored number into the text of a field and that text back into a number, so that a field
 * nobody edited gives back the stored double with all its digits.
 */
#include "measures/FieldNumber.h"

#include "core/MeasureNumber.h"

#include <QLineEdit>
#include <QMessageBox>

#include <cmath>

QString fieldNumberText(double stored, int decimals)
{
    return std::isfinite(stored) ? QString::number(stored, 'f', decimals) : QString();
}

bool readFieldNumber(const QString& text, const QString& shown, double stored, FieldNumber* out)
{
    // A stored 1.23456 shown as 1.2346 and left alone comes back as 1.23456; an infinity shown as
    // empty text comes back as infinity, with typed false.
    if (text == shown) {
        *out = FieldNumber{stored, false};
        return true;
    }
    const measurenumber::Cell typed = measurenumber::readCell(text);
    if (!typed.isNumber())
        return false;
    *out = FieldNumber{typed.value, true};
    return true;
}

bool readFieldNumberOrWarn(QWidget* parent, const QLineEdit* field, const QString& shown, double stored,
                           FieldNumber* out)
{
    if (readFieldNumber(field->text(), shown, stored, out))
        return true;
    QMessageBox::warning(parent, QStringLiteral("Внимание"),
                         QStringLiteral("Неверное числовое значение: %1").arg(field->text()));
    return false;
}
