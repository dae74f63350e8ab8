#include "kinds/ts/TSImportValidator.h"
#include "core/DateText.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "kinds/ts/TSMeasure.h"
#include "projects/PositionAttributes.h"

#include <QSet>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The limits as exact ratios, made once.
const ExactRatio& exactOutlierLimit()
{
    static const ExactRatio limit = ExactRatio::of(TSImportValidator::outlierLimit);
    return limit;
}

const ExactRatio& exactGradientLimit()
{
    static const ExactRatio limit = ExactRatio::of(TSImportValidator::gradientLimit);
    return limit;
}

// How far a reading's decimal (as ExactRatio::of takes it, to 15 digits)
// and the arithmetic on doubles may move a check's result, as a share of the
// magnitudes it is made of: a hundred times more than they can.
constexpr double kDoubleSlack = 1e-12;

// The sign of a check's excess over its limit computed on doubles when its
// bound of error leaves no doubt, 0 when only the exact decimals can decide
// (a value near the limit, a reading that is not finite).
int clearSign(double excess, double bound)
{
    if (!std::isfinite(excess) || !std::isfinite(bound))
        return 0;
    return excess > bound ? 1 : excess < -bound ? -1 : 0;
}

// The outlier's excess |departure| - outlierLimit on doubles (the readings
// before, at and after the point), as clearSign takes it.
int outlierSign(const double* depths, const double* values)
{
    const double step = depths[1] - depths[0], span = depths[2] - depths[0];
    const double ratio = step / span;
    const double expected = (values[2] - values[0]) * step / span + values[0];
    const double excess = std::fabs(values[1] - expected) - TSImportValidator::outlierLimit;
    // A depth's own error against the steps it makes: the slack grows with
    // it, and beyond a thousandth it is left to the exact decimals.
    const double depthShare = kDoubleSlack * ((std::fabs(depths[1]) + std::fabs(depths[0])) / std::fabs(step) +
                                              (std::fabs(depths[2]) + std::fabs(depths[0])) / std::fabs(span));
    if (!(depthShare < 1e-3))
        return 0;
    const double bound =
        kDoubleSlack * (std::fabs(values[0]) + std::fabs(values[1]) + std::fabs(values[2]) + std::fabs(expected) +
                        TSImportValidator::outlierLimit) +
        std::fabs(ratio) * (std::fabs(values[2]) + std::fabs(values[0])) * (2 * kDoubleSlack + depthShare);
    return clearSign(excess, bound);
}

// The same for the change from reading 0 to reading 1: |change| - gradientLimit * step.
int steepSign(const double* depths, const double* values)
{
    const double excess =
        std::fabs(values[1] - values[0]) - TSImportValidator::gradientLimit * (depths[1] - depths[0]);
    const double bound = kDoubleSlack * (std::fabs(values[1]) + std::fabs(values[0]) +
                                         TSImportValidator::gradientLimit *
                                             (std::fabs(depths[1]) + std::fabs(depths[0]) + 1));
    return clearSign(excess, bound);
}

// Whether the temperature changes by more than gradientLimit per metre from
// reading 0 to reading 1, decided exactly on their decimals (given exact).
bool steeperThan(const ExactRatio* depth, const ExactRatio* value, const double* depths, const double* values)
{
    const ExactRatio beyond =
        value[1].minus(value[0]).abs().minus(exactGradientLimit().times(depth[1].minus(depth[0])));
    if (beyond.valid())
        return beyond.sign() > 0;
    return std::fabs((values[1] - values[0]) / (depths[1] - depths[0])) > TSImportValidator::gradientLimit;
}

} // namespace

TSImportValidator::Earlier TSImportValidator::earlierRow(const QDate& cycleEnd, const QString& meas)
{
    Earlier e;
    e.cycleEnd = cycleEnd;
    e.meas = meas;
    return e;
}

TSImportValidator::TSImportValidator(const QMap<int, QList<int>>* positionElements)
    : m_positionElements(positionElements)
{
}

