/*
 * Turns a polyline into a map's boundary and uses it in two ways: as a box condition for the
 * database query and as an outline that sorts marks into taken and left out. takeMapBoundary fills
 * the boundary and sets `loaded`, which OutlineMarkSelection reads once, in its constructor. The
 * marks left out are collected with their distances, and outsideOutlineNote turns them into a
 * message.
 */
#include "maps/MapBoundary.h"

#include "NrxDbGate.h"
#include "core/HostOutput.h"
#include "core/MapDrawing.h"
#include "core/PointInPolygon.h"
#include "core/PolylineOutline.h"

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
    // Rounds to the nearest cent first, then steps outwards if that fell on the inner side. For
    // 12.344 the text is 12.34, which already serves as lower bound; as upper bound it is too
    // small, so one step gives 12.35.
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

QString MapBoundary::takeFrom(const NcDbPolyline& polyline)
{
    PolylineOutline outline = polylineOutline(polyline);
    // Leaving before any member is assigned keeps the previous boundary whole.
    if (!outline.refusal.isEmpty())
        return outline.refusal;
    points = outline.points;
    // Reset first, because min and max only widen the box and the extents of an earlier polyline
    // would otherwise remain.
    minX = minY = std::numeric_limits<double>::infinity();
    maxX = maxY = -std::numeric_limits<double>::infinity();
    for (const NcGePoint3d& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    layer = QString::fromStdWString(polyline.layer());
    return QString();
}

OutlineMarkSelection::OutlineMarkSelection(const MapBoundary& boundary)
    : m_inside(boundary.loaded ? std::make_unique<PolygonSelection>(boundary.points) : nullptr)
{
}

// Defined here because unique_ptr needs the complete PolygonSelection to delete it, and the header
// only declares that class.
OutlineMarkSelection::~OutlineMarkSelection() = default;

bool OutlineMarkSelection::take(const QString& name, double x, double y)
{
    if (!m_inside || m_inside->contains(x, y))
        return true;
    m_outside.append({name, m_inside->distanceToOutline(x, y)});
    return false;
}

QString outsideOutlineNote(const QVector<OutlineMarkSelection::Outside>& outside, const QString& noun, int shown)
{
    if (outside.isEmpty())
        return QString();
    // Sorts a copy, and stably, so marks at equal distances keep the order in which they were
    // noted.
    QVector<OutlineMarkSelection::Outside> nearestFirst = outside;
    std::stable_sort(nearestFirst.begin(), nearestFirst.end(),
                     [](const auto& a, const auto& b) { return a.distance < b.distance; });
    QStringList names;
    for (int i = 0; i < std::min(shown, int(nearestFirst.size())); ++i) {
        const double d = nearestFirst[i].distance;
        // The limit is where one decimal of a millimetre would round up to 1000.0: 0.9999 m reads
        // 999.9 мм, while 0.99996 m reads 1.00 м.
        const QString far = d < 0.99995 ? QStringLiteral("%1 мм").arg(d * 1000, 0, 'f', 1) : QStringLiteral("%1 м").arg(d, 0, 'f', 2);
        names << QStringLiteral("%1 (%2)").arg(nearestFirst[i].name, far);
    }
    if (nearestFirst.size() > shown)
        names << QStringLiteral("…");
    // The count covers all marks left out, not just the named ones: with 12 outside and `shown` at
    // 10 it says 12, then ten names and "…".
    return QStringLiteral("%1 вне границы карты (на карту не нанесены): %2 — %3")
        .arg(noun)
        .arg(outside.size())
        .arg(names.join(QStringLiteral(", ")));
}

void resetBoundaryControls(QWidget* form)
{
    // The form must hold children with these names and types, as the lookups are used directly.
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
    const QString refusal = boundary->takeFrom(*polyline);
    if (!refusal.isEmpty()) {
        hostPrint(QLatin1Char('\n') + refusal);
        return;
    }
    form->findChild<QLabel*>(QStringLiteral("BoundStatus"))->setText(QStringLiteral("Загружена"));
    auto* boundLayer = form->findChild<QComboBox*>(QStringLiteral("BoundLayer"));
    boundLayer->setCurrentIndex(boundLayer->findText(boundary->layer, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Set only after an accepted outline. A later refusal returns above, so the earlier boundary
    // stays loaded.
    boundary->loaded = true;
    form->findChild<QGroupBox*>(QStringLiteral("SelectionGroup"))->setEnabled(true);
}
