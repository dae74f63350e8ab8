/*
 * Loads the marks of a profile line with their readings in two cycles, or in a cycle and a
 * prediction, and works out settlements, their differences between neighbouring marks and those
 * differences relative to distance. Cycles are set first, read() then fills the points in order of
 * param, and the statistics walk adjacent pairs, so they depend on that order. Relative
 * differences and the printed millimetre texts are computed on decimals, which keeps binary
 * rounding from shifting a last digit. The SQL for finding marks near a line and for saving a
 * profile is built here too.
 */
#include "projects/DeformationProfile.h"

#include "core/DecimalValue.h"
#include "core/MeasuredValues.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "projects/ProfileCandidates.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Exists for its side effect: the pointer type is registered under this name while statics are
// initialised.
const int registeredProfilePointer = qRegisterMetaType<DeformationProfileClass*>("DeformationProfileClass*");

PGconn* conn() { return projectContext().connection(); }

// Of two readings of a mark in one cycle the later in time (by date, then
// measurement id, as core/ReadingOrder.h orders them) counts, as in the
// deformation report and the state analytics.
// Each reading is looked up for the profile's own marks through the index of
// (element_id, cycle_id), so a profile costs its marks' readings, never a
// pass over the whole cycle of the project.
const char* const kPointsFromCycle =
    "select element_id, element_name, x, y, z, h, meas_base, meas_current, meas_current - meas_base as delta, "
    "param, dist from deformation_profiles_points left join deformation_profiles using(profile_id) "
    "left join dm_elements using(element_id) "
    "left join lateral (select meas as meas_base from dm_meas b "
    "where b.element_id = deformation_profiles_points.element_id and b.cycle_id = %1 "
    "order by b.date desc nulls last, b.meas_dm_id desc limit 1) as msbase on true "
    "left join lateral (select meas as meas_current from dm_meas c "
    "where c.element_id = deformation_profiles_points.element_id and c.cycle_id = %2 "
    "order by c.date desc nulls last, c.meas_dm_id desc limit 1) as mscurr on true "
    "where profile_id = %3 order by param ";

// Takes the current value from a prediction and not from a cycle. The columns must keep the same
// order as in kPointsFromCycle, because read() picks them by number for both.
const char* const kPointsFromPrediction =
    "select element_id, element_name, x, y, z, h, meas_base, meas_current, meas_current - meas_base as delta, "
    "param, dist from deformation_profiles_points left join deformation_profiles using(profile_id) "
    "left join dm_elements using(element_id) "
    "left join lateral (select meas as meas_base from dm_meas b "
    "where b.element_id = deformation_profiles_points.element_id and b.cycle_id = %1 "
    "order by b.date desc nulls last, b.meas_dm_id desc limit 1) as msbase on true "
    "left join(select element_id, meas as meas_current from dm_predictions_data where prediction_id = %2) as mscurr "
    "using (element_id) where profile_id = %3 order by param ";

// "distinct on" keeps the first row of each mark in the given order: the latest date, then the
// highest measurement id. Both statements of this pair need the base and current values in columns
// 6 and 7, where readSettlement() looks for them.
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