void TSImportValidator::clearCache()
{
    m_ahead = sql::QueryAhead();
    m_aheadWells.clear();
    m_positionOf.clear();
    m_indexed = false;
    m_criteria.clear();
    m_cycleEnds.clear();
    m_cycleEndsLoaded = false;
    m_earlier.clear();
}

int TSImportValidator::positionOfElement(int elementId)
{
    if (!m_positionElements || m_positionElements->isEmpty() || elementId < 0)
        return -1;
    if (!m_indexed) {
        m_positionOf.clear();
        // ascending position ids: the first position holding a well wins
        for (auto it = m_positionElements->constBegin(); it != m_positionElements->constEnd(); ++it)
            for (int id : it.value())
                if (!m_positionOf.contains(id))
                    m_positionOf.insert(id, it.key());
        m_indexed = true;
    }
    return m_positionOf.value(elementId, -1);
}

TSImportValidator::Criterion TSImportValidator::criterionOf(int positionId)
{
    auto it = m_criteria.constFind(positionId);
    if (it != m_criteria.constEnd())
        return it.value();
    PositionAttributes attributes;
    Criterion c;
    const RowsRead<bool> found = attributes.read(-1, positionId);
    c.refused = !found;
    c.why = found.why();
    c.read = found && *found;
    c.minimum = attributes.temperature_deep_min;
    c.maximum = attributes.temperature_deep_max;
    m_criteria.insert(positionId, c);
    return c;
}

bool TSImportValidator::loadCycleEnds(QString* why)
{
    if (m_cycleEndsLoaded)
        return true;
    PGconn* conn = projectContext().connection();
    const sql::Result r =
        sql::exec(conn, QStringLiteral("SELECT cycle_id, date_end FROM cycles WHERE date_end IS NOT NULL"));
    if (!r.tuplesOk()) {
        *why = sql::refusalWords(r, conn);
        return false;
    }
    for (int row = 0; row < r.rows(); ++row)
        m_cycleEnds.insert(r.toInt(row, 0), datetext::fromServer(r.text(row, 1)));
    m_cycleEndsLoaded = true;
    return true;
}

namespace {

// The earlier series of the wells of the array $1: the same rows and order as earlierOf's own
// statement, well by well. The wells are joined rather than matched against the list: the planner
// then weighs no id on its own, which at 10^5 wells took longer than reading their rows.
QString earlierOfWellsStatement()
{
    return QStringLiteral("SELECT ts.element_id, ts.meas, c.date_end FROM ts_meas ts JOIN cycles c ON ts.cycle_id = c.cycle_id "
                          "JOIN unnest($1::integer[]) AS w(element_id) ON w.element_id = ts.element_id "
                          "WHERE c.date_end IS NOT NULL AND ts.meas IS NOT NULL "
                          "ORDER BY ts.element_id, c.date_end DESC, ts.meas_ts_id DESC");
}

} // namespace

QVector<int> TSImportValidator::unreadWells(const QVector<int>& elementIds) const
{
    QVector<int> wanted;
    QSet<int> seen;
    for (int id : elementIds)
        if (id >= 0 && !m_earlier.contains(id) && !seen.contains(id)) {
            seen.insert(id);
            wanted << id;
        }
    return wanted;
}

void TSImportValidator::keepEarlier(const sql::Result& r, const QVector<int>& wells)
{
    if (!r.tuplesOk())
        return;
    QHash<int, QVector<Earlier>> read;
    read.reserve(wells.size());
    for (int id : wells)
        read.insert(id, {});
    for (int row = 0; row < r.rows(); ++row)
        read[r.toInt(row, 0)].append(earlierRow(datetext::fromServer(r.text(row, 2)), r.text(row, 1)));
    for (auto it = read.begin(); it != read.end(); ++it)
        m_earlier.insert(it.key(), it.value());
}

