#include "core/StoredPositionDrawing.h"

#include "core/HostOutput.h"
#include "core/SchemaUpgrade.h"
#include "core/SchemaUpgradeDrawingDigest.h"
#include "core/Sql.h"

#include <QDir>
#include <QLocale>

#include <utility>

bool readStoredPositionDrawing(PGconn* conn, int positionId, QByteArray* bytes, bool* found, int* fileId,
                               QString* error, sql::Result* holder)
{
    *found = false;
    sql::Result r = sql::execParams(conn,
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
    if (fileId)
        *fileId = QString::fromLatin1(r.bytes(0, 1)).toInt();
    if (!holder) {
        *bytes = r.bytes(0, 0);
        return true;
    }
    *holder = std::move(r);
    *bytes = QByteArray::fromRawData(PQgetvalue(holder->get(), 0, 0), PQgetlength(holder->get(), 0, 0));
    return true;
}

bool readStoredPositionDrawingDigest(PGconn* conn, int positionId, StoredDrawingDigest* stored)
{
    // Asked first, so that a database without the column logs no refused statement.
    if (!schemaupgrade::isPresent(conn, schemaupgrade::storedDrawingDigestStep()))
        return false;
    const sql::Result r = sql::execParams(conn,
        QStringLiteral("select octet_length(content), content_digest from positions_files where position_id=$1::integer "
                       "and content is not null"),
        {QString::number(positionId)});
    if (!r.tuplesOk() || r.rows() == 0 || r.isNull(0, 1))
        return false;
    bool ok = false;
    stored->length = r.text(0, 0).toLongLong(&ok);
    stored->digest = r.text(0, 1);
    return ok;
}

bool drawingFitsStore(qint64 size, qint64 limit, const QString& path)
{
    if (size <= limit)
        return true;
    const QLocale russian(QLocale::Russian);
    hostPrint(QStringLiteral("\nЧертеж позиции в БД не записан: в нем %1 байт, а одно поле БД вмещает не более %2 байт. "
                             "В БД ничего не изменено, чертеж остался в файле %3. Удалите из чертежа лишнее "
                             "(вставленные изображения, неиспользуемые блоки) и запишите его снова.\n")
                  .arg(russian.toString(size), russian.toString(limit), QDir::toNativeSeparators(path)));
    return false;
}
