#include "projects/DeformationProfile.h"

#include "core/DecimalValue.h"
#include "core/ExactRatio.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "projects/ProfileCandidates.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const int registeredProfilePointer = qRegisterMetaType<DeformationProfileClass*>("DeformationProfileClass*");

PGconn* conn() { return projectContext().connection(); }

// Of two readings of a mark in one cycle the later in time (by date, then
// measurement id, as core/ReadingOrder.h orders them) counts, as in the
// deformation report and the state analytics.
const char* const kPointsFromCycle =
    "select element_id, element_name, x, y, z, h, meas_base, meas_current, meas_current - meas_base as delta, "
    "param, dist from deformation_profiles_points left join deformation_profiles using(profile_id) "
    "left join dm_elements using(element_id) "
    "left join(select distinct on (element_id) element_id, meas as meas_base from dm_meas where cycle_id = %1 "
    "order by element_id, date desc nulls last, meas_dm_id desc) as msbase using (element_id) "
    "left join(select distinct on (element_id) element_id, meas as meas_current from dm_meas where cycle_id = %2 "
    "order by element_id, date desc nulls last, meas_dm_id desc) as mscurr using (element_id) "
    "where profile_id = %3 order by param ";

const char* const kPointsFromPrediction =
    "select element_id, element_name, x, y, z, h, meas_base, meas_current, meas_current - meas_base as delta, "
    "param, dist from deformation_profiles_points left join deformation_profiles using(profile_id) "
    "left join dm_elements using(element_id) "
    "left join(select distinct on (element_id) element_id, meas as meas_base from dm_meas where cycle_id = %1 "
    "order by element_id, date desc nulls last, meas_dm_id desc) as msbase using (element_id) "
    "left join(select element_id, meas as meas_current from dm_predictions_data where prediction_id = %2) as mscurr "
    "using (element_id) where profile_id = %3 order by param ";

const char* const kMarksAlongLineFromCycle =
    "select element_name,element_id,x,y,z,h,meas_base,meas_current from dm_elements "
    "left join (select distinct on (element_id) element_id, meas as meas_base from dm_meas where cycle_id = %1 "
    "order by element_id, date desc nulls last, meas_dm_id desc) as msbase using (element_id) "
    "left join (select distinct on (element_id) element_id, meas as meas_current from dm_meas where cycle_id = %2 "
    "order by element_id, date desc nulls last, meas_dm_id desc) as mscurr using (element_id) "
    "where (x between %3 and %4) and (y between %5 and %6) ";
const char* const kMarksAlongLineFromPrediction =
    "select element_name,element_id,x,y,z,h,meas_base,meas_current from dm_elements "
    "left join (select distinct on (element_id) element_id, meas as meas_base from dm_meas where cycle_id = %1 "
    "order by element_id, date desc nulls last, meas_dm_id desc) as msbase using (element_id) "
    "left join (select element_id, meas as meas_current from dm_predictions_data where prediction_id = %2) as mscurr "
    "using (element_id) where (x between %3 and %4) and (y between %5 and %6) ";

bool bothHaveValues(const DeformationProfilePoint& a, const DeformationProfilePoint& b)
{
    return a.hasValue && b.hasValue;
}

} // namespace

