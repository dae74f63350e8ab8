#pragma once

#include "core/RowsRead.h"
#include "projects/ElementPlace.h"
#include "projects/StoredProfile.h"
#include "mcgel/NcGePoint.h"

#include <QMetaType>
#include <QString>
#include <QVector>

class NcDbPolyline;

// One thermometric well of a stored temperature profile.
struct TermalProfilePoint : ProfilePlace
{
    bool valid = false;
};

// A temperature profile of a position: a named line through wells with the
// settings of its drawing, stored in termal_profiles and termal_profiles_points.
class TermalProfileClass : public StoredProfile<TermalProfilePoint>
{
public:
    TermalProfileClass();

    bool loaded = false;
    NcGePoint3d origin{0, 0, 0};
    double hscale = 1.0;    // 1000 / scale denominator
    double vscale = 10.0;
    double pkstep = 100.0;  // picket step, m
    bool byelevation = false;
    bool tofooter = false;

    // Header and points: true when read (loaded), false when there is no
    // such row (nothing changed). Refused, why, naming who holds the table,
    // and the points as they were: never a profile without its wells.
    [[nodiscard]] RowsRead<bool> read();

    // A polyline through the wells on the current layer, outside the drawing
    // (the caller owns it); null without points.
    NcDbPolyline* buildPolyline() const;

protected:
    // Every column, the origin, the scales, the step and the flags with them.
    QString insertStatement() const override;
    QString updateStatement() const override;

private:
    QString headerValues() const;
};

Q_DECLARE_METATYPE(TermalProfileClass*)

void copyTermalProfilePoints(TermalProfileClass* profile, const QVector<TermalProfilePoint>& points);
