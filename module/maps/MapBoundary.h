#pragma once

#include "mcgel/NcGePoint.h"

#include <QString>
#include <limits>

class NcDbPolyline;
class QWidget;

// The boundary of a plan map: the vertices of a polyline, their box and the
// polyline's layer.
struct MapBoundary
{
    NcGePoint3dArray points;
    QString layer;
    bool loaded = false;
    double minX = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    // Takes the vertices, their box and the layer of the polyline.
    void takeFrom(const NcDbPolyline& polyline);
    // "x between … and … and y between … and …" over the box, rounded outwards.
    QString boxCondition() const;
};

// The corners of a selection box written with two decimals, rounded outwards:
// the lower bound never above the value, the upper bound never below it, so a
// point on the box's edge stays inside the box the server compares with.
QString lowerBoundText(double value);
QString upperBoundText(double value);

// The boundary controls of a map form, by their object names, before a
// boundary is taken: BoundLayer lists "Укажите слой" and the drawing's layers,
// on the first and disabled; BoundStatus says "Не загружена".
void resetBoundaryControls(QWidget* form);
// Takes the polyline (when there is one) as the boundary of the map form:
// BoundStatus then says "Загружена", BoundLayer shows its layer (nothing when
// it does not list it) and SelectionGroup is enabled.
void takeMapBoundary(QWidget* form, const NcDbPolyline* polyline, MapBoundary* boundary);
