#include "measures/ExistingMeasureIds.h"

#include "core/Sql.h"

#include <algorithm>

QHash<QPair<int, int>, int> existingMeasureIds(PGconn* conn, const QString& idColumn, const QString& measTable,
                                               const QVector<QPair<int, int>>& pairs)
{
    QHash<QPair<int, int>, int> existing;
    if (pairs.isEmpty())
        return existing;
    QVector<int> elements, cycles;
    elements.reserve(pairs.size());
    cycles.reserve(pairs.size());
    for (const QPair<int, int>& pair : pairs) {
        elements << pair.first;
        cycles << pair.second;
    }
    QVector<int> distinctCycles = cycles;
    std::sort(distinctCycles.begin(), distinctCycles.end());
    distinctCycles.erase(std::unique(distinctCycles.begin(), distinctCycles.end()), distinctCycles.end());
    // The pairs are looked up one by one in the table's index only when the
    // cycles hold any row at all: an import into new cycles (the usual one)
    // asks the cycles' index once instead of once for each of its lines.
    const QString table = sql::identifier(conn, measTable);
    const sql::Result r = sql::execParams(conn,
        QStringLiteral("select m.element_id, m.cycle_id, min(m.%1) from %2 m"
                       " join unnest($1::integer[], $2::integer[]) as p(element_id, cycle_id)"
                       " on m.element_id = p.element_id and m.cycle_id = p.cycle_id"
                       " where m.%1 >= 1 and exists (select 1 from %2 s where s.cycle_id = any($3::integer[]))"
                       " group by m.element_id, m.cycle_id")
            .arg(sql::identifier(conn, idColumn), table),
        {sql::integerArray(elements), sql::integerArray(cycles), sql::integerArray(distinctCycles)});
    existing.reserve(r.rows());
    for (int i = 0; i < r.rows(); ++i)
        existing.insert(qMakePair(r.toInt(i, 0), r.toInt(i, 1)), r.toInt(i, 2));
    return existing;
}
