/*
 * Sorts the wells of a position into states per cycle from their temperature readings over depth.
 * TSPositionAnalytics::read() loads the readings into seriesByWell and, for the ids given to
 * setCycleIds(), into seriesByCycle; classifyCycles() then builds a TSCycleAnalytics per cycle,
 * whose classify() puts each well into one list of wellsByState. positionState() reduces those
 * lists to the worst state found. The ids have to be set before read(), and classifyCycles() works
 * only on what read() left in the maps.
 */
#include "analytics/TSAnalytics.h"

#include "analytics/AnalyticsState.h"
#include "core/MeasuredValues.h"
#include "analytics/NormBands.h"
#include "core/ProjectContext.h"
#include "core/ReadingOrder.h"
#include "core/Sql.h"
#include "projects/Position.h"
#include "projects/PositionAttributes.h"

#include <algorithm>
#include <cmath>

namespace {

bool hasLoadedAttributes(const Position* position)
{
    return position && position->attributes && position->attributes->loaded;
}

// Reads rows of (key, subkey, meas) into map[key][subkey]; a later row of
// the same pair (the later reading of one cycle) replaces the earlier, also
// when its text does not parse: the pair then has no series.
void readSeries(const sql::Result& r, QMap<int, QMap<int, DepthProfile>>& map)
{
    for (int i = 0; i < r.rows(); ++i) {
        DepthProfile series;
        if (!parseDepthProfile(series, r.text(i, 2))) {
            // The later reading counts, also when it holds no series.
            const auto key = map.find(r.toInt(i, 0));
            // find() is used so that an unparsable row does not create an empty entry for its key.
            // If the rows for (7, 3) hold a good series and then an unreadable one, the pair is
            // removed again.
            if (key != map.end())
                key->remove(r.toInt(i, 1));
            continue;
        }
        dropNonFiniteDepthValues(series);
        map[r.toInt(i, 0)].insert(r.toInt(i, 1), series);
    }
}

} // namespace

// ---- TSCycleAnalytics ----

TSCycleAnalytics::TSCycleAnalytics()
{
    // Gives each state from Normal to NoMeasures an entry, empty at first, so a reader of the map
    // finds a list for states without wells too.
    for (int s = Normal; s <= NoMeasures; ++s)
        wellsByState.insert(s, {});
}

TSCycleAnalytics::TSCycleAnalytics(Position* p)
    : TSCycleAnalytics()
{
    position = p;
}

void TSCycleAnalytics::classify(const QMap<int, DepthProfile>& series)
{
    const QList<double> measured = unionDepthProfileKeys(series);
    if (!measured.isEmpty()) {
        depths = measured;
        depthFrom = measured.first();
        depthTo = measured.last();
    }
    if (!position)
        return;
    const PositionAttributes* a = position->attributes;
    const bool attributesLoaded = a && a->loaded;
    if (attributesLoaded) {
        // Stored bounds replace the measured ones separately, not as a pair: readings from 1 to 12
        // with no finite stored minimum and a stored maximum of 10 give 1 to 10. Without a finite
        // base_depth, baseDepth falls back to that same 10.
        if (std::isfinite(a->temperature_deep_min))
            depthFrom = a->temperature_deep_min;
        if (std::isfinite(a->temperature_deep_max))
            depthTo = a->temperature_deep_max;
        lowerLimit = a->temperature_h;
        upperLimit = a->temperature_bf;
        if (std::isfinite(a->base_depth))
            baseDepth = a->base_depth;
        else if (std::isfinite(a->temperature_deep_max))
            baseDepth = a->temperature_deep_max;
    } else if (!measured.isEmpty()) {
        depthFrom = measured.first();
        depthTo = measured.last();
        lowerLimit = upperLimit = inf;
    }

    const bool norms = attributesLoaded && normbands::isNorm(a->temperature_h) && normbands::isNorm(a->temperature_bf);
    for (const ElementPoint& well : position->ts_points) {
        // NoMeasures stands for a well without a series and also for one whose series fails the
        // coverage, mean or interpolation step below.
        int state = NoMeasures;
        const auto s = series.constFind(well.element_id);
        ExactRatio j;
        ExactRatio m;
        // The mean is taken over the interval as stored, not over depthFrom..depthTo.
        if (s != series.constEnd() && !norms) {
            // This branch also guards the next one: a may be null when no attributes are loaded,
            // and the next branch dereferences it only when there are norms.
            state = NoNorms;
        } else if (s != series.constEnd()
                   && coversDepthInterval(*s, a->temperature_deep_min, a->temperature_deep_max)
                   && weightedMeanDepthProfileExact(j, *s, a->temperature_deep_min, a->temperature_deep_max)
                   && interpolateDepthProfileExact(*s, baseDepth, m)) {
            // Judged as printed: computed exactly on the readings' decimals
            // and rounded once, half away from zero, to their places.
            const int decimals = measured::temperatureDecimals(*s);
            // With one decimal in the readings an exact mean of -1.25 becomes -1.3 before it is
            // compared with the norms.
            const DecimalValue mean = j.rounded(decimals);
            meanDecimals = std::max(meanDecimals, decimals);
            minMean = std::min(minMean, mean.toDouble());
            maxMean = std::max(maxMean, mean.toDouble());
            state = normbands::groundState(mean, m.rounded(decimals), a->temperature_h, a->temperature_bf);
        }
        wellsByState[state].append(well);
    }
}

