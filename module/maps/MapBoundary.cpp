#include "maps/MapBoundary.h"

#include "NrxDbGate.h"
#include "core/MapDrawing.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace {

// The server reads the bound as a number and compares it with the double
// coordinate, so the text is checked against the value it reads back as.
QString outwardBound(double value, double direction)
{
    if (!std::isfinite(value))
        return QString::number(value, 'f', 2);
    double cents = std::round(value * 100);
    QString text = QString::number(cents / 100, 'f', 2);
    while (direction < 0 ? text.toDouble() > value : text.toDouble() < value) {
        // Far from the origin a cent is below the spacing of the doubles, so
        // adding it changes nothing; the next double then moves the bound on.
        const double next = cents + direction;
        cents = next != cents ? next : std::nextafter(cents, direction * HUGE_VAL);
        text = QString::number(cents / 100, 'f', 2);
    }
    return text;
}

} // namespace

QString lowerBoundText(double value)
{
    return outwardBound(value, -1);
}

QString upperBoundText(double value)
{
    return outwardBound(value, +1);
}

QString MapBoundary::boxCondition() const
{
    return QStringLiteral("x between %1 and %2 and y between %3 and %4")
        .arg(lowerBoundText(minX), upperBoundText(maxX), lowerBoundText(minY), upperBoundText(maxY));
}

void MapBoundary::takeFrom(const NcDbPolyline& polyline)
{
    points.setLogicalLength(0);
    minX = minY = std::numeric_limits<double>::infinity();
    maxX = maxY = -std::numeric_limits<double>::infinity();
    for (unsigned i = 0; i < polyline.numVerts(); ++i) {
        NcGePoint3d p;
        polyline.getPointAt(i, p);
        points.append(p);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    layer = QString::fromStdWString(polyline.layer());
}

void resetBoundaryControls(QWidget* form)
{
    auto* boundLayer = form->findChild<QComboBox*>(QStringLiteral("BoundLayer"));
    boundLayer->clear();
    boundLayer->addItem(QStringLiteral("Укажите слой"));
    boundLayer->addItems(drawingLayerNames());
    boundLayer->setCurrentIndex(0);
    boundLayer->setEnabled(false);
    form->findChild<QLabel*>(QStringLiteral("BoundStatus"))->setText(QStringLiteral("Не загружена"));
}

void takeMapBoundary(QWidget* form, const NcDbPolyline* polyline, MapBoundary* boundary)
{
    if (!polyline)
        return;
    boundary->takeFrom(*polyline);
    form->findChild<QLabel*>(QStringLiteral("BoundStatus"))->setText(QStringLiteral("Загружена"));
    auto* boundLayer = form->findChild<QComboBox*>(QStringLiteral("BoundLayer"));
    boundLayer->setCurrentIndex(boundLayer->findText(boundary->layer, Qt::MatchExactly | Qt::MatchCaseSensitive));
    boundary->loaded = true;
    form->findChild<QGroupBox*>(QStringLiteral("SelectionGroup"))->setEnabled(true);
}
