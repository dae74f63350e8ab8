#include "measures/ExistingMeasureIds.h"

#include "core/Sql.h"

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
    const sql::Result r = sql::execParams(conn,
        QStringLiteral("select m.element_id, m.cycle_id, min(m.%1) from %2 m"
                       " join unnest($1::integer[], $2::integer[]) as p(element_id, cycle_id)"
                       " on m.element_id = p.element_id and m.cycle_id = p.cycle_id"
                       " where m.%1 >= 1 group by m.element_id, m.cycle_id")
            .arg(sql::identifier(conn, idColumn), sql::identifier(conn, measTable)),
        {sql::integerArray(elements), sql::integerArray(cycles)});
    existing.reserve(r.rows());
    for (int i = 0; i < r.rows(); ++i)
        existing.insert(qMakePair(r.toInt(i, 0), r.toInt(i, 1)), r.toInt(i, 2));
    return existing;
}
