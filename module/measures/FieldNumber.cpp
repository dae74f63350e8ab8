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
    if (text == shown) {
        *out = FieldNumber{stored, false};
        return true;
    }
    out->typed = true;
    return measurenumber::read(text, out->value);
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
