#pragma once

#include "mcgel/NcGePoint.h"

#include <QString>
#include <QVector>
#include <QtGlobal>
#include <limits>
#include <memory>

class NcDbPolyline;
class QWidget;

// The boundary of a plan map: the outline of a polyline (its vertices and its
// arcs followed, core/PolylineOutline.h), its box and the polyline's layer.
struct MapBoundary
{
    NcGePoint3dArray points;
    QString layer;
    bool loaded = false;
    double minX = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    // Takes the outline, its box and the layer of the polyline; returns why the
    // polyline was not taken (the boundary then stays as it was), empty when it was.
    QString takeFrom(const NcDbPolyline& polyline);
    // "x between … and … and y between … and …" over the box, rounded outwards.
    QString boxCondition() const;
};

class PolygonSelection;

// The selection of a map's marks (or wells) by its outline: a mark inside the outline, or within the
// stored precision of it, is taken; the others are kept with their distance to the outline, so that
// the command can say how many lay outside and which. Without a loaded boundary every mark is taken.
class OutlineMarkSelection
{
public:
    explicit OutlineMarkSelection(const MapBoundary& boundary);
    ~OutlineMarkSelection();
    Q_DISABLE_COPY(OutlineMarkSelection)

    // True when the mark belongs to the map; otherwise it is noted as left outside.
    bool take(const QString& name, double x, double y);

    struct Outside {
        QString name;
        double distance = 0;
    };
    const QVector<Outside>& outside() const { return m_outside; }

private:
    std::unique_ptr<PolygonSelection> m_inside;
    QVector<Outside> m_outside;
};

// What the command line says of the marks left outside the outline: their count and their names,
// nearest to the outline first with how far out each lies ("Марок вне границы карты (на карту не
// нанесены): 2 — М7 (0.2 мм), М8 (1.30 м)"); noun is the genitive plural that opens it ("Марок",
// "Скважин"). Empty when none lay outside. At most `shown` names, then "…".
QString outsideOutlineNote(const QVector<OutlineMarkSelection::Outside>& outside, const QString& noun, int shown = 10);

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
// it does not list it) and SelectionGroup is enabled. A polyline refused as an
// outline leaves the form as it was and the command line says why.
void takeMapBoundary(QWidget* form, const NcDbPolyline* polyline, MapBoundary* boundary);
