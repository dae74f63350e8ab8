#include "kinds/ts/TSImportValidator.h"
#include "core/DateText.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "kinds/ts/TSMeasure.h"
#include "projects/PositionAttributes.h"

#include <QSet>

#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Whether the temperature changes by more than `limit` per metre from one
// reading to the next, decided exactly on their decimals.
bool steeperThan(double limit, double depthBefore, double before, double depth, double value)
{
    const auto x = [](double v) { return ExactRatio::of(v); };
    const ExactRatio beyond =
        x(value).minus(x(before)).abs().minus(x(limit).times(x(depth).minus(x(depthBefore))));
    if (beyond.valid())
        return beyond.sign() > 0;
    return std::fabs((value - before) / (depth - depthBefore)) > limit;
}

} // namespace

TSImportValidator::TSImportValidator(const QMap<int, QList<int>>* positionElements)
    : m_positionElements(positionElements)
{
}

void TSImportValidator::clearCache()
{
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
    c.read = attributes.load(-1, positionId);
    c.minimum = attributes.temperature_deep_min;
    c.maximum = attributes.temperature_deep_max;
    m_criteria.insert(positionId, c);
    return c;
}

bool TSImportValidator::loadCycleEnds()
{
    if (m_cycleEndsLoaded)
        return true;
    const sql::Result r = sql::exec(projectContext().connection(),
                                    QStringLiteral("SELECT cycle_id, date_end FROM cycles WHERE date_end IS NOT NULL"));
    if (!r.tuplesOk())
        return false;
    for (int row = 0; row < r.rows(); ++row)
        m_cycleEnds.insert(r.toInt(row, 0), datetext::fromServer(r.text(row, 1)));
    m_cycleEndsLoaded = true;
    return true;
}

void TSImportValidator::prefetch(const QVector<int>& elementIds)
{
    QVector<int> wanted;
    QSet<int> seen;
    for (int id : elementIds)
        if (id >= 0 && !m_earlier.contains(id) && !seen.contains(id)) {
            seen.insert(id);
            wanted << id;
        }
    if (wanted.isEmpty())
        return;
    // The same rows and order as earlierOf's own statement, well by well.
    const sql::Result r = sql::execParams(projectContext().connection(),
        QStringLiteral("SELECT ts.element_id, ts.meas, c.date_end FROM ts_meas ts JOIN cycles c ON ts.cycle_id = c.cycle_id "
                       "WHERE ts.element_id = ANY($1::integer[]) AND c.date_end IS NOT NULL AND ts.meas IS NOT NULL "
                       "ORDER BY ts.element_id, c.date_end DESC, ts.meas_ts_id DESC"),
        {sql::integerArray(wanted)});
    if (!r.tuplesOk())
        return;
    QHash<int, QVector<Earlier>> read;
    read.reserve(wanted.size());
    for (int id : qAsConst(wanted))
        read.insert(id, {});
    for (int row = 0; row < r.rows(); ++row)
        read[r.toInt(row, 0)].append({datetext::fromServer(r.text(row, 2)), r.text(row, 1)});
    for (auto it = read.begin(); it != read.end(); ++it)
        m_earlier.insert(it.key(), it.value());
}

bool TSImportValidator::earlierOf(int elementId, const QVector<Earlier>** out)
{
    auto it = m_earlier.constFind(elementId);
    if (it == m_earlier.constEnd()) {
        const sql::Result r = sql::execParams(projectContext().connection(),
            QStringLiteral("SELECT ts.meas, c.date_end FROM ts_meas ts JOIN cycles c ON ts.cycle_id = c.cycle_id "
                           "WHERE ts.element_id = $1 AND c.date_end IS NOT NULL AND ts.meas IS NOT NULL "
                           "ORDER BY c.date_end DESC, ts.meas_ts_id DESC"),
            {elementId});
        if (!r.tuplesOk())
            return false;
        QVector<Earlier> list;
        list.reserve(r.rows());
        for (int row = 0; row < r.rows(); ++row)
            list.append({datetext::fromServer(r.text(row, 1)), r.text(row, 0)});
        it = m_earlier.insert(elementId, list);
    }
    *out = &it.value();
    return true;
}

