/*
 * Judges imported measurements against the mark's previous one and puts the verdicts into words
 * and counts. validate finds the mark's position, that position's criterion and the latest value
 * from an earlier cycle, then compares the change with the bound. prefetch fills three parallel
 * arrays, sorted by element and cycle pair, for many records at once; validate uses them for known
 * pairs and queries singly for others. A refused read sets m_unread, which stops further queries
 * until clearCache.
 */
#include "kinds/dm/DMImportValidation.h"

#include "core/DecimalValue.h"
#include "core/Sql.h"
#include "kinds/dm/DMMeasure.h"
#include "measures/ImportSummary.h"
#include "projects/PositionAttributes.h"

#include <QStringList>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace {

// The pairs one statement of prefetch asks for: its answer stays small
// (a row a pair at most) whatever the size of the file.
constexpr size_t kPrefetchSlice = 10000;

} // namespace

QString dmValidationText(int state)
{
    switch (state) {
    case DMValidationCorrect: return QStringLiteral("Корректно");
    case DMValidationExceeded: return QStringLiteral("Превышение значения");
    case DMValidationNoComparison: return QStringLiteral("Нет данных сравнения");
    case DMValidationNoCriterion: return QStringLiteral("Не задан критерий");
    case DMValidationError: return QStringLiteral("Не проверено");
    case DMValidationUnread: return QStringLiteral("Не проверено: прежние измерения не прочитаны из базы данных");
    // DMValidationUnknown, the state of incomplete rows, ends here.
    default: return QStringLiteral("Неизвестно");
    }
}

// DMValidationError stands for several causes, so the text is worked out from the record: no mark
// first, then no finite value. The last text is what remains after those two.
QString dmVerdictText(const DMMeasure& record)
{
    if (record.validationState != DMValidationError)
        return dmValidationText(record.validationState);
    if (record.elementId < 0)
        return QStringLiteral("Не проверено: марка не найдена");
    if (!std::isfinite(record.meas))
        return QStringLiteral("Не проверено: нет значения");
    return QStringLiteral("Не проверено: позиция марки не найдена");
}

QString dmVerdictWithWhy(const DMMeasure& record)
{
    const QString verdict = dmVerdictText(record);
    if (record.validationState != DMValidationUnread || record.unreadWhy().isEmpty())
        return verdict;
    // Both texts go in with one call, so a percent sign inside the first is not taken for the
    // second marker.
    return QStringLiteral("%1: %2").arg(verdict, record.unreadWhy());
}

DMImportValidator::DMImportValidator(PGconn* conn, const QMap<int, QList<int>>* elementsByPosition)
    : m_conn(conn), m_elementsByPosition(elementsByPosition)
{
}

// Forgets criteria, fetched rows and a refusal together. Without resetting m_unread, one refused
// read would keep later passes from asking the database again.
void DMImportValidator::clearCache()
{
    m_limitOf.clear();
    releaseRows();
    m_unread = false;
    m_unreadWhy.clear();
}

void DMImportValidator::releaseRows()
{
    // Swapping with an empty temporary gives the memory back, which clear() would not promise.
    std::vector<ElementPosition>().swap(m_positionOf);
    // Must fall together with the index: left true, positionOfElement would search an empty index
    // and find no position for any mark.
    m_indexed = false;
    std::vector<quint64>().swap(m_previousPairs);
    std::vector<double>().swap(m_previousValues);
    std::vector<bool>().swap(m_previousFound);
}

// Binary search, so m_previousPairs must stay sorted. The result indexes all three arrays; -1
// means the pair was never asked for, which differs from asked for and not found.
std::ptrdiff_t DMImportValidator::previousOf(quint64 pair) const
{
    const auto at = std::lower_bound(m_previousPairs.cbegin(), m_previousPairs.cend(), pair);
    return at != m_previousPairs.cend() && *at == pair ? at - m_previousPairs.cbegin() : -1;
}

