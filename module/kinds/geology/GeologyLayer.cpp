/*
 * Layer depths of one well: closing gaps and overlaps, finding the first row with bad depths, and
 * writing a depth as text, all in memory.
 */
#include "kinds/geology/GeologyLayer.h"

#include <QLocale>

void restackLayers(QVector<GeologyLayer>& layers, int first)
{
    if (first < 0 || first > layers.size())
        return;
    if (first == 0 && !layers.isEmpty()) {
        const double t = layers[0].thickness();
        layers[0].depth_from = 0;
        layers[0].depth_to = t;
        layers[0].depth_from_missing = layers[0].depth_to_missing = false;
        first = 1;
    }
    // Each top is taken from the bottom just computed above it, so rows must go downwards. With
    // first = 2, layers 0-2, 2-5 and 7-8 become 0-2, 2-5 and 5-6.
    for (int k = first; k < layers.size(); ++k) {
        const double t = layers[k].thickness();
        if (k > 0)
            layers[k].depth_from = layers[k - 1].depth_to;
        layers[k].depth_to = layers[k].depth_from + t;
        layers[k].depth_from_missing = layers[k].depth_to_missing = false;
    }
}

QString layerFault(const QVector<GeologyLayer>& layers, int row)
{
    if (row < 0 || row >= layers.size())
        return QStringLiteral("Неверный индекс строки");
    const GeologyLayer& l = layers[row];
    // A missing depth is kept missing, not judged.
    if (l.depth_from_missing || l.depth_to_missing)
        return QString();
    // The missing flags have to be tested before these comparisons: a missing depth holds 0, so a
    // layer from 3 with no bottom would be refused as 3 >= 0.
    if (l.depth_from < 0)
        return QStringLiteral("Глубина начала не может быть отрицательной");
    if (l.depth_from >= l.depth_to)
        return QStringLiteral("Глубина конца должна быть больше глубины начала");
    return QString();
}

QString layersFault(const QVector<GeologyLayer>& layers)
{
    for (int r = 0; r < layers.size(); ++r) {
        const QString fault = layerFault(layers, r);
        if (!fault.isEmpty())
            return QStringLiteral("Ошибка в строке %1: %2").arg(QString::number(r + 1), fault);
    }
    return QString();
}

QString depthText(double depth)
{
    return QString::number(depth, 'g', QLocale::FloatingPointShortest);
}