double planeDistance(const DeformationProfilePoint& a, const DeformationProfilePoint& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

namespace {

// A mark's settlement as the exact difference of its two readings.
DecimalValue exactDelta(const DeformationProfilePoint& p)
{
    if (std::isfinite(p.meas_base) && std::isfinite(p.meas_current))
        return DecimalValue::of(p.meas_current).minus(DecimalValue::of(p.meas_base));
    return DecimalValue::of(p.delta);
}

} // namespace

double relativeSettlementDiff(const DeformationProfilePoint& a, const DeformationProfilePoint& b)
{
    const double distance = planeDistance(a, b);
    if (distance == 0)
        return 0.0;
    const double approximate = std::fabs(b.delta - a.delta) / distance;
    // The ratio |Δs| / √(Δx² + Δy²) rounded half away from zero at its printed
    // places, decided exactly on the decimals of the readings and the
    // coordinates: r ≥ t exactly when Δs² ≥ t² (Δx² + Δy²).
    const ExactRatio settlement = ExactRatio::of(exactDelta(b).minus(exactDelta(a))).abs();
    const ExactRatio dx = ExactRatio::of(b.x).minus(ExactRatio::of(a.x));
    const ExactRatio dy = ExactRatio::of(b.y).minus(ExactRatio::of(a.y));
    const ExactRatio squared = dx.times(dx).plus(dy.times(dy));
    const ExactRatio settlementSquared = settlement.times(settlement);
    if (!settlementSquared.valid() || !squared.valid() || !std::isfinite(approximate) || approximate > 1e6)
        return approximate;
    const qint64 scale = 1000000;  // kRelativeSettlementDecimals places
    const auto atLeastHalfAbove = [&](qint64 units) {  // r >= (units + 1/2) / scale
        const ExactRatio t = ExactRatio::whole(2 * units + 1).dividedBy(ExactRatio::whole(2 * scale));
        const ExactRatio difference = settlementSquared.minus(t.times(t).times(squared));
        return difference.valid() && difference.sign() >= 0;
    };
    qint64 units = std::llround(approximate * double(scale));
    while (units > 0 && !atLeastHalfAbove(units - 1))
        --units;
    while (atLeastHalfAbove(units))
        ++units;
    DecimalValue rounded;
    rounded.units = units;
    rounded.scale = kRelativeSettlementDecimals;
    rounded.valid = true;
    return rounded.text(kRelativeSettlementDecimals).toDouble();
}

QString marksWithSettlementsStatement(int baseCycle, int current, bool prediction)
{
    return QString::fromLatin1(prediction ? kMarksAlongLineFromPrediction : kMarksAlongLineFromCycle)
        .arg(baseCycle)
        .arg(current);
}

void readSettlement(const sql::Result& r, int row, DeformationProfilePoint* p)
{
    p->hasValue = !r.isNull(row, 6) && !r.isNull(row, 7);
    if (!r.isNull(row, 6))
        p->meas_base = r.toDouble(row, 6);
    if (!r.isNull(row, 7))
        p->meas_current = r.toDouble(row, 7);
    if (p->hasValue)
        p->delta = p->meas_current - p->meas_base;
}

void sortMarksByParam(QVector<DeformationProfilePoint>& points)
{
    DeformationProfileClass::sortPointsByParam(points.data(), points.data() + points.size() - 1);
}

void collectSettlementMarks(const sql::Result& r, const ProfileLine& line, double corridor,
                            QVector<DeformationProfilePoint>& points)
{
    collectProfileCandidates(
        r, line, corridor, points, [&r](DeformationProfilePoint& p, int row) { readSettlement(r, row, &p); },
        sortMarksByParam);
}

bool DeformationProfileClass::load()
{
    if (profile_id == -1)
        return false;
    {
        const sql::Result header = sql::exec(
            conn(), QStringLiteral("select profile_id,position_id,profile_name from deformation_profiles where profile_id=%1 ")
                        .arg(profile_id));
        if (!header.tuplesOk() || header.rows() == 0)
            return false;
        position_id = header.toInt(0, 1, -1);
        name = header.text(0, 2);
    }
    const QString statement = QString::fromLatin1(usePrediction ? kPointsFromPrediction : kPointsFromCycle)
                                  .arg(baseCycleId)
                                  .arg(usePrediction ? predictionId : currentCycleId)
                                  .arg(profile_id);
    const sql::Result r = sql::exec(conn(), statement);
    if (r.tuplesOk()) {
        points.clear();
        for (int i = 0; i < r.rows(); ++i) {
            DeformationProfilePoint p;
            readElementPlace(r, i, &p);
            p.hasValue = true;
            double* values[] = {&p.meas_base, &p.meas_current, &p.delta};
            for (int c = 0; c < 3; ++c) {
                if (r.isNull(i, 6 + c))
                    p.hasValue = false;
                else
                    *values[c] = r.toDouble(i, 6 + c);
            }
            p.param = r.toDouble(i, 9);
            p.dist = r.toDouble(i, 10);
            points.append(p);
        }
        if (!points.isEmpty())
            hasPoints = true;
    }
    // Started afresh so that the drawing scales its wedges to the values now loaded.
    minSettlementDiff = inf;
    maxSettlementDiff = -inf;
    widenSettlementDiffs();
    return hasPoints;
}

void DeformationProfileClass::widenSettlementDiffs()
{
    for (int i = 0; i + 1 < points.size(); ++i) {
        if (!bothHaveValues(points[i], points[i + 1]))
            continue;
        const double d = points[i + 1].delta - points[i].delta;
        if (std::isinf(d))
            continue;
        maxSettlementDiff = std::max(maxSettlementDiff, d);
        minSettlementDiff = std::min(minSettlementDiff, d);
    }
}

void DeformationProfileClass::setCycles(int baseCycle, int currentCycle)
{
    baseCycleId = baseCycle;
    currentCycleId = currentCycle;
    const QVector<int>& order = projectContext().cycleOrder();
    const int b = order.indexOf(baseCycle);
    const int c = order.indexOf(currentCycle);
    if (b < 0 || c < 0)
        return;
    cycleIds.clear();
    for (int i = std::min(b, c); i <= std::max(b, c); ++i)
        cycleIds.append(order[i]);
    load();
}

void DeformationProfileClass::loadProjectCycles()
{
    cycles = projectContext().cycles();
}

void DeformationProfileClass::computeSettlements()
{
    int n = 0;
    double sum = 0;
    double maximum = -inf;
    for (const DeformationProfilePoint& p : points) {
        if (!p.hasValue)
            continue;
        ++n;
        sum += std::fabs(p.delta);
        maximum = std::max(maximum, std::fabs(p.delta));
    }
    meanSettlement = n > 0 ? sum / n : 0.0;
    maxSettlement = std::isinf(maximum) ? 0.0 : maximum;
}

void DeformationProfileClass::computeStatistics()
{
    load();
    minSettlementDiff = inf;
    maxSettlementDiff = -inf;
    minRelativeDiff = inf;
    maxRelativeDiff = -inf;
    maxSettlement = 0;
    meanSettlement = 0;
    computeSettlements();
    for (int i = 0; i + 1 < points.size(); ++i) {
        const DeformationProfilePoint& a = points[i];
        const DeformationProfilePoint& b = points[i + 1];
        if (!bothHaveValues(a, b))
            continue;
        const double d = b.delta - a.delta;
        const double r = relativeSettlementDiff(a, b);
        maxSettlementDiff = std::max(d, maxSettlementDiff);
        minSettlementDiff = std::min(d, minSettlementDiff);
        maxRelativeDiff = std::max(maxRelativeDiff, r);
        minRelativeDiff = std::min(minRelativeDiff, r);
    }
}

DeformationProfileClass::DeformationProfileClass() : StoredProfile(QStringLiteral("deformation_profiles"), 5) {}

QString DeformationProfileClass::insertStatement() const
{
    return QStringLiteral("insert into deformation_profiles (position_id,profile_name,geom) values (%1,$1,"
                          "ST_GeomFromText('LINESTRING(%3)',9999)) returning profile_id")
        .arg(position_id)
        .arg(lineStringCoordinates(points));
}

QString DeformationProfileClass::updateStatement() const
{
    return QStringLiteral("update deformation_profiles set (position_id,profile_name,geom) = (%1,$1,"
                          "ST_GeomFromText('LINESTRING(%4)',9999)) where profile_id=%3")
        .arg(position_id)
        .arg(profile_id)
        .arg(lineStringCoordinates(points));
}

void DeformationProfileClass::sortPointsByParam(DeformationProfilePoint* first, DeformationProfilePoint* last)
{
    // Quicksort on param, the pivot the median of the first, middle and last record; [first, last] inclusive.
    while (first < last) {
        const auto count = last - first + 1;
        if (count <= 3) {
            if (first->param > (first + 1)->param)
                std::swap(*first, *(first + 1));
            if (count == 3) {
                if ((first + 1)->param > last->param)
                    std::swap(*(first + 1), *last);
                if (first->param > (first + 1)->param)
                    std::swap(*first, *(first + 1));
            }
            return;
        }
        DeformationProfilePoint* middle = first + count / 2;
        if (middle->param < first->param)
            std::swap(*middle, *first);
        if (last->param < first->param)
            std::swap(*last, *first);
        if (last->param < middle->param)
            std::swap(*last, *middle);
        const double pivot = middle->param;
        DeformationProfilePoint* i = first;
        DeformationProfilePoint* j = last;
        while (i <= j) {
            while (i->param < pivot)
                ++i;
            while (j->param > pivot)
                --j;
            if (i <= j) {
                std::swap(*i, *j);
                ++i;
                --j;
            }
        }
        // Recurse into the smaller side, loop over the larger one.
        if (j - first < last - i) {
            sortPointsByParam(first, j);
            first = i;
        } else {
            sortPointsByParam(i, last);
            last = j;
        }
    }
}
