#include "reports/CycleMeasurements.h"

#include "core/ReadingOrder.h"
#include "core/Sql.h"

#include <algorithm>

CycleMeasurements::CycleMeasurements(PGconn* conn, const QString& table, const QString& idColumn,
                                     const QVector<int>& elementIds, const QList<int>& cycleIds, int batchSize)
    : m_conn(conn), m_elementIds(elementIds), m_batchSize(std::max(1, batchSize))
{
    m_statement = QStringLiteral("SELECT element_id, cycle_id, meas FROM %1 WHERE element_id = ANY($1::integer[]) "
                                 "AND cycle_id = ANY($2::integer[]) ORDER BY element_id, cycle_id, %2")
                      .arg(sql::identifier(conn, table), readingOrder(sql::identifier(conn, idColumn)));
    m_cycles = sql::integerArray(QVector<int>(cycleIds.cbegin(), cycleIds.cend()));
    m_indexOf.reserve(elementIds.size());
    for (int i = 0; i < elementIds.size(); ++i)
        m_indexOf.insert(elementIds.at(i), i);
}

QMap<int, QStringList> CycleMeasurements::of(int elementId)
{
    const auto index = m_indexOf.constFind(elementId);
    if (index == m_indexOf.cend())
        return {};
    if (m_batchStart < 0 || *index < m_batchStart || *index >= m_batchStart + m_batchSize)
        readBatchFrom(*index);
    return m_batch.value(elementId);
}

void CycleMeasurements::readBatchFrom(int index)
{
    m_batch.clear();
    m_batchStart = index;
    const QVector<int> ids = m_elementIds.mid(index, m_batchSize);
    const sql::Result r = sql::execParams(m_conn, m_statement, {sql::integerArray(ids), m_cycles});
    if (!r.tuplesOk())
        return;
    for (int i = 0; i < r.rows(); ++i)
        m_batch[r.toInt(i, 0)][r.toInt(i, 1)].append(r.text(i, 2));
}