void TSImportValidator::takeAhead()
{
    if (!m_ahead.pending())
        return;
    const QVector<int> wells = std::move(m_aheadWells);
    m_aheadWells.clear();
    keepEarlier(m_ahead.take(), wells);
}

void TSImportValidator::prefetch(const QVector<int>& elementIds)
{
    takeAhead();
    const QVector<int> wanted = unreadWells(elementIds);
    if (wanted.isEmpty())
        return;
    keepEarlier(sql::execParams(projectContext().connection(), earlierOfWellsStatement(), {sql::integerArray(wanted)}),
                wanted);
}

void TSImportValidator::prefetchAhead(const QVector<int>& elementIds)
{
    takeAhead();
    m_aheadWells = unreadWells(elementIds);
    if (!m_aheadWells.isEmpty())
        m_ahead = sql::QueryAhead(projectContext().connection(), earlierOfWellsStatement(),
                                  {sql::integerArray(m_aheadWells)});
}

bool TSImportValidator::earlierOf(int elementId, QVector<Earlier>** out, QString* why)
{
    takeAhead();
    auto it = m_earlier.find(elementId);
    if (it == m_earlier.end()) {
        PGconn* conn = projectContext().connection();
        const sql::Result r = sql::execParams(conn,
            QStringLiteral("SELECT ts.meas, c.date_end FROM ts_meas ts JOIN cycles c ON ts.cycle_id = c.cycle_id "
                           "WHERE ts.element_id = $1 AND c.date_end IS NOT NULL AND ts.meas IS NOT NULL "
                           "ORDER BY c.date_end DESC, ts.meas_ts_id DESC"),
            {elementId});
        if (!r.tuplesOk()) {
            *why = sql::refusalWords(r, conn);
            return false;
        }
        QVector<Earlier> list;
        list.reserve(r.rows());
        for (int row = 0; row < r.rows(); ++row)
            list.append(earlierRow(datetext::fromServer(r.text(row, 1)), r.text(row, 0)));
        it = m_earlier.insert(elementId, list);
    }
    *out = &it.value();
    return true;
}

bool TSImportValidator::isOutlier(double depthBefore, double before, double depth, double value, double depthAfter,
                                  double after, double minimum, double maximum)
{
    const double depths[] = {depthBefore, depth, depthAfter};
    const double values[] = {before, value, after};
    if (!(depths[0] >= minimum && depths[2] <= maximum))
        return false;
    const int sign = outlierSign(depths, values);
    if (sign != 0)
        return sign > 0;
    ExactRatio exactDepths[3], exactValues[3];
    for (int i = 0; i < 3; ++i) {
        exactDepths[i] = ExactRatio::of(depths[i]);
        exactValues[i] = ExactRatio::of(values[i]);
    }
    return isOutlierExact(exactDepths, exactValues, depths, values, minimum, maximum);
}

bool TSImportValidator::isSteep(double depthBefore, double before, double depth, double value)
{
    const double depths[] = {depthBefore, depth};
    const double values[] = {before, value};
    const int sign = steepSign(depths, values);
    if (sign != 0)
        return sign > 0;
    const ExactRatio exactDepths[] = {ExactRatio::of(depthBefore), ExactRatio::of(depth)};
    const ExactRatio exactValues[] = {ExactRatio::of(before), ExactRatio::of(value)};
    return steeperThan(exactDepths, exactValues, depths, values);
}

bool TSImportValidator::isOutlierExact(const ExactRatio* depth, const ExactRatio* value, const double* depths,
                                       const double* values, double minimum, double maximum)
{
    if (!(depths[0] >= minimum && depths[2] <= maximum))
        return false;
    // Judged exactly on the decimals of the readings and depths.
    const ExactRatio departure = value[1].minus(
        value[2].minus(value[0]).times(depth[1].minus(depth[0])).dividedBy(depth[2].minus(depth[0])).plus(value[0]));
    const ExactRatio beyond = departure.abs().minus(exactOutlierLimit());
    if (beyond.valid())
        return beyond.sign() > 0;
    const double expected = (values[2] - values[0]) * (depths[1] - depths[0]) / (depths[2] - depths[0]) + values[0];
    return std::fabs(values[1] - expected) > outlierLimit;
}

