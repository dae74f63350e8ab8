#include "measures/ExistingMeasureIds.h"

#include "core/Sql.h"

#include <algorithm>

QHash<QPair<int, int>, int> existingMeasureIds(PGconn* conn, const QString& idColumn, const QString& measTable,
                                               const QVector<QPair<int, int>>& pairs)
{
    QHash<QPair<int, int>, int> existing;
    if (pairs.isEmpty())
        return existing;
    QVector<int> cycles;
    cycles.reserve(pairs.size());
    for (const QPair<int, int>& pair : pairs)
        cycles << pair.second;
    std::sort(cycles.begin(), cycles.end());
    cycles.erase(std::unique(cycles.begin(), cycles.end()), cycles.end());
    // Cycles that hold no row at all (an import into new cycles, the usual
    // one) hold none of the pairs: one look in the cycles' index answers, and
    // the pairs are neither sent nor looked up one by one. A refused look is
    // noted as any refused statement is, and finds nothing.
    const QString table = sql::identifier(conn, measTable);
    const sql::Result any = sql::execParams(conn,
        QStringLiteral("select exists (select 1 from %1 where cycle_id = any($1::integer[]))").arg(table),
        {sql::integerArray(cycles)});
    if (!any.tuplesOk() || any.text(0, 0) != QLatin1String("t"))
        return existing;
    QVector<int> elements;
    elements.reserve(pairs.size());
    cycles.clear();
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
            .arg(sql::identifier(conn, idColumn), table),
        {sql::integerArray(elements), sql::integerArray(cycles)});
    existing.reserve(r.rows());
    for (int i = 0; i < r.rows(); ++i)
        existing.insert(qMakePair(r.toInt(i, 0), r.toInt(i, 1)), r.toInt(i, 2));
    return existing;
}
