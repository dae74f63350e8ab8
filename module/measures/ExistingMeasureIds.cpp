#include "measures/ExistingMeasureIds.h"

#include "core/Sql.h"

QHash<QPair<int, int>, int> existingMeasureIds(PGconn* conn, const QString& idColumn, const QString& measTable,
                                               const QVector<QPair<int, int>>& pairs)
{
    QHash<QPair<int, int>, int> existing;
    if (pairs.isEmpty())
        return existing;
    // Two integer arrays, built in one pass: an import asks for many thousands of pairs.
    QString elements, cycles;
    elements.reserve(pairs.size() * 6 + 2);
    cycles.reserve(pairs.size() * 4 + 2);
    elements += QLatin1Char('{');
    cycles += QLatin1Char('{');
    for (const QPair<int, int>& pair : pairs) {
        if (elements.size() > 1) {
            elements += QLatin1Char(',');
            cycles += QLatin1Char(',');
        }
        elements += QString::number(pair.first);
        cycles += QString::number(pair.second);
    }
    elements += QLatin1Char('}');
    cycles += QLatin1Char('}');
    const sql::Result r = sql::execParams(conn,
        QStringLiteral("select m.element_id, m.cycle_id, min(m.%1) from %2 m"
                       " join unnest($1::integer[], $2::integer[]) as p(element_id, cycle_id)"
                       " on m.element_id = p.element_id and m.cycle_id = p.cycle_id"
                       " where m.%1 >= 1 group by m.element_id, m.cycle_id")
            .arg(sql::identifier(conn, idColumn), sql::identifier(conn, measTable)),
        {elements, cycles});
    existing.reserve(r.rows());
    for (int i = 0; i < r.rows(); ++i)
        existing.insert(qMakePair(r.toInt(i, 0), r.toInt(i, 1)), r.toInt(i, 2));
    return existing;
}
