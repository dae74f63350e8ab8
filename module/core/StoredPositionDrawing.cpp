#include "core/StoredPositionDrawing.h"

#include "core/Sql.h"

bool readStoredPositionDrawing(PGconn* conn, int positionId, QByteArray* bytes, bool* found, int* fileId,
                               QString* error)
{
    *found = false;
    const sql::Result r = sql::execParams(conn,
        QStringLiteral("select content, file_id::text from positions_files  where position_id=$1::integer"),
        {QString::number(positionId)}, true);
    if (!r.tuplesOk()) {
        if (error)
            *error = r.error().trimmed();
        return false;
    }
    if (r.rows() == 0 || r.isNull(0, 0))
        return true;
    *found = true;
    *bytes = r.bytes(0, 0);
    if (fileId)
        *fileId = QString::fromLatin1(r.bytes(0, 1)).toInt();
    return true;
}
