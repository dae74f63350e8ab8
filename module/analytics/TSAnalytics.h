#pragma once

#include "analytics/DMAnalytics.h"
#include "kinds/ts/DepthProfile.h"
#include "projects/ElementPoint.h"

#include <QList>
#include <QMap>
#include <QVector>
#include <limits>

class Position;

// The thermometric wells of a position in one cycle, classified against the
// position's temperature norms (°C) by the depth-weighted mean over the
// criterion interval (J) and the temperature at the base depth (M).
class TSCycleAnalytics
{
public:
    static constexpr double inf = std::numeric_limits<double>::infinity();

    TSCycleAnalytics();
    // The position record is not owned and must outlive the record.
    explicit TSCycleAnalytics(Position* position);

    // The extremes of the wells' means as judged, and the places they are
    // printed with (those of the most precise readings).
    double minMean = inf;
    double maxMean = -inf;
    int meanDecimals = 1;
    QMap<int, QList<ElementPoint>> wellsByState;  // lists under 0..4
    Position* position = nullptr;
    double depthFrom = 0;
    double depthTo = inf;
    double lowerLimit = -0.5;  // temperature_h
    double upperLimit = -0.1;  // temperature_bf
    double baseDepth = 0;
    QList<double> depths;      // every depth measured in the cycle, ascending

    // Classifies every well of the position by its series in the map (well
    // element id -> series) by the norm's rule (NormBands.h); a well without
    // a usable series gets 4, one with a series where a limit is not set 5.
    void classify(const QMap<int, DepthProfile>& series);
    // The worst state among the wells (3, then 2, 1, 0), 4 when none was
    // assessed, 5 without attributes or either temperature limit.
    int positionState() const;
};

// The thermal analytics of one position over a list of cycles. Used once:
// create, set cycleMap, setCycleIds, read, classifyCycles, then cycles() and
// the extremes. Reads the database only, with two statements per read.
class TSPositionAnalytics
{
public:
    static constexpr double inf = std::numeric_limits<double>::infinity();

    // The position record is not owned and must outlive the analytics.
    explicit TSPositionAnalytics(Position* position);

    Position* position = nullptr;
    CycleMap cycleMap;
    QList<int> cycleIds;
    QMap<int, QMap<int, DepthProfile>> seriesByWell;   // well -> cycle -> series
    QMap<int, QMap<int, DepthProfile>> seriesByCycle;  // cycle -> well -> series
    QMap<int, TSCycleAnalytics> cycleStates;
    double minMean = inf;   // over every classification since construction
    double maxMean = -inf;
    int meanDecimals = 1;

    // Replaces the cycle list.
    void setCycleIds(const QList<int>& ids);
    void setCycleIds(const QVector<int>& ids);

    // Reads the wells' series; of two readings in one cycle the later in time
    // (date, then measurement id) counts. A measurement text that does not parse is
    // skipped; values that are infinite or not a number are dropped. With no
    // wells or no cycles the maps that would need them stay as they were.
    // Refused, why, naming who holds the table, and the maps as they were:
    // a refusal is no well without measurements, and no state is to be
    // taken from the record.
    [[nodiscard]] RowsRead<ReadDone> read();
    // One TSCycleAnalytics per listed cycle with series, or, for a position
    // with wells, per listed cycle without any (every well 4).
    void classifyCycles();

    QMap<int, TSCycleAnalytics> cycles() const { return cycleStates; }
};
