#pragma once

#include "core/RowsRead.h"
#include "projects/ElementPoint.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <QVector>
#include <limits>

class Position;

// The project's cycles by id: number, start date, end date, description.
using CycleMap = QMap<int, QStringList>;

// The element ids of points, in list order.
QList<int> elementIdsOfPoints(const QList<ElementPoint>& points);
// The same joined with commas, for an "in (...)" list of a statement.
QString joinedElementIds(const QList<ElementPoint>& points);

// The deformation marks of a position in one cycle, classified against the
// position's average-settlement norm (averagediff, cm). Displacements and
// limits are in metres; a positive displacement is a rise.
class DMCycleAnalytics
{
public:
    static constexpr double inf = std::numeric_limits<double>::infinity();

    DMCycleAnalytics();
    // The position record is not owned and must outlive the record.
    explicit DMCycleAnalytics(Position* position);

    Position* position = nullptr;
    // The marks by state; lists under 0, 1, 3 and 4 (a mark never gets 2),
    // and under 5 the marks measured where the position has no limit.
    QMap<int, QList<ElementPoint>> marksByState;
    double limit = inf;
    double upperLimit = inf;  // 1.1 times the limit
    double minDisplacement = inf;
    double maxDisplacement = -inf;

    // Classifies every mark of the position by its displacement in the map
    // (mark element id -> displacement) by the norm's rule (NormBands.h); a
    // mark without one gets 4, a measured one without a limit 5.
    void classify(const QMap<int, double>& displacements);
    // The deformation state of the position from the share of marks outside
    // the limit; 4 when no mark was assessed, 5 without attributes or limit.
    int positionState() const;
    // The number of marks in state 3.
    int failCount() const;
};

// The deformation profiles of a position classified by their largest
// relative settlement between two cycles against relativediff.
class DMProfileAnalytics
{
public:
    static constexpr double inf = std::numeric_limits<double>::infinity();

    DMProfileAnalytics();
    explicit DMProfileAnalytics(Position* position);

    double limit = inf;
    double minRelative = inf;
    double maxRelative = -inf;
    Position* position = nullptr;
    QMap<int, int> stateCounts;              // 0..4
    QMap<int, QList<int>> profileIdsByState; // 0..4
    int state = 4;

    // Reads the position's profiles again and classifies each between the
    // base and the current cycle. State 5 when the position has no
    // attributes or relative limit. A read of the profiles or of their marks
    // refused is no missing norm: the refusal says why, naming who holds the
    // table, and the record holds no verdict to be shown.
    [[nodiscard]] RowsRead<ReadDone> evaluate(int baseCycleId, int currentCycleId, const CycleMap& cycleMap);
    // The state of one relative settlement against the limit (NormBands.h);
    // widens the extremes when it is judged.
    int classifyRatio(double relative);

    QList<int> normalProfileIds() const { return profileIdsByState.value(0); }
    QList<int> limitedProfileIds() const { return profileIdsByState.value(1); }
    QList<int> limitedIIProfileIds() const { return profileIdsByState.value(2); }
    QList<int> failProfileIds() const { return profileIdsByState.value(3); }
    QList<int> noMeasuresProfileIds() const { return profileIdsByState.value(4); }
};

// The deformation analytics of one position over an ordered list of cycles.
// Used once: create, set cycleMap, addCycleIds, read, classifyCycles, then
// evaluateProfiles or makeProfileAnalytics, then read the results. Reads the
// database only, with one statement per read (a second when the listed
// cycles hold no reading of the marks).
class DMPositionAnalytics
{
public:
    // The position record is not owned and must outlive the analytics.
    explicit DMPositionAnalytics(Position* position);

    Position* position = nullptr;
    CycleMap cycleMap;
    QList<int> cycleIds;
    QMap<int, QMap<int, double>> elevationsByCycle;     // cycle -> mark -> elevation
    QMap<int, QMap<int, double>> elevationsByMark;      // mark -> cycle -> elevation
    QMap<int, DMCycleAnalytics> cycleStates;
    QMap<int, DMProfileAnalytics> profileStates;
    QMap<int, QMap<int, double>> displacementsByCycle;  // cycle -> mark -> displacement
    QMap<int, QMap<int, double>> displacementsByMark;   // mark -> cycle -> displacement

    // Appends the ids in the given order (the list is not replaced).
    void addCycleIds(const QList<int>& ids);
    void addCycleIds(const QVector<int>& ids);

    // Reads the elevations of the marks in the listed cycles (in every cycle
    // when none is listed) and builds the elevation and displacement maps.
    // A reading without a value (null) is no elevation;
    // of two readings in one cycle the later in time (date, then measurement
    // id) counts. A displacement is from the mark's reading in the first
    // listed cycle, the exact difference of the two readings; a mark without
    // that reading has none in any cycle.
    // When the marks have no measurement at all, the record is left without
    // cycle maps, so no cycle gets a state. Refused, why, naming who holds
    // the table, and the maps as they were: a refusal is no cycle without
    // measurements, and no state is to be taken from the record.
    [[nodiscard]] RowsRead<ReadDone> read();
    // One DMCycleAnalytics per listed cycle that has a displacement map.
    void classifyCycles();
    // The profiles for every listed cycle against the first listed cycle;
    // refused (as DMProfileAnalytics::evaluate says), none.
    [[nodiscard]] RowsRead<ReadDone> evaluateProfiles();
    // The profiles between two cycles, or why they could not be read.
    RowsRead<DMProfileAnalytics> makeProfileAnalytics(int baseCycleId, int currentCycleId, const CycleMap& cycleMap) const;

    QMap<int, DMCycleAnalytics> cycles() const { return cycleStates; }
    QMap<int, DMProfileAnalytics> profileStatesByCycle() const { return profileStates; }
};