void DMImportValidator::prefetch(const QList<DMMeasure*>& records)
{
    std::vector<quint64> added;
    added.reserve(size_t(records.size()));
    for (const DMMeasure* r : records) {
        // Without both ids there is no pair to ask for; validate answers such records before it
        // looks for a previous measurement.
        if (r->elementId < 0 || r->cycleId < 0)
            continue;
        const quint64 pair = elementCyclePair(r->elementId, r->cycleId);
        if (previousOf(pair) < 0)
            added.push_back(pair);
    }
    // Several rows may share a mark and a cycle; sorted and made unique, each pair is asked for
    // once. The merge below depends on this order too.
    std::sort(added.begin(), added.end());
    added.erase(std::unique(added.begin(), added.end()), added.end());
    // Every pair asked for is known from now on, found or not: merged with
    // those known, each with no value yet.
    const size_t known = m_previousPairs.size();
    if (known == 0) {
        m_previousPairs = added;
        m_previousValues.assign(added.size(), 0);
        m_previousFound.assign(added.size(), false);
    } else {
        // The three arrays are merged in step, so each value stays at its pair's index. With 3 and
        // 8 known and 5 added the result is 3, 5, 8: the value of 8 moves from index 1 to 2, and 5
        // gets a "not found" entry at index 1.
        std::vector<quint64> pairs;
        std::vector<double> values;
        std::vector<bool> found;
        pairs.reserve(known + added.size());
        values.reserve(known + added.size());
        found.reserve(known + added.size());
        size_t k = 0;
        for (size_t a = 0; k < known || a < added.size();) {
            // Equal pairs cannot meet here, since known ones were left out of `added`.
            if (a == added.size() || (k < known && m_previousPairs[k] < added[a])) {
                pairs.push_back(m_previousPairs[k]);
                values.push_back(m_previousValues[k]);
                found.push_back(m_previousFound[k]);
                ++k;
            } else {
                pairs.push_back(added[a++]);
                values.push_back(0);
                found.push_back(false);
            }
        }
        m_previousPairs.swap(pairs);
        m_previousValues.swap(values);
        m_previousFound.swap(found);
    }
    // The pairs are asked for a slice at a time: the server's answer and the
    // arrays sent are held for one slice only, not for a whole file's pairs.
    for (size_t from = 0; from < added.size() && !m_unread; from += kPrefetchSlice)
        readPrevious(added.data() + from, std::min(kPrefetchSlice, added.size() - from));
}

// Reads the previous values for one slice: 25,000 new pairs come as 10,000, 10,000 and 5,000.
// DISTINCT ON with the descending end date keeps one row a pair, from the latest cycle that ended
// before the pair's own. The pairs must already be in m_previousPairs, because the answers are
// stored at their index there.
void DMImportValidator::readPrevious(const quint64* pairs, size_t count)
{
    QVector<int> elements, cycles;
    elements.reserve(int(count));
    cycles.reserve(int(count));
    for (size_t i = 0; i < count; ++i) {
        // The upper 32 bits hold the element and the lower 32 the cycle: 0x0000000700000003 gives
        // element 7 and cycle 3.
        elements << int(quint32(pairs[i] >> 32));
        cycles << int(quint32(pairs[i]));
    }
    // The same choice as validate's own statement, for the slice's pairs at once.
    const sql::Result r = sql::execParams(m_conn,
        QStringLiteral("SELECT DISTINCT ON (p.element_id, p.cycle_id) p.element_id, p.cycle_id, dm.meas "
                       "FROM unnest($1::integer[], $2::integer[]) AS p(element_id, cycle_id) "
                       "JOIN cycles cc ON cc.cycle_id = p.cycle_id "
                       "JOIN dm_meas dm ON dm.element_id = p.element_id JOIN cycles c ON dm.cycle_id = c.cycle_id "
                       "WHERE c.date_end < cc.date_end AND dm.meas IS NOT NULL "
                       "ORDER BY p.element_id, p.cycle_id, c.date_end DESC"),
        {sql::integerArray(elements), sql::integerArray(cycles)});
    if (!r.tuplesOk()) {
        // Not asked again record by record: each would wait as this one did.
        m_unread = true;
        m_unreadWhy = sql::refusalWords(r, m_conn);
        return;
    }
    // Only pairs with an earlier value come back. The others keep their "not found" entry, which
    // validate takes as an answer and does not query again.
    for (int i = 0; i < r.rows(); ++i) {
        const std::ptrdiff_t at = previousOf(elementCyclePair(r.toInt(i, 0), r.toInt(i, 1)));
        if (at < 0)
            continue;
        bool found = false;
        m_previousValues[size_t(at)] = r.text(i, 2).toDouble(&found);
        m_previousFound[size_t(at)] = found;
    }
}

// Turns the map of positions to marks round into an index sorted by mark, built on the first call
// after releaseRows. Without a map the index stays empty and each mark gets -1.
int DMImportValidator::positionOfElement(int elementId)
{
    if (!m_indexed) {
        if (m_elementsByPosition) {
            // Counted first so that the index is allocated once.
            size_t count = 0;
            for (const QList<int>& ids : *m_elementsByPosition)
                count += size_t(ids.size());
            m_positionOf.reserve(count);
            for (auto it = m_elementsByPosition->cbegin(); it != m_elementsByPosition->cend(); ++it)
                for (int id : it.value())
                    m_positionOf.push_back({id, it.key()});
            // By element, then position: the smallest position id holding a mark comes first.
            std::sort(m_positionOf.begin(), m_positionOf.end());
        }
        m_indexed = true;
    }
    // INT_MIN sorts before the mark's entries, so the search stops at its first one: with mark 5
    // in positions 2 and 9 it lands on {5, 2} and gives 2.
    const auto at = std::lower_bound(m_positionOf.cbegin(), m_positionOf.cend(), ElementPosition{elementId, INT_MIN});
    return at != m_positionOf.cend() && at->element == elementId ? at->position : -1;
}

