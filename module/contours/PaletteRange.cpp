/*
 * Tallies the points whose values fall outside a palette's range, then turns that tally into a
 * Russian sentence, empty when both counts are zero.
 */
#include "contours/PaletteRange.h"

#include "contours/MapLegendForm.h"

#include <QStringList>

BeyondPalette countBeyondPalette(const NcGePoint3dArray& points, const LevelMap& palette)
{
    BeyondPalette beyond;
    // Without entries the counts stay zero, so beyondPaletteText gives no text.
    if (palette.entries.isEmpty())
        return beyond;
    beyond.min = palette.min;
    beyond.max = palette.max;
    for (const NcGePoint3d& p : points) {
        // With levels 0 to 10, -0.00001 counts as below, yet 10.00005 is not above; 10.001 is.
        if (p.z < palette.min)
            ++beyond.below;
        else if (p.z > palette.max + kPaletteTopReach)
            ++beyond.above;
    }
    return beyond;
}

QString beyondPaletteText(const BeyondPalette& beyond)
{
    if (!beyond.any())
        return QString();
    QStringList sides;
    if (beyond.below > 0)
        sides << QStringLiteral("%1 ниже %2").arg(beyond.below).arg(legendBoundText(beyond.min));
    if (beyond.above > 0)
        sides << QStringLiteral("%1 выше %2").arg(beyond.above).arg(legendBoundText(beyond.max));
    return QStringLiteral("Точек вне диапазона палитры (не закрашены): ") + sides.join(QStringLiteral(", "));
}
