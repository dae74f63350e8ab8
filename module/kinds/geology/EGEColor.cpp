/*
 * Parses a colour text as one hexadecimal RRGGBB number: "#FF8000" gives red 255, green 128, blue
 * 0.
 */
#include "kinds/geology/EGEColor.h"

QColor egeColor(const QString& colorHex)
{
    QString hex = colorHex.trimmed();
    if (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);
    bool ok = false;
    const uint rgb = hex.toUInt(&ok, 16);
    // The length is checked too, because "F00" parses as a number but has only three digits.
    return hex.size() == 6 && ok ? QColor::fromRgb(QRgb(0xFF000000u | rgb)) : QColor(Qt::white);
}
