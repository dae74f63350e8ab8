/*
 * Finds the names a report header shows for one object, subobject or position. A single joined
 * query gives a row per position under the part; the object is taken from the first row, while
 * subobject and position names are gathered over the rows, sorted in natural order and shortened
 * by shortNameList.
 */
#include "reports/ReportPartHeader.h"

#include "core/NaturalOrder.h"
#include "core/Sql.h"

#include <QStringList>

#include <algorithm>

QString shortNameList(const QStringList& names, int shown)
{
    if (names.size() <= shown)
        return names.join(QStringLiteral(", "));
    // With 15 names and shown = 12, the first 12 are joined and the count at the end reads 3.
    return QStringLiteral("%1 … и ещё %2").arg(names.mid(0, shown).join(QStringLiteral(", "))).arg(names.size() - shown);
}

bool readReportPartHeader(PGconn* conn, const QString& partTable, int partId, ReportPartHeader& header)
{
    // Cleared before the checks, so that a false return cannot leave the names of an earlier part
    // behind.
    header = {};
    // Each part: its object and subobject, and the positions under it.
    QString where;
    if (partTable == QLatin1String("positions"))
        where = QStringLiteral("p.position_id = $1::integer");
    else if (partTable == QLatin1String("subobjects"))
        where = QStringLiteral("s.subobject_id = $1::integer");
    else if (partTable == QLatin1String("objects"))
        where = QStringLiteral("o.object_id = $1::integer");
    else
        return false;
    // The part's own table stands leftmost in the joins: an object without subobjects or positions
    // still gives one row, with NULL names, instead of looking like a part that is not found.
    const QString from = partTable == QLatin1String("objects")
        ? QStringLiteral("public.objects o left join public.subobjects s using (object_id) "
                         "left join public.positions p using (subobject_id)")
        : partTable == QLatin1String("subobjects")
        ? QStringLiteral("public.subobjects s left join public.objects o using (object_id) "
                         "left join public.positions p using (subobject_id)")
        : QStringLiteral("public.positions p left join public.subobjects s using (subobject_id) "
                         "left join public.objects o using (object_id)");
    const sql::Result r = sql::execParams(
        conn, QStringLiteral("select o.object, s.subobject, p.position from %1 where %2").arg(from, where),
        {QString::number(partId)});
    if (!r.tuplesOk() || r.rows() == 0)
        return false;
    QStringList subobjects;
    QStringList positions;
    for (int i = 0; i < r.rows(); ++i) {
        // A subobject's name comes back once for each of its positions, so repeats are dropped.
        if (!r.isNull(i, 1) && !subobjects.contains(r.text(i, 1)))
            subobjects << r.text(i, 1);
        if (!r.isNull(i, 2))
            positions << r.text(i, 2);
    }
    std::sort(subobjects.begin(), subobjects.end(), naturalLessThan);
    std::sort(positions.begin(), positions.end(), naturalLessThan);
    header.object = r.text(0, 0);
    header.subobject = shortNameList(subobjects);
    header.positions = shortNameList(positions);
    return true;
}
