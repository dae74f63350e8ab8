#pragma once

#include "mcgel/NcGePoint.h"

#include <QMetaType>
#include <QString>
#include <QVector>
#include <limits>

class NcDbPolyline;

// One thermometric well of a stored temperature profile.
struct TermalProfilePoint
{
    static constexpr double inf = std::numeric_limits<double>::infinity();

    QString name;
    int element_id = -1;
    double x = inf;
    double y = inf;
    double z = inf;
    double h = 0;
    double param = inf;
    double dist = inf;
    bool valid = false;
};

// A temperature profile of a position: a named line through wells with the
// settings of its drawing, stored in termal_profiles and termal_profiles_points.
class TermalProfileClass
{
public:
    QString name;
    int profile_id = -1;
    int position_id = -1;
    bool loaded = false;
    QVector<TermalProfilePoint> points;
    NcGePoint3d origin{0, 0, 0};
    double hscale = 1.0;    // 1000 / scale denominator
    double vscale = 10.0;
    double pkstep = 100.0;  // picket step, m
    bool byelevation = false;
    bool tofooter = false;

    // Header and points; false when there is no such row or the points cannot be read.
    bool load();
    // Header and points in one transaction; a profile without points is refused.
    bool insert();
    // Every column and the point rows, in one transaction.
    bool update();
    bool remove();
    bool existsInPosition() const;
    QString lastError() const { return m_lastError; }

    // A polyline through the wells on the current layer, outside the drawing
    // (the caller owns it); null without points.
    NcDbPolyline* buildPolyline() const;
    // The line in colour 1 on the layer, when the layer exists.
    void drawPolyline(const QString& layer) const;

private:
    QString headerValues() const;
    QString m_lastError;
};

Q_DECLARE_METATYPE(TermalProfileClass*)

void copyTermalProfilePoints(TermalProfileClass* profile, const QVector<TermalProfilePoint>& points);
