/*
 * Finds out whether a drawing this host knew by its digest was replaced in the database, and words
 * the message about it. The lookup hashes the stored contents on the server, so no drawing is
 * transferred.
 */
#include "core/ReplacedDrawings.h"

#include "core/PersonText.h"
#include "core/Sql.h"

// The digest must be lower-case hex, as encode gives it; upper-case text would match nothing.
ReplacedDrawing findReplacedDrawing(PGconn* conn, int positionId, const QString& digest)
{
    ReplacedDrawing replaced;
    if (!conn || digest.isEmpty())
        return replaced;
    // A database made before drawings were kept has no such table: nothing to tell.
    const sql::Result r = sql::execParams(
        conn,
        QStringLiteral("SELECT replaced_id, replaced_by, coalesce(replaced_from, ''), "
                       "floor(extract(epoch FROM replaced_at))::bigint FROM positions_files_replaced "
                       "WHERE position_id = $1::integer AND encode(sha256(content), 'hex') = $2::text "
                       "ORDER BY replaced_id DESC LIMIT 1"),
        {positionId, digest});
    // A failed query counts as nothing found, and id stays -1.
    if (!r.tuplesOk() || r.rows() == 0)
        return replaced;
    replaced.id = r.toInt(0, 0, -1);
    replaced.by = r.text(0, 1);
    replaced.from = r.text(0, 2);
    // The query sends whole seconds since the epoch, which do not depend on the server's date
    // format. It floors them because a bare cast would round 10.7 up to 11.
    replaced.at = QDateTime::fromSecsSinceEpoch(r.text(0, 3).toLongLong());
    return replaced;
}

// Meant for a record whose found() is true; otherwise the text would carry the id -1.
QString replacedDrawingText(const ReplacedDrawing& replaced, const QString& keptCopy)
{
    QString text = QStringLiteral("\nЧертеж позиции в БД, который был у вас, заменил пользователь %1 %2. Он сохранен в "
                                  "БД (positions_files_replaced, replaced_id %3)")
                       .arg(personText(replaced.by, replaced.from),
                            replaced.at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))
                       .arg(replaced.id);
    if (!keptCopy.isEmpty())
        text += QStringLiteral("; ваш чертеж сохранен как %1").arg(keptCopy);
    return text + QStringLiteral(".\n");
}