bool TSImportValidator::isOutlier(double depthBefore, double before, double depth, double value, double depthAfter,
                                  double after, double minimum, double maximum)
{
    if (!(depthBefore >= minimum && depthAfter <= maximum))
        return false;
    // Judged exactly on the decimals of the readings and depths.
    const auto x = [](double v) { return ExactRatio::of(v); };
    const ExactRatio departure =
        x(value).minus(x(after).minus(x(before)).times(x(depth).minus(x(depthBefore)))
                           .dividedBy(x(depthAfter).minus(x(depthBefore)))
                           .plus(x(before)));
    const ExactRatio beyond = departure.abs().minus(x(outlierLimit));
    if (beyond.valid())
        return beyond.sign() > 0;
    const double expected = (after - before) * (depth - depthBefore) / (depthAfter - depthBefore) + before;
    return std::fabs(value - expected) > outlierLimit;
}

int TSImportValidator::validate(TSMeasure* measure)
{
    if (!measure)
        return ElementError;
    TSMeasure& m = *measure;
    m.validity = 0;
    m.currentMean = kInf;
    m.previousMean = kInf;
    const DepthProfile series = m.seriesMap();

    const int positionId = m.elementId < 0 ? -1 : positionOfElement(m.elementId);
    if (positionId < 0) {
        m.validity = ElementError;
        return m.validity;
    }

    const Criterion criterion = criterionOf(positionId);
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
        const QVector<Earlier>* earlier = nullptr;
        // A read that failed is no verdict: the row is said to be unchecked.
        if (!loadCycleEnds() || !earlierOf(m.elementId, &earlier)) {
            m.validity |= ComparisonUnread;
            return m.validity;
        }
        const QDate end = m.cycleId >= 0 ? m_cycleEnds.value(m.cycleId) : QDate();
        const Earlier* previous = nullptr;
        if (end.isValid())
            for (const Earlier& e : *earlier)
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
        DepthProfile previousSeries;
        if (!previous) {
            m.validity |= NoComparisonData;
        } else if (previous->meas.isEmpty() || !parseDepthProfile(previousSeries, previous->meas)) {
            m.validity |= NoComparisonData;
            meanOver(m.currentMean, series);
        } else {
            meanOver(m.currentMean, series);
            meanOver(m.previousMean, previousSeries);
            // The change is judged exactly on the readings' decimals.
            ExactRatio current;
            ExactRatio previousMean;
            if (std::isinf(m.currentMean) || std::isinf(m.previousMean)) {
                if (covered)
                    m.validity |= NoComparisonData;
            } else if (weightedMeanDepthProfileExact(current, series, minimum, maximum)
                             && weightedMeanDepthProfileExact(previousMean, previousSeries, minimum, maximum)
                             && std::isfinite(meanChangeLimit)
                         ? current.minus(previousMean).abs().minus(ExactRatio::of(meanChangeLimit)).sign() > 0
                         : std::fabs(m.currentMean - m.previousMean) > meanChangeLimit)
                m.validity |= MeanChangeExceeded;
        }

        const QList<double> depths = series.keys();
        const QList<double> values = series.values();
        for (int j = 1; j + 1 < depths.size(); ++j) {
            if (isOutlier(depths[j - 1], values[j - 1], depths[j], values[j], depths[j + 1], values[j + 1], minimum,
                          maximum)) {
                m.validity |= Outliers;
                outliers.insert(depths[j], values[j]);
            }
        }
        for (int j = 1; j < depths.size(); ++j) {
            if (!(depths[j - 1] >= minimum && depths[j] <= maximum))
                continue;
            if (steeperThan(gradientLimit, depths[j - 1], values[j - 1], depths[j], values[j])) {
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