// The worst verdict wins: one Fail among nine Normal wells gives Fail. Wells without measures
// decide the result only when no well has a verdict, and missing norms are answered before the
// lists are looked at.
int TSCycleAnalytics::positionState() const
{
    if (!hasLoadedAttributes(position) || !normbands::isNorm(position->attributes->temperature_h)
        || !normbands::isNorm(position->attributes->temperature_bf))
        return NoNorms;
    for (int s : {Fail, LimitedII, Limited, Normal})
        if (!wellsByState.value(s).isEmpty())
            return s;
    return NoMeasures;
}

// ---- TSPositionAnalytics ----

TSPositionAnalytics::TSPositionAnalytics(Position* p)
    : position(p)
{
}

void TSPositionAnalytics::setCycleIds(const QList<int>& ids)
{
    cycleIds = ids;
}

void TSPositionAnalytics::setCycleIds(const QVector<int>& ids)
{
    cycleIds.clear();
    for (int id : ids)
        cycleIds.append(id);
}

RowsRead<ReadDone> TSPositionAnalytics::read()
{
    QStringList wells;
    if (position)
        for (const ElementPoint& w : position->ts_points)
            wells << QString::number(w.element_id);
    const QString wellList = wells.join(QLatin1Char(','));
    PGconn* conn = projectContext().connection();

    // Without wells or cycles a list of the statement would be empty and the
    // server would refuse it: the maps then stay as they were.
    if (!wells.isEmpty()) {
        const sql::Result r = sql::exec(conn,
            QStringLiteral("select element_id, cycle_id, meas from ts_meas where element_id in(%1) order by element_id,cycle_id,%2;")
                .arg(wellList, readingOrder(QStringLiteral("meas_ts_id"))));
        if (!r.tuplesOk())
            return RowsRead<ReadDone>::refusedBy(conn, r);
        // The map is cleared only once the query has succeeded, so a refusal leaves the earlier
        // series in place. No rows for any cycle means none for the chosen ones either, so the
        // second query is then skipped.
        seriesByWell.clear();
        if (r.rows() == 0) {
            seriesByCycle.clear();
            return ReadDone{};
        }
        readSeries(r, seriesByWell);
    }

    if (wells.isEmpty() || cycleIds.isEmpty())
        return ReadDone{};
    QStringList cycles;
    for (int id : qAsConst(cycleIds))
        cycles << QString::number(id);
    const sql::Result r = sql::exec(conn,
        QStringLiteral("select cycle_id, element_id, meas from ts_meas where cycle_id in(%1) and element_id in(%2) "
                       "order by cycle_id, element_id, %3")
            .arg(cycles.join(QLatin1Char(',')), wellList, readingOrder(QStringLiteral("meas_ts_id"))));
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(conn, r);
    seriesByCycle.clear();
    readSeries(r, seriesByCycle);
    return ReadDone{};
}

void TSPositionAnalytics::classifyCycles()
{
    cycleStates.clear();
    const bool hasWells = position && !position->ts_points.isEmpty();
    for (int cycle : qAsConst(cycleIds)) {
        const auto s = seriesByCycle.constFind(cycle);
        if (s != seriesByCycle.constEnd()) {
            TSCycleAnalytics analytics(position);
            analytics.classify(*s);
            if (std::isfinite(analytics.maxMean))
                maxMean = std::max(maxMean, analytics.maxMean);
            if (std::isfinite(analytics.minMean))
                minMean = std::min(minMean, analytics.minMean);
            meanDecimals = std::max(meanDecimals, analytics.meanDecimals);
            cycleStates.insert(cycle, analytics);
        } else if (hasWells) {
            // A cycle without rows still gets an entry, with each well under NoMeasures; it is
            // absent from cycleStates only when the position has no wells.
            TSCycleAnalytics analytics(position);
            analytics.classify({});
            cycleStates.insert(cycle, analytics);
        }
    }
}
