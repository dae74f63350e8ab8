#include "analytics/DMAnalytics.h"

#include "analytics/AnalyticsState.h"
#include "analytics/NormBands.h"
#include "core/MeasuredValues.h"
#include "core/ProjectContext.h"
#include "core/ReadingOrder.h"
#include "core/Sql.h"
#include "projects/DeformationProfile.h"
#include "projects/Position.h"
#include "projects/PositionAttributes.h"

#include <algorithm>
#include <cmath>

namespace {

bool hasLoadedAttributes(const Position* position)
{
    return position && position->attributes && position->attributes->loaded;
}

} // namespace

QList<int> elementIdsOfPoints(const QList<ElementPoint>& points)
{
    QList<int> ids;
    ids.reserve(points.size());
    for (const ElementPoint& p : points)
        ids << p.element_id;
    return ids;
}

QString joinedElementIds(const QList<ElementPoint>& points)
{
    QStringList ids;
    for (int id : elementIdsOfPoints(points))
        ids << QString::number(id);
    return ids.join(QLatin1Char(','));
}

namespace {

// The marks' readings (element_id, cycle_id, meas), in reading order within
// a mark and cycle: those of the listed cycles, looked up mark by mark through
// the index of element and cycle (the planner would otherwise sort through
// every reading of the cycles in the project); every reading of the marks
// when no cycle is listed.
sql::Result readElevations(PGconn* conn, const QList<ElementPoint>& marks, const QList<int>& cycleIds)
{
    if (cycleIds.isEmpty())
        return sql::exec(conn, QStringLiteral("SELECT element_id,cycle_id, meas FROM dm_meas WHERE element_id in(%1) "
                                              "order by element_id, cycle_id, %2;")
                                   .arg(joinedElementIds(marks), readingOrder(QStringLiteral("meas_dm_id"))));
    // OFFSET 0 keeps the lookup per mark from being flattened into a join.
    return sql::execParams(conn,
        QStringLiteral("SELECT l.element_id, m.cycle_id, m.meas FROM unnest($1::integer[]) AS l(element_id) "
                       "CROSS JOIN LATERAL (SELECT cycle_id, meas, date, meas_dm_id FROM dm_meas "
                       "WHERE dm_meas.element_id = l.element_id AND cycle_id = ANY($2::integer[]) OFFSET 0) AS m "
                       "ORDER BY l.element_id, m.cycle_id, %1")
            .arg(readingOrder(QStringLiteral("meas_dm_id"), QStringLiteral("m."))),
        {sql::integerArray(elementIdsOfPoints(marks).toVector()), sql::integerArray(cycleIds.toVector())});
}

// Each mark's elevation in each cycle from the rows of readElevations, in
// order of mark, cycle and reading: of a mark's readings of one cycle the last
// (by date, then measurement id) wins, also when it has no value (a null, or a
// text that is no elevation such as the server's Infinity or NaN, not 0) and
// leaves the mark without that cycle. A mark read gets its map, though empty.
// The rows come in ascending order of mark and cycle: each map is appended at
// its end.
void readLatestElevations(const sql::Result& r, QMap<int, QMap<int, double>>& byMark)
{
    byMark.clear();
    const int rows = r.rows();
    for (int i = 0; i < rows;) {
        const int mark = r.toInt(i, 0);
        QMap<int, double> cycles;
        for (; i < rows && r.toInt(i, 0) == mark;) {
            const int cycle = r.toInt(i, 1);
            int last = i;
            while (++i < rows && r.toInt(i, 0) == mark && r.toInt(i, 1) == cycle)
                last = i;
            if (const std::optional<double> elevation = r.finiteDouble(last, 2))
                cycles.insert(cycles.constEnd(), cycle, *elevation);
        }
        byMark.insert(byMark.constEnd(), mark, cycles);
    }
}

} // namespace

// ---- DMCycleAnalytics ----

DMCycleAnalytics::DMCycleAnalytics()
{
    for (int s : {Normal, Limited, Fail, NoMeasures})
        marksByState.insert(s, {});
}

DMCycleAnalytics::DMCycleAnalytics(Position* p)
    : DMCycleAnalytics()
{
    position = p;
}

