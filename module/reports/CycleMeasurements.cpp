/*
 * Serves the measurements of many elements over a set of cycles from batched queries instead of
 * one query per element. of() and latest() both go through rowsOf(), which loads a batch when the
 * element lies outside the current one. Each load also asks for the following batch, so a caller
 * that walks the elements in list order finds it already under way. The rows stay in m_rows,
 * m_readings orders them by element, cycle and time, and m_rowsOf gives each element its range.
 */
#include "reports/CycleMeasurements.h"

#include <algorithm>

// Table and column names cannot be bound as parameters, so they go through sql::identifier. A
// batchSize below 1 counts as 1, since an empty batch would never reach its element.
CycleMeasurements::CycleMeasurements(PGconn* conn, const QString& table, const QString& idColumn,
                                     const QVector<int>& elementIds, const QList<int>& cycleIds, int batchSize)
    : m_conn(conn), m_elementIds(elementIds), m_batchSize(std::max(1, batchSize))
{
    // The measurement as the text the server writes for it, whatever the
    // format of the other columns.
    m_statement = QStringLiteral("SELECT element_id, cycle_id, meas::text, date, %2 FROM %1 "
                                 "WHERE element_id = ANY($1::integer[]) AND cycle_id = ANY($2::integer[])")
                      .arg(sql::identifier(conn, table), sql::identifier(conn, idColumn));
    m_cycles = sql::integerArray(QVector<int>(cycleIds.cbegin(), cycleIds.cend()));
    m_distinctCycles = QVector<int>(cycleIds.cbegin(), cycleIds.cend());
    std::sort(m_distinctCycles.begin(), m_distinctCycles.end());
    m_distinctCycles.erase(std::unique(m_distinctCycles.begin(), m_distinctCycles.end()), m_distinctCycles.end());
    // Cycles 7, 3, 7 give the distinct list 3, 7 and the slots 1, 0, 1, so latest() answers in the
    // caller's order and repeats the value for a repeated cycle.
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
    // The readings are sorted, so each cycle's texts come out in order of time; a cycle without
    // readings gets no key.
    for (int i = first; i < end; ++i)
        texts[m_readings.at(i).cycle].append(m_rows.text(m_readings.at(i).row, 2));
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
    // Within a cycle the later reading comes later, so the last assignment leaves the latest one.
    for (int i = first; i < end; ++i) {
        const Reading& reading = m_readings.at(i);
        // The statement returns only cycles that were asked for, so lower_bound lands on the cycle
        // itself.
        const auto at = std::lower_bound(m_distinctCycles.cbegin(), m_distinctCycles.cend(), reading.cycle);
        if (at != m_distinctCycles.cend())
            byCycle[int(at - m_distinctCycles.cbegin())] = m_rows.finiteDouble(reading.row, 2);
    }
    for (int i = 0; i < m_slotOfCycle.size(); ++i)
        values[i] = byCycle.at(m_slotOfCycle.at(i));
}

bool CycleMeasurements::rowsOf(int elementId, int& first, int& end)
{
    const auto index = m_indexOf.constFind(elementId);
    if (index == m_indexOf.cend())
        return false;
    // A batch starts at the element asked for, not at a multiple of the size: with size 100 and a
    // batch from 100, index 250 loads 250 to 349.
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
    m_ahead = sql::QueryAhead(m_conn, m_statement, batchParameters(index), true);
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
        m_rows = sql::execParams(m_conn, m_statement, batchParameters(index), true);
    }
    // A connection runs one query at a time, so the next batch is asked for only after this one's
    // rows are in.
    if (index + m_batchSize < m_elementIds.size())
        askAhead(index + m_batchSize);
    m_readings.clear();
    if (!m_rows.tuplesOk()) {
        m_rows = sql::Result();
        return;
    }
    const int count = m_rows.rows();
    m_readings.reserve(count);
    for (int row = 0; row < count; ++row) {
        ReadingTime time;
        if (!m_rows.isNull(row, 3))
            time.day = m_rows.binaryInteger(row, 3);
        time.id = m_rows.binaryInteger(row, 4);
        // The row number goes along because sorting moves the readings while m_rows keeps the
        // server's order.
        m_readings.append(
            Reading{int(m_rows.binaryInteger(row, 0)), int(m_rows.binaryInteger(row, 1)), time, row});
    }
    std::sort(m_readings.begin(), m_readings.end(), [](const Reading& a, const Reading& b) {
        if (a.element != b.element)
            return a.element < b.element;
        if (a.cycle != b.cycle)
            return a.cycle < b.cycle;
        return a.time < b.time;
    });
    // Ranges exclude their end: sorted elements 5, 5, 8 give 5 the range 0 to 2 and 8 the range 2
    // to 3.
    for (int first = 0, end = 0; first < count; first = end) {
        const int element = m_readings.at(first).element;
        for (end = first + 1; end < count && m_readings.at(end).element == element;)
            ++end;
        m_rowsOf.insert(element, {first, end});
    }
}