int DMImportValidator::validate(const DMMeasure* record)
{
    if (!record || record->elementId < 0)
        return DMValidationError;
    const int position = positionOfElement(record->elementId);
    if (position == -1)
        return DMValidationError;
    // Tested after the position, so a mark that has none keeps that verdict even when the database
    // has refused a read.
    if (m_unread)
        return DMValidationUnread;

    // The criterion is read once for each position, however many rows its marks have.
    auto cached = m_limitOf.constFind(position);
    if (cached == m_limitOf.cend()) {
        // A criterion that could not be read is no missing criterion.
        const RowsRead<PositionAttributes> attributes = PositionAttributes::readOfPosition(position);
        if (!attributes) {
            m_unread = true;
            m_unreadWhy = attributes.why();
            return DMValidationUnread;
        }
        // NaN stands for "no criterion", whether the attributes were not loaded or the number is
        // infinite. It is cached like a real limit, so such a position is not read again for its
        // next row.
        const double limit = attributes->loaded && !std::isinf(attributes->averagediff)
                                 ? attributes->averagediff
                                 : std::numeric_limits<double>::quiet_NaN();
        cached = m_limitOf.insert(position, limit);
    }
    const double limit = cached.value();
    if (std::isnan(limit))
        return DMValidationNoCriterion;
    // No cycle, no earlier measurement to compare with (the statement below finds none).
    if (record->cycleId < 0)
        return DMValidationNoComparison;

    double before = 0;
    const std::ptrdiff_t known = previousOf(elementCyclePair(record->elementId, record->cycleId));
    // A prefetched pair is settled without a query, also when it has no earlier value.
    if (known >= 0) {
        if (!m_previousFound[size_t(known)])
            return DMValidationNoComparison;
        before = m_previousValues[size_t(known)];
    } else {
        // Reached for pairs that were not prefetched or have been released. The strict comparison
        // of end dates leaves out the record's own cycle, so a measurement already stored for that
        // cycle is not taken as the previous one.
        const sql::Result previous = sql::exec(m_conn,
            QStringLiteral("SELECT dm.meas, dm.meas_dm_id FROM dm_meas dm JOIN cycles c ON dm.cycle_id = c.cycle_id "
                           "WHERE dm.element_id = %1 AND c.date_end < (SELECT date_end FROM cycles WHERE cycle_id = %2) "
                           "AND dm.meas IS NOT NULL ORDER BY c.date_end DESC LIMIT 1 ")
                .arg(record->elementId)
                .arg(record->cycleId));
        if (!previous.tuplesOk()) {
            // Later rows are answered from this flag and do not each wait for a refusal of their
            // own.
            m_unread = true;
            m_unreadWhy = sql::refusalWords(previous, m_conn);
            return DMValidationUnread;
        }
        if (previous.rows() < 1)
            return DMValidationNoComparison;
        bool ok = false;
        before = previous.text(0, 0).toDouble(&ok);
        if (!ok)
            return DMValidationNoComparison;
    }
    if (std::isinf(before) || std::isinf(record->meas))
        return DMValidationError;
    // The change and the bound as decimals, as every report takes them: a
    // change exactly on the bound is within it whatever the readings' doubles.
    const DecimalValue change = DecimalValue::of(record->meas).minus(DecimalValue::of(before));
    const DecimalValue bound = DecimalValue::of(limit).movedPoint(-2);  // centimetres to metres
    if (!change.valid || !bound.valid)
        return DMValidationError;
    // The sign does not matter and the bound itself is allowed. A criterion of 0.5 cm gives 0.005
    // m: from 10.000 to 10.005 is correct, while from 10.000 to 9.994 is a change of -0.006 and
    // exceeds it.
    return change.abs().compare(bound) > 0 ? DMValidationExceeded : DMValidationCorrect;
}

// Only complete rows with a finite value count as verified. Of four records, one correct, one
// exceeded, one complete without a value and one incomplete with a value, the total is 4, without
// data 1, verified 2 and valid 1, with one reason listed.
QString dmImportSummary(const QList<KindMeasure*>& records)
{
    ValidatedImportCounts counts;
    counts.total = records.size();
    for (KindMeasure* record : records) {
        auto* r = static_cast<DMMeasure*>(record);
        const bool finite = std::isfinite(r->meas);
        if (!finite)
            ++counts.withoutData;
        if (!r->isValid() || !finite)
            continue;
        ++counts.verified;
        // Every other verdict adds its short text, without the server's words that
        // dmVerdictWithWhy appends.
        if (r->validationState == DMValidationCorrect)
            ++counts.valid;
        else
            counts.askedReasons << dmVerdictText(*r);
    }
    return counts.text();
}