void DMCycleAnalytics::classify(const QMap<int, double>& displacements)
{
    if (!position)
        return;
    double averagediff = inf;
    if (position->attributes) {
        const PositionAttributes& a = *position->attributes;
        if (a.loaded && std::isfinite(a.averagediff)) {
            averagediff = a.averagediff;
            limit = a.averagediff / 100.0;
            upperLimit = limit * 1.1;
        } else {
            limit = inf;
        }
    }
    for (const ElementPoint& mark : position->dm_points) {
        int state = NoMeasures;
        const auto it = displacements.constFind(mark.element_id);
        if (it != displacements.constEnd() && !std::isinf(*it)) {
            const double d = *it;
            maxDisplacement = std::max(maxDisplacement, d);
            minDisplacement = std::min(minDisplacement, d);
            state = normbands::settlementState(d, averagediff);
        }
        marksByState[state].append(mark);
    }
}

int DMCycleAnalytics::positionState() const
{
    if (!hasLoadedAttributes(position) || !normbands::isNorm(position->attributes->averagediff))
        return NoNorms;
    const int c0 = marksByState.value(Normal).size();
    const int c1 = marksByState.value(Limited).size();
    const int c3 = marksByState.value(Fail).size();
    const int total = c0 + c1 + c3;
    if (total == 0)
        return NoMeasures;
    // The shares on integers: over a half, over a quarter, any.
    const int outside = c1 + c3;
    if (2 * outside > total)
        return Fail;
    if (4 * outside > total)
        return LimitedII;
    if (outside > 0)
        return Limited;
    return Normal;
}

int DMCycleAnalytics::failCount() const
{
    return marksByState.value(Fail).size();
}

// ---- DMProfileAnalytics ----

DMProfileAnalytics::DMProfileAnalytics()
{
    for (int s = Normal; s <= NoMeasures; ++s) {
        stateCounts.insert(s, 0);
        profileIdsByState.insert(s, {});
    }
}

DMProfileAnalytics::DMProfileAnalytics(Position* p)
    : DMProfileAnalytics()
{
    position = p;
}

RowsRead<ReadDone> DMProfileAnalytics::evaluate(int baseCycleId, int currentCycleId, const CycleMap& cycleMap)
{
    if (!hasLoadedAttributes(position)) {
        state = NoNorms;
        return ReadDone{};
    }
    if (RowsRead<ReadDone> read = position->readDeformationProfiles(); !read)
        return read;
    if (std::isfinite(position->attributes->relativediff))
        limit = position->attributes->relativediff;
    // Without the norm no profile is judged.
    if (!normbands::isNorm(limit) || limit == 0) {
        state = NoNorms;
        return ReadDone{};
    }
    for (DeformationProfileClass* profile : position->deformationProfiles) {
        profile->cycles = cycleMap;
        // A profile whose marks cannot be read is not judged as one without
        // measurements: no profile is judged, and the refusal says why.
        // The statistics read the points for the cycles taken: read once.
        profile->takeCycles(baseCycleId, currentCycleId);
        RowsRead<ReadDone> read = profile->computeStatistics();
        if (!read) {
            for (auto& count : stateCounts)
                count = 0;
            for (QList<int>& ids : profileIdsByState)
                ids.clear();
            minRelative = inf;
            maxRelative = -inf;
            return read;
        }
        const double v = profile->maxRelativeDiff;
        const int s = classifyRatio(v);
        stateCounts[s] += 1;
        profileIdsByState[s].append(profile->profile_id);
        minRelative = std::min(minRelative, profile->minRelativeDiff);
        maxRelative = std::max(maxRelative, v);
    }
    for (QList<int>& ids : profileIdsByState) {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }
    state = NoMeasures;
    for (int s : {Fail, LimitedII, Limited, Normal})
        if (stateCounts.value(s) >= 1) {
            state = s;
            break;
        }
    return ReadDone{};
}

int DMProfileAnalytics::classifyRatio(double relative)
{
    const int s = normbands::relativeSettlementState(relative, limit);
    if (s == NoMeasures || s == NoNorms)
        return s;
    maxRelative = std::max(maxRelative, relative);
    minRelative = std::min(minRelative, relative);
    return s;
}

// ---- DMPositionAnalytics ----

DMPositionAnalytics::DMPositionAnalytics(Position* p)
    : position(p)
{
}

void DMPositionAnalytics::addCycleIds(const QList<int>& ids)
{
    cycleIds.append(ids);
}

void DMPositionAnalytics::addCycleIds(const QVector<int>& ids)
{
    for (int id : ids)
        cycleIds.append(id);
}

