#include "core/StoredPositionDrawing.h"

#include "core/ServerRefusal.h"

#include "core/HostOutput.h"
#include "core/SchemaUpgrade.h"
#include "core/SchemaUpgradeDrawingDigest.h"
#include "core/Sql.h"

#include <QDir>
#include <QLocale>

#include <cstring>
#include <utility>

bool readStoredPositionDrawing(PGconn* conn, int positionId, QByteArray* bytes, bool* found, int* fileId,
                               QString* error)
{
    *found = false;
    // The drawing comes in slices, each put in its place as it arrives: libpq keeps the largest message
    // a connection has read in its buffer for as long as the connection lives, and a drawing read as one
    // value stayed there, beside the drawing opened from it. The stored value is unpacked once, in the
    // fenced subquery, not once a slice; a position without a drawing gives one row without a length.
    constexpr int kSlice = 1 << 20;
    QByteArray read;
    bool stored = false, whole = true;
    int id = -1;
    qint64 got = 0;
    const sql::Result end = sql::execEachRow(conn,
        QStringLiteral("select c.file_id::text, octet_length(c.content)::text, s.at::text, "
                       "substring(c.content from s.at for $2::integer) "
                       "from (select file_id, substr(content, 1) as content from positions_files "
                       "where position_id = $1::integer offset 0) c "
                       "left join lateral generate_series(1, octet_length(c.content), $2::integer) as s(at) on true"),
        {QString::number(positionId), QString::number(kSlice)}, true, [&](const sql::Result& r) {
            if (r.isNull(0, 1))
                return;
            if (!stored) {
                stored = true;
                id = QString::fromLatin1(r.bytes(0, 0)).toInt();
                read = QByteArray(QString::fromLatin1(r.bytes(0, 1)).toInt(), Qt::Uninitialized);
            }
            if (r.isNull(0, 2))
                return;
            const qint64 at = QString::fromLatin1(r.bytes(0, 2)).toLongLong() - 1;
            const int length = PQgetlength(r.get(), 0, 3);
            if (at < 0 || at + length > read.size()) {
                whole = false;
                return;
            }
            std::memcpy(read.data() + at, PQgetvalue(r.get(), 0, 3), size_t(length));
            got += length;
        });
    if (!end.tuplesOk() || !whole || got != read.size()) {
        if (error)
            *error = !end.tuplesOk() ? serverRefusal(conn, end).words : QStringLiteral("сервер прислал чертеж не целиком");
        return false;
    }
    *found = stored;
    if (stored) {
        *bytes = std::move(read);
        if (fileId)
            *fileId = id;
    }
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