const TSImportValidator::Earlier& TSImportValidator::judgeEarlier(Earlier& e, double minimum, double maximum)
{
    if (e.judged && e.from == minimum && e.to == maximum)
        return e;
    e.judged = true;
    e.from = minimum;
    e.to = maximum;
    DepthProfile series;
    e.readable = !e.meas.isEmpty() && parseDepthProfile(series, e.meas);
    e.mean = kInf;
    if (e.readable && coversDepthInterval(series, minimum, maximum))
        weightedMeanDepthProfile(e.mean, series, minimum, maximum);
    e.slack = e.readable ? weightedMeanDepthProfileSlack(series, minimum, maximum) : kInf;
    e.exactJudged = false;
    e.exactRead = false;
    return e;
}

const TSImportValidator::Earlier& TSImportValidator::judgeEarlierExactly(Earlier& e)
{
    if (e.exactJudged)
        return e;
    e.exactJudged = true;
    DepthProfile series;
    e.exactRead = e.readable && parseDepthProfile(series, e.meas) &&
                  weightedMeanDepthProfileExact(e.exactMean, series, e.from, e.to);
    return e;
}

bool TSImportValidator::meanChanged(const DepthProfile& series, double mean, Earlier& previous, double minimum,
                                    double maximum)
{
    // Far from the limit the means on doubles decide; near it the exact ones.
    const double excess = std::fabs(mean - previous.mean) - meanChangeLimit;
    const double bound = weightedMeanDepthProfileSlack(series, minimum, maximum) + previous.slack +
                         kDoubleSlack * (std::fabs(mean) + std::fabs(previous.mean) + meanChangeLimit);
    const int sign = clearSign(excess, bound);
    if (sign != 0)
        return sign > 0;
    ExactRatio current;
    return weightedMeanDepthProfileExact(current, series, minimum, maximum) && judgeEarlierExactly(previous).exactRead &&
                   std::isfinite(meanChangeLimit)
               ? current.minus(previous.exactMean).abs().minus(ExactRatio::of(meanChangeLimit)).sign() > 0
               : std::fabs(mean - previous.mean) > meanChangeLimit;
}

