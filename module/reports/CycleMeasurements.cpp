#include "reports/CycleMeasurements.h"

#include "core/ReadingOrder.h"

#include <algorithm>

CycleMeasurements::CycleMeasurements(PGconn* conn, const QString& table, const QString& idColumn,
                                     const QVector<int>& elementIds, const QList<int>& cycleIds, int batchSize)
    : m_conn(conn), m_elementIds(elementIds), m_batchSize(std::max(1, batchSize))
{
    m_statement = QStringLiteral("SELECT element_id, cycle_id, meas FROM %1 WHERE element_id = ANY($1::integer[]) "
                                 "AND cycle_id = ANY($2::integer[]) ORDER BY element_id, cycle_id, %2")
                      .arg(sql::identifier(conn, table), readingOrder(sql::identifier(conn, idColumn)));
    m_cycles = sql::integerArray(QVector<int>(cycleIds.cbegin(), cycleIds.cend()));
    m_distinctCycles = QVector<int>(cycleIds.cbegin(), cycleIds.cend());
    std::sort(m_distinctCycles.begin(), m_distinctCycles.end());
    m_distinctCycles.erase(std::unique(m_distinctCycles.begin(), m_distinctCycles.end()), m_distinctCycles.end());
    for (int cycle : cycleIds)
        m_slotOfCycle << int(std::lower_bound(m_distinctCycles.cbegin(), m_distinctCycles.cend(), cycle)
                             - m_distinctCycles.cbegin());
    m_indexOf.reserve(elementIds.size());
    for (int i = 0; i < elementIds.size(); ++i)
        m_indexOf.insert(elementIds.at(i), i);
}

QMap<int, QStringList> CycleMeasurements::of(int elementId)
{
    QMap<int, QStringList> texts;
    int first = 0;
    int end = 0;
    if (!rowsOf(elementId, first, end))
        return texts;
    for (int row = first; row < end; ++row)
        texts[m_rows.toInt(row, 1)].append(m_rows.text(row, 2));
    return texts;
}

void CycleMeasurements::latest(int elementId, QVector<std::optional<double>>& values)
{
    values.fill(std::nullopt, m_slotOfCycle.size());
    int first = 0;
    int end = 0;
    if (!rowsOf(elementId, first, end))
        return;
    QVector<std::optional<double>> byCycle(m_distinctCycles.size());
    for (int row = first; row < end; ++row) {
        const auto at = std::lower_bound(m_distinctCycles.cbegin(), m_distinctCycles.cend(), m_rows.toInt(row, 1));
        if (at != m_distinctCycles.cend())
            byCycle[int(at - m_distinctCycles.cbegin())] = m_rows.finiteDouble(row, 2);
    }
    for (int i = 0; i < m_slotOfCycle.size(); ++i)
        values[i] = byCycle.at(m_slotOfCycle.at(i));
}

bool CycleMeasurements::rowsOf(int elementId, int& first, int& end)
{
    const auto index = m_indexOf.constFind(elementId);
    if (index == m_indexOf.cend())
        return false;
    if (m_batchStart < 0 || *index < m_batchStart || *index >= m_batchStart + m_batchSize)
        readBatchFrom(*index);
    const auto found = m_rowsOf.constFind(elementId);
    if (found == m_rowsOf.cend())
        return false;
    first = found->first;
    end = found->second;
    return true;
}

QVector<QVariant> CycleMeasurements::batchParameters(int index) const
{
    return {sql::integerArray(m_elementIds.mid(index, m_batchSize)), m_cycles};
}

void CycleMeasurements::askAhead(int index)
{
    m_ahead = sql::QueryAhead(m_conn, m_statement, batchParameters(index));
    m_aheadStart = index;
}

void CycleMeasurements::readBatchFrom(int index)
{
    m_rowsOf.clear();
    m_batchStart = index;
    if (m_ahead.pending() && m_aheadStart == index) {
        m_rows = m_ahead.take();
    } else {
        // Asked out of the list's order: what was asked ahead is not wanted.
        m_ahead = sql::QueryAhead();
        m_rows = sql::execParams(m_conn, m_statement, batchParameters(index));
    }
    if (index + m_batchSize < m_elementIds.size())
        askAhead(index + m_batchSize);
    if (!m_rows.tuplesOk()) {
        m_rows = sql::Result();
        return;
    }
    // The rows come element by element.
    const int count = m_rows.rows();
    for (int first = 0, end = 0; first < count; first = end) {
        const int element = m_rows.toInt(first, 0);
        for (end = first + 1; end < count && m_rows.toInt(end, 0) == element;)
            ++end;
        m_rowsOf.insert(element, {first, end});
    }
}