RowsRead<ReadDone> DMPositionAnalytics::read()
{
    const QList<ElementPoint> noMarks;
    const QList<ElementPoint>& marks = position ? position->dm_points : noMarks;
    // A position without marks has nothing to ask for: every listed cycle
    // still gets an empty map.
    if (!marks.isEmpty()) {
        PGconn* conn = projectContext().connection();
        const sql::Result r = readElevations(conn, marks, cycleIds);
        if (!r.tuplesOk())
            return RowsRead<ReadDone>::refusedBy(conn, r);
        // Marks never measured leave the record without cycle maps; marks
        // measured only outside the listed cycles get them, empty.
        bool measured = r.rows() > 0;
        if (!measured && !cycleIds.isEmpty()) {
            const sql::Result any = sql::execParams(conn,
                QStringLiteral("SELECT EXISTS (SELECT 1 FROM dm_meas WHERE element_id = ANY($1::integer[]))"),
                {sql::integerArray(elementIdsOfPoints(marks).toVector())});
            if (!any.tuplesOk())
                return RowsRead<ReadDone>::refusedBy(conn, any);
            measured = any.rows() == 1 && any.text(0, 0) == QLatin1String("t");
        }
        elevationsByMark.clear();
        if (!measured) {
            elevationsByCycle.clear();
            return ReadDone{};
        }
        readLatestElevations(r, elevationsByMark);
    } else {
        elevationsByMark.clear();
    }

    // Every map below is filled in ascending order of its keys (the marks'
    // ids), each entry appended at the end: no search through the map for
    // every mark of a position of thousands.
    elevationsByCycle.clear();
    for (int cycle : qAsConst(cycleIds)) {
        QMap<int, double> byMark;
        for (auto m = elevationsByMark.constBegin(); m != elevationsByMark.constEnd(); ++m) {
            const auto e = m->constFind(cycle);
            if (e != m->constEnd())
                byMark.insert(byMark.constEnd(), m.key(), *e);
        }
        elevationsByCycle.insert(cycle, byMark);
    }

    // A mark moves from its reading in the base cycle, the first listed, as
    // the deformation report's total does: without one it has no
    // displacement in any cycle. The displacement is the exact difference of
    // the two readings (MeasuredValues.h), the value the reports print; the
    // base reading's decimals are taken once for all its changes.
    displacementsByMark.clear();
    const int baseCycle = cycleIds.isEmpty() ? -1 : cycleIds.first();
    for (auto m = elevationsByMark.constBegin(); m != elevationsByMark.constEnd(); ++m) {
        const auto base = m->constFind(baseCycle);
        if (base == m->constEnd())
            continue;
        const DecimalValue baseDecimals = DecimalValue::of(*base);
        QMap<int, double> byCycle;
        for (int cycle : qAsConst(cycleIds)) {
            const auto e = m->constFind(cycle);
            if (e == m->constEnd())
                continue;
            const DecimalValue later = cycle == baseCycle ? baseDecimals : DecimalValue::of(*e);
            byCycle.insert(cycle, measured::elevationChange(baseDecimals, later).toDouble());
        }
        displacementsByMark.insert(displacementsByMark.constEnd(), m.key(), byCycle);
    }

    displacementsByCycle.clear();
    for (int cycle : qAsConst(cycleIds)) {
        QMap<int, double> byMark;
        for (auto m = displacementsByMark.constBegin(); m != displacementsByMark.constEnd(); ++m) {
            const auto d = m->constFind(cycle);
            if (d != m->constEnd())
                byMark.insert(byMark.constEnd(), m.key(), *d);
        }
        displacementsByCycle.insert(cycle, byMark);
    }
    return ReadDone{};
}

void DMPositionAnalytics::classifyCycles()
{
    cycleStates.clear();
    for (int cycle : qAsConst(cycleIds)) {
        const auto d = displacementsByCycle.constFind(cycle);
        if (d == displacementsByCycle.constEnd())
            continue;
        DMCycleAnalytics analytics(position);
        analytics.classify(*d);
        cycleStates.insert(cycle, analytics);
    }
}

RowsRead<ReadDone> DMPositionAnalytics::evaluateProfiles()
{
    profileStates.clear();
    if (cycleIds.isEmpty())
        return ReadDone{};
    const int base = cycleIds.first();
    for (int cycle : qAsConst(cycleIds)) {
        const RowsRead<DMProfileAnalytics> profiles = makeProfileAnalytics(base, cycle, cycleMap);
        if (!profiles) {
            profileStates.clear();
            return profiles.refusal();
        }
        profileStates.insert(cycle, *profiles);
    }
    return ReadDone{};
}

RowsRead<DMProfileAnalytics> DMPositionAnalytics::makeProfileAnalytics(int baseCycleId, int currentCycleId,
                                                                       const CycleMap& map) const
{
    DMProfileAnalytics analytics(position);
    if (const RowsRead<ReadDone> read = analytics.evaluate(baseCycleId, currentCycleId, map); !read)
        return read.refusal();
    return analytics;
}