int TSImportValidator::validate(TSMeasure* measure)
{
    if (!measure)
        return ElementError;
    // The reads below find the connection free.
    takeAhead();
    TSMeasure& m = *measure;
    m.validity = 0;
    m.setUnreadWhy(QString());
    m.currentMean = kInf;
    m.previousMean = kInf;
    const DepthProfile series = m.seriesMap();

    const int positionId = m.elementId < 0 ? -1 : positionOfElement(m.elementId);
    if (positionId < 0) {
        m.validity = ElementError;
        return m.validity;
    }

    const Criterion criterion = criterionOf(positionId);
    // Norms not read are no missing norms: the row is said to be unchecked, and why.
    if (criterion.refused) {
        m.validity |= ComparisonUnread;
        m.setUnreadWhy(criterion.why);
        return m.validity;
    }
    double minimum = kInf, maximum = kInf;
    if (criterion.read) {
        minimum = criterion.minimum;
        maximum = criterion.maximum;
        m.criterionFrom = minimum;
        m.criterionTo = maximum;
    }
    if (!criterion.read || std::isinf(minimum) || std::isinf(maximum))
        m.validity |= NoCriterion;

    DepthProfile outliers, gradients;
    if (!(m.validity & NoCriterion)) {
        // The latest measurement of a cycle that ends before this record's cycle.
        QVector<Earlier>* earlier = nullptr;
        // A read that failed is no verdict: the row is said to be unchecked, and why.
        QString why;
        if (!loadCycleEnds(&why) || !earlierOf(m.elementId, &earlier, &why)) {
            m.setUnreadWhy(why);
            m.validity |= ComparisonUnread;
            return m.validity;
        }
        const QDate end = m.cycleId >= 0 ? m_cycleEnds.value(m.cycleId) : QDate();
        Earlier* previous = nullptr;
        if (end.isValid())
            for (Earlier& e : *earlier)
                if (e.cycleEnd < end) {
                    previous = &e;
                    break;
                }
        // A mean of the criterion range only from a series that covers it.
        const bool covered = coversDepthInterval(series, minimum, maximum);
        if (!covered)
            m.validity |= IntervalNotCovered;
        const auto meanOver = [&](double& mean, const DepthProfile& s) {
            if (coversDepthInterval(s, minimum, maximum))
                weightedMeanDepthProfile(mean, s, minimum, maximum);
        };
        if (!previous) {
            m.validity |= NoComparisonData;
        } else if (!judgeEarlier(*previous, minimum, maximum).readable) {
            m.validity |= NoComparisonData;
            meanOver(m.currentMean, series);
        } else {
            meanOver(m.currentMean, series);
            m.previousMean = previous->mean;
            // The change is judged on the readings' decimals.
            if (std::isinf(m.currentMean) || std::isinf(m.previousMean)) {
                if (covered)
                    m.validity |= NoComparisonData;
            } else if (meanChanged(series, m.currentMean, *previous, minimum, maximum))
                m.validity |= MeanChangeExceeded;
        }

        // A step or triple far from its limit is decided on doubles; near it
        // on the readings' decimals, each reading made exact once, when a
        // step or triple first needs it.
        const int n = series.size();
        QVector<double> depths, values;
        depths.reserve(n);
        values.reserve(n);
        for (auto it = series.constBegin(); it != series.constEnd(); ++it) {
            depths << it.key();
            values << it.value();
        }
        std::vector<ExactRatio> exactDepths, exactValues;
        std::vector<bool> made;
        const auto makeExact = [&](int from, int count) {
            if (made.empty()) {
                exactDepths.resize(size_t(n));
                exactValues.resize(size_t(n));
                made.assign(size_t(n), false);
            }
            for (size_t k = size_t(from); k < size_t(from + count); ++k)
                if (!made[k]) {
                    exactDepths[k] = ExactRatio::of(depths[int(k)]);
                    exactValues[k] = ExactRatio::of(values[int(k)]);
                    made[k] = true;
                }
        };
        for (int j = 1; j + 1 < n; ++j) {
            if (!(depths[j - 1] >= minimum && depths[j + 1] <= maximum))
                continue;
            int sign = outlierSign(&depths[j - 1], &values[j - 1]);
            if (sign == 0) {
                makeExact(j - 1, 3);
                sign = isOutlierExact(&exactDepths[size_t(j - 1)], &exactValues[size_t(j - 1)], &depths[j - 1], &values[j - 1],
                                      minimum, maximum)
                           ? 1
                           : -1;
            }
            if (sign > 0) {
                m.validity |= Outliers;
                outliers.insert(depths[j], values[j]);
            }
        }
        for (int j = 1; j < n; ++j) {
            if (!(depths[j - 1] >= minimum && depths[j] <= maximum))
                continue;
            int sign = steepSign(&depths[j - 1], &values[j - 1]);
            if (sign == 0) {
                makeExact(j - 1, 2);
                sign = steeperThan(&exactDepths[size_t(j - 1)], &exactValues[size_t(j - 1)], &depths[j - 1], &values[j - 1])
                           ? 1
                           : -1;
            }
            if (sign > 0) {
                m.validity |= HighChangeRate;
                gradients.insert(depths[j], values[j]);
            }
        }
    }
    m.outliers = outliers;
    m.steepGradients = gradients;
    if (m.validity == 0)
        m.validity = ValidData;
    m.validated = true;
    return m.validity;
}
