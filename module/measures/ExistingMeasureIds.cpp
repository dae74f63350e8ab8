#include "measures/ExistingMeasureIds.h"

#include "core/Sql.h"

#include <QStringList>

QHash<QPair<int, int>, int> existingMeasureIds(PGconn* conn, const QString& idColumn, const QString& measTable,
                                               const QVector<QPair<int, int>>& pairs)
{
    QHash<QPair<int, int>, int> existing;
    if (pairs.isEmpty())
        return existing;
    QStringList elements, cycles;
    for (const QPair<int, int>& pair : pairs) {
        elements << QString::number(pair.first);
        cycles << QString::number(pair.second);
    }
    const sql::Result r = sql::execParams(conn,
        QStringLiteral("select m.element_id, m.cycle_id, min(m.%1) from %2 m"
                       " join unnest($1::integer[], $2::integer[]) as p(element_id, cycle_id)"
                       " on m.element_id = p.element_id and m.cycle_id = p.cycle_id"
                       " where m.%1 >= 1 group by m.element_id, m.cycle_id")
            .arg(sql::identifier(conn, idColumn), sql::identifier(conn, measTable)),
        {QLatin1Char('{') + elements.join(QLatin1Char(',')) + QLatin1Char('}'),
         QLatin1Char('{') + cycles.join(QLatin1Char(',')) + QLatin1Char('}')});
    for (int i = 0; i < r.rows(); ++i)
        existing.insert(qMakePair(r.toInt(i, 0), r.toInt(i, 1)), r.toInt(i, 2));
    return existing;
}