// Height plays no part: two marks one above the other are at distance 0.
double planeDistance(const DeformationProfilePoint& a, const DeformationProfilePoint& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

namespace {

using BigInt = boost::multiprecision::cpp_int;

// A decimal held whole, units × 10^-scale with scale ≥ 0, of any size: the
// products of 9-decimal coordinates at 7,000 km and readings to 1e-6 never
// leave it.
struct WholeDecimal
{
    BigInt units;
    int scale = 0;
};

// n must not be negative, as the cast would turn it into a huge exponent. Callers pass a scale or
// the gap up to the larger of two scales.
BigInt powerOfTen(int n)
{
    return boost::multiprecision::pow(BigInt(10), unsigned(n));
}

WholeDecimal wholeOf(const DecimalValue& d)
{
    // A negative scale stands for trailing zeros: 12 with scale -2 becomes 1200 with scale 0,
    // which keeps the scale from going below zero.
    if (d.scale >= 0)
        return {BigInt(d.units), d.scale};
    return {BigInt(d.units) * powerOfTen(-d.scale), 0};
}

WholeDecimal difference(const WholeDecimal& a, const WholeDecimal& b)
{
    // Both are brought to the finer scale first. For 1.5 - 0.25, 15 at scale 1 becomes 150 at
    // scale 2, and 150 - 25 = 125 reads as 1.25.
    const int scale = std::max(a.scale, b.scale);
    return {a.units * powerOfTen(scale - a.scale) - b.units * powerOfTen(scale - b.scale), scale};
}

// A mark's settlement as the exact difference of its two readings; false
// when it has none.
bool exactDelta(const DeformationProfilePoint& p, WholeDecimal* out)
{
    // The readings come first because p.delta, when computed from them, already carries the
    // rounding of a binary subtraction. It serves only for points that lack a finite reading.
    if (std::isfinite(p.meas_base) && std::isfinite(p.meas_current)) {
        const DecimalValue current = DecimalValue::of(p.meas_current), base = DecimalValue::of(p.meas_base);
        if (!current.valid || !base.valid)
            return false;
        *out = difference(wholeOf(current), wholeOf(base));
        return true;
    }
    // The output is written here even when false is returned, so callers must test the result
    // before using it.
    const DecimalValue delta = DecimalValue::of(p.delta);
    *out = wholeOf(delta);
    return delta.valid;
}

// A coordinate's decimal: the shortest text of the stored double, of up to
// 17 digits (a 9-decimal coordinate at 7,000 km has 16).
bool exactCoordinate(double value, WholeDecimal* out)
{
    const DecimalValue d = DecimalValue::shortest(value);
    *out = wholeOf(d);
    return d.valid;
}

} // namespace

double relativeSettlementDiff(const DeformationProfilePoint& a, const DeformationProfilePoint& b)
{
    const double distance = planeDistance(a, b);
    // Marks at the same place give 0 and not a division by zero.
    if (distance == 0)
        return 0.0;
    const double approximate = std::fabs(b.delta - a.delta) / distance;
    // The ratio |Δs| / √(Δx² + Δy²) rounded half away from zero at its printed
    // places, decided exactly on the decimals of the readings and the
    // coordinates, in whole numbers of any size: with Δs = s / 10^m and
    // Δx, Δy = X / 10^c, Y / 10^c, r ≥ (2u + 1) / (2 · 10^6) exactly when
    // s² · 4 · 10^12 · 10^2c ≥ (2u + 1)² · (X² + Y²) · 10^2m.
    WholeDecimal deltaA, deltaB, xa, xb, ya, yb;
    if (!exactDelta(a, &deltaA) || !exactDelta(b, &deltaB) || !exactCoordinate(a.x, &xa) || !exactCoordinate(b.x, &xb)
        || !exactCoordinate(a.y, &ya) || !exactCoordinate(b.y, &yb) || !std::isfinite(approximate))
        return std::numeric_limits<double>::quiet_NaN();  // no decimal to decide on: said, never guessed
    if (approximate > 1e6)
        return approximate;  // far beyond any norm: no verdict turns on its sixth place
    const WholeDecimal settlement = difference(deltaB, deltaA);
    WholeDecimal dx = difference(xb, xa), dy = difference(yb, ya);
    // Brings both coordinate differences to one scale so that their squares can be added: 12.5 and
    // 3.25 become 1250 and 325 with c = 2.
    const int c = std::max(dx.scale, dy.scale);
    dx.units *= powerOfTen(c - dx.scale);
    dy.units *= powerOfTen(c - dy.scale);
    const BigInt scale = powerOfTen(kRelativeSettlementDecimals);
    // Both sides of the comparison are squared, which avoids the root. Neither side is negative,
    // so squaring does not change which is larger.
    const BigInt left = settlement.units * settlement.units * 4 * scale * scale * powerOfTen(2 * c);
    const BigInt squared = (dx.units * dx.units + dy.units * dy.units) * powerOfTen(2 * settlement.scale);
    const auto atLeastHalfAbove = [&](qint64 units) {  // r >= (units + 1/2) / 10^6
        const BigInt odd = BigInt(2 * units + 1);
        return left >= odd * odd * squared;
    };
    // The double only supplies a starting guess, which the exact test then moves up or down.
    // Example: a difference of 0.000125 over a distance of 10 is 12.5 units. With s = 125 at scale
    // 6, both sides for units = 12 equal 6.25e16, so the half counts as reached and the result is
    // 13 units, or 0.000013.
    qint64 units = std::llround(approximate * 1e6);
    while (units > 0 && !atLeastHalfAbove(units - 1))
        --units;
    // Ends because squared is above zero, coincident marks having returned earlier; the right side
    // therefore outgrows the left.
    while (atLeastHalfAbove(units))
        ++units;
    DecimalValue rounded;
    rounded.units = units;
    rounded.scale = kRelativeSettlementDecimals;
    rounded.valid = true;
    // Going through the text gives the double nearest to the rounded decimal.
    return rounded.text(kRelativeSettlementDecimals).toDouble();
}

namespace {

// The places a settlement in millimetres is printed with at least.
constexpr int kSettlementMillimetreDecimals = 2;

// A mark's settlement (m) as the settlement column prints it: the exact
// change of its readings, else the settlement it was given; invalid without one.
DecimalValue markSettlement(const DeformationProfilePoint& p)
{
    if (!p.hasValue)
        return {};
    if (std::isfinite(p.meas_base) && std::isfinite(p.meas_current))
        return measured::elevationChange(p.meas_base, p.meas_current);
    return DecimalValue::of(p.delta);
}

} // namespace

// The sign is kept: it is b minus a. Settlements of -0.0123 m and -0.0150 m differ by -0.0027 m,
// which the move by three places turns into -2.7 mm.
QString settlementDiffMillimetres(const DeformationProfilePoint& a, const DeformationProfilePoint& b)
{
    return markSettlement(b).minus(markSettlement(a)).movedPoint(3).text(kSettlementMillimetreDecimals);
}

// Works on absolute values, so rises and falls do not cancel out. Marks without a settlement are
// neither summed nor counted, and with no settlements at all both texts show zero.
SettlementSummaryTexts settlementSummaryMillimetres(const QVector<DeformationProfilePoint>& points)
{
    DecimalValue sum{0, 0, true};
    DecimalValue maximum = sum;
    qint64 count = 0;
    int decimals = kSettlementMillimetreDecimals;
    for (const DeformationProfilePoint& p : points) {
        const DecimalValue settlement = markSettlement(p).abs().movedPoint(3);
        if (!settlement.valid)
            continue;
        ++count;
        sum = sum.plus(settlement);
        if (settlement.compare(maximum) > 0)
            maximum = settlement;
        // The mean is rounded to the places of the finest settlement, and to two at least. For
        // 12.3 and 10.124 that is three places: 22.424 / 2 = 11.212.
        decimals = std::max(decimals, settlement.decimals());
    }
    const DecimalValue mean = count > 0 ? sum.dividedBy(count, decimals) : sum;
    return {maximum.text(kSettlementMillimetreDecimals), mean.text(kSettlementMillimetreDecimals)};
}

// QString::arg() replaces the lowest-numbered marker left, so the two calls fill %1 and %2. The
// result still holds %3 to %6, the limits of the x and y box, which must be filled before it is
// run.
QString marksWithSettlementsStatement(int baseCycle, int current, bool prediction)
{
    return QString::fromLatin1(prediction ? kMarksAlongLineFromPrediction : kMarksAlongLineFromCycle)
        .arg(baseCycle)
        .arg(current);
}

void readSettlement(const sql::Result& r, int row, DeformationProfilePoint* p)
{
    // A mark with just one of the two readings keeps that reading but counts as having no value,
    // and its delta is left untouched.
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
    // The sort takes an inclusive last element, hence the - 1.
    DeformationProfileClass::sortPointsByParam(points.data(), points.data() + points.size() - 1);
}

void collectSettlementMarks(const sql::Result& r, const ProfileLine& line, double corridor,
                            QVector<DeformationProfilePoint>& points)
{
    // The search itself is done by collectProfileCandidates(); passed in are the two steps that
    // depend on settlements, reading a row's values and ordering the marks.
    collectProfileCandidates(
        r, line, corridor, points, [&r](DeformationProfilePoint& p, int row) { readSettlement(r, row, &p); },
        sortMarksByParam);
}

// A refused query is returned as a refusal, distinct from false, which covers an id of -1 and a
// profile missing from the table. The cycle or prediction ids must be set beforehand, since the
// statement is built from them.
RowsRead<bool> DeformationProfileClass::read()
{
    if (profile_id == -1)
        return false;
    {
        const sql::Result header = sql::exec(
            conn(), QStringLiteral("select profile_id,position_id,profile_name from deformation_profiles where profile_id=%1 ")
                        .arg(profile_id));
        if (!header.tuplesOk())
            return RowsRead<bool>::refusedBy(conn(), header);
        if (header.rows() == 0)
            return false;
        position_id = header.toInt(0, 1, -1);
        name = header.text(0, 2);
    }
    // The second marker takes a prediction id or a cycle id, so the choice of statement and the
    // choice of id must follow the same flag.
    const QString statement = QString::fromLatin1(usePrediction ? kPointsFromPrediction : kPointsFromCycle)
                                  .arg(baseCycleId)
                                  .arg(usePrediction ? predictionId : currentCycleId)
                                  .arg(profile_id);
    const sql::Result r = sql::exec(conn(), statement);
    if (!r.tuplesOk())
        return RowsRead<bool>::refusedBy(conn(), r);
    {
        // Emptied only after the query has succeeded, so a refused one leaves the earlier points
        // in place.
        points.clear();
        for (int i = 0; i < r.rows(); ++i) {
            DeformationProfilePoint p;
            readElementPlace(r, i, &p);
            p.hasValue = true;
            double* values[] = {&p.meas_base, &p.meas_current, &p.delta};
            // Columns 6 to 8 are base, current and delta. In SQL a missing reading makes the delta
            // null as well, so such a mark has no value, yet it stays in the list as part of the
            // line.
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

// Only widens the range, so the caller sets the limits to inf and -inf first; without a usable
// pair they stay that way. Only direct neighbours count: if the middle one of three marks has no
// value, both pairs are skipped and the outer two are not compared.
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

// Collects the cycles from base to current, both included, in the project's order whichever of
// them comes first. With the order 4, 7, 9, 12, base 9 and current 4 give 4, 7, 9. If either is
// unknown the result is false: the two ids are already taken, but the list of cycles is left
// unchanged.
bool DeformationProfileClass::takeCycles(int baseCycle, int currentCycle)
{
    baseCycleId = baseCycle;
    currentCycleId = currentCycle;
    const QVector<int>& order = projectContext().cycleOrder();
    const int b = order.indexOf(baseCycle);
    const int c = order.indexOf(currentCycle);
    if (b < 0 || c < 0)
        return false;
    cycleIds.clear();
    for (int i = std::min(b, c); i <= std::max(b, c); ++i)
        cycleIds.append(order[i]);
    return true;
}

RowsRead<ReadDone> DeformationProfileClass::setCycles(int baseCycle, int currentCycle)
{
    // Cycles outside the project's order are not reported as a refusal; the points are simply not
    // read again.
    if (!takeCycles(baseCycle, currentCycle))
        return ReadDone{};
    if (const RowsRead<bool> done = read(); !done)
        return done.refusal();
    return ReadDone{};
}

void DeformationProfileClass::loadProjectCycles()
{
    cycles = projectContext().cycles();
}

void DeformationProfileClass::computeSettlements()
{
    int n = 0;
    double sum = 0;
    // Starts at -inf and is turned into 0 below when no mark has a value. Mean and maximum use
    // absolute settlements, in the unit of the readings.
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

RowsRead<ReadDone> DeformationProfileClass::computeStatistics()
{
    // Reads first, so that a refusal leaves the earlier statistics as they were.
    if (const RowsRead<bool> done = read(); !done)
        return done.refusal();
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
        // The plain difference keeps its sign, while the relative one has none.
        const double d = b.delta - a.delta;
        const double r = relativeSettlementDiff(a, b);
        maxSettlementDiff = std::max(d, maxSettlementDiff);
        minSettlementDiff = std::min(d, minSettlementDiff);
        // The relative difference may be NaN. std::max and std::min return their first argument
        // when a comparison fails, so with r in second place such a pair leaves the limits alone;
        // swapped arguments would let NaN in.
        maxRelativeDiff = std::max(maxRelativeDiff, r);
        minRelativeDiff = std::min(minRelativeDiff, r);
    }
    return ReadDone{};
}

DeformationProfileClass::DeformationProfileClass() : StoredProfile(QStringLiteral("deformation_profiles"), 5) {}

QString DeformationProfileClass::insertStatement() const
{
    // $1 is left for the profile name as a bound parameter. The markers skip %2, which does no
    // harm: the second arg() fills the lowest one remaining, %3, with the line's coordinates.
    return QStringLiteral("insert into deformation_profiles (position_id,profile_name,geom) values (%1,$1,"
                          "ST_GeomFromText('LINESTRING(%3)',9999)) returning profile_id")
        .arg(position_id)
        .arg(lineStringCoordinates(points));
}

QString DeformationProfileClass::updateStatement() const
{
    // The arg() calls fill the markers by number and not by their place in the text: position to
    // %1, profile id to %3, coordinates to %4. Reordering the calls would put the id into the
    // geometry.
    return QStringLiteral("update deformation_profiles set (position_id,profile_name,geom) = (%1,$1,"
                          "ST_GeomFromText('LINESTRING(%4)',9999)) where profile_id=%3")
        .arg(position_id)
        .arg(profile_id)
        .arg(lineStringCoordinates(points));
}

// Whole records are swapped, and marks with equal param may change their order.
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
        // After these three swaps first, middle and last are in order, so neither scan below can
        // run past the ends on its first pass. Later passes are stopped by the records already
        // swapped.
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
        // Example: params 5, 1, 4, 2, 3 become 3, 1, 4, 2, 5 with pivot 4. The scans stop at 4 and
        // 2, swap them and cross, leaving 3, 1, 2 up to j and 4, 5 from i. A record left between j
        // and i equals the pivot and is in place.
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
            // The side recursed into holds at most half of the records, so the depth stays within
            // log2 of their number even for badly split input.
            sortPointsByParam(first, j);
            first = i;
        } else {
            sortPointsByParam(i, last);
            last = j;
        }
    }
}
