#include "kinds/dm/DMImportValidation.h"

#include "core/DecimalValue.h"
#include "core/Sql.h"
#include "kinds/dm/DMMeasure.h"
#include "measures/ImportSummary.h"
#include "projects/PositionAttributes.h"

#include <QStringList>

#include <algorithm>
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
    default: return QStringLiteral("Неизвестно");
    }
}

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
    if (record.validationState != DMValidationUnread || record.unreadWhy.isEmpty())
        return verdict;
    return QStringLiteral("%1: %2").arg(verdict, record.unreadWhy);
}

DMImportValidator::DMImportValidator(PGconn* conn, const QMap<int, QList<int>>* elementsByPosition)
    : m_conn(conn), m_elementsByPosition(elementsByPosition)
{
}

void DMImportValidator::clearCache()
{
    m_positionOf.clear();
    m_indexed = false;
    m_limitOf.clear();
    m_previous.clear();
    m_unread = false;
    m_unreadWhy.clear();
}

DMImportValidator::Previous* DMImportValidator::previousOf(quint64 pair)
{
    const auto at = std::lower_bound(m_previous.begin(), m_previous.end(), pair,
                                     [](const Previous& entry, quint64 key) { return entry.pair < key; });
    return at != m_previous.end() && at->pair == pair ? &*at : nullptr;
}

void DMImportValidator::prefetch(const QList<DMMeasure*>& records)
{
    std::vector<Previous> added;
    added.reserve(size_t(records.size()));
    for (const DMMeasure* r : records) {
        if (r->elementId < 0 || r->cycleId < 0)
            continue;
        const quint64 pair = elementCyclePair(r->elementId, r->cycleId);
        if (!previousOf(pair))
            added.push_back({pair, 0, false});
    }
    const auto byPair = [](const Previous& a, const Previous& b) { return a.pair < b.pair; };
    std::sort(added.begin(), added.end(), byPair);
    added.erase(std::unique(added.begin(), added.end(),
                            [](const Previous& a, const Previous& b) { return a.pair == b.pair; }),
                added.end());
    // Every pair asked for is known from now on, found or not.
    const size_t known = m_previous.size();
    m_previous.insert(m_previous.end(), added.cbegin(), added.cend());
    std::inplace_merge(m_previous.begin(), m_previous.begin() + std::ptrdiff_t(known), m_previous.end(), byPair);
    std::vector<quint64> asked(added.size());
    std::transform(added.cbegin(), added.cend(), asked.begin(), [](const Previous& entry) { return entry.pair; });
    std::vector<Previous>().swap(added);
    // The pairs are asked for a slice at a time: the server's answer and the
    // arrays sent are held for one slice only, not for a whole file's pairs.
    for (size_t from = 0; from < asked.size() && !m_unread; from += kPrefetchSlice)
        readPrevious(asked.data() + from, std::min(kPrefetchSlice, asked.size() - from));
}

void DMImportValidator::readPrevious(const quint64* pairs, size_t count)
{
    QVector<int> elements, cycles;
    elements.reserve(int(count));
    cycles.reserve(int(count));
    for (size_t i = 0; i < count; ++i) {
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
    for (int i = 0; i < r.rows(); ++i) {
        if (Previous* previous = previousOf(elementCyclePair(r.toInt(i, 0), r.toInt(i, 1))))
            previous->value = r.text(i, 2).toDouble(&previous->found);
    }
}

int DMImportValidator::positionOfElement(int elementId)
{
    if (!m_indexed) {
        // Walked in descending order so that the smallest position id holding a mark wins.
        if (m_elementsByPosition) {
            for (auto it = m_elementsByPosition->cend(); it != m_elementsByPosition->cbegin();) {
                --it;
                for (int id : it.value())
                    m_positionOf.insert(id, it.key());
            }
        }
        m_indexed = true;
    }
    return m_positionOf.value(elementId, -1);
}

int DMImportValidator::validate(const DMMeasure* record)
{
    if (!record || record->elementId < 0)
        return DMValidationError;
    const int position = positionOfElement(record->elementId);
    if (position == -1)
        return DMValidationError;
    if (m_unread)
        return DMValidationUnread;

    auto cached = m_limitOf.constFind(position);
    if (cached == m_limitOf.cend()) {
        // A criterion that could not be read is no missing criterion.
        const RowsRead<PositionAttributes> attributes = PositionAttributes::readOfPosition(position);
        if (!attributes) {
            m_unread = true;
            m_unreadWhy = attributes.why();
            return DMValidationUnread;
        }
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
    if (const Previous* known = previousOf(elementCyclePair(record->elementId, record->cycleId))) {
        if (!known->found)
            return DMValidationNoComparison;
        before = known->value;
    } else {
        const sql::Result previous = sql::exec(m_conn,
            QStringLiteral("SELECT dm.meas, dm.meas_dm_id FROM dm_meas dm JOIN cycles c ON dm.cycle_id = c.cycle_id "
                           "WHERE dm.element_id = %1 AND c.date_end < (SELECT date_end FROM cycles WHERE cycle_id = %2) "
                           "AND dm.meas IS NOT NULL ORDER BY c.date_end DESC LIMIT 1 ")
                .arg(record->elementId)
                .arg(record->cycleId));
        if (!previous.tuplesOk()) {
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
    return change.abs().compare(bound) > 0 ? DMValidationExceeded : DMValidationCorrect;
}

QString dmImportSummary(const QList<DMMeasure*>& records)
{
    ValidatedImportCounts counts;
    counts.total = records.size();
    for (DMMeasure* r : records) {
        const bool finite = std::isfinite(r->meas);
        if (!finite)
            ++counts.withoutData;
        if (!r->isValid() || !finite)
            continue;
        ++counts.verified;
        if (r->validationState == DMValidationCorrect)
            ++counts.valid;
        else
            counts.askedReasons << dmVerdictText(*r);
    }
    return counts.text();
}
