#include "maps/MapBoundary.h"

#include "NrxDbGate.h"
#include "maps/MapDrawing.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include <algorithm>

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
