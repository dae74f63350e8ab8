#include "core/ProjectContext.h"

#include "core/HostOutput.h"
#include "core/Sql.h"
#include "core/WorkingDrawingFiles.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

namespace {

const char* const kUpdateDrawing = "update positions_files set content = $2::bytea  where position_id=$1::integer";

// The whole file, or false after saying why.
bool readDrawingFile(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        hostPrint(QStringLiteral("\n Не удается прочитать файл %1").arg(path));
        return false;
    }
    const qint64 size = file.size();
    *bytes = file.readAll();
    if (bytes->size() < size) {
        hostPrint(QStringLiteral("\n Ошибка чтения  %1").arg(path));
        return false;
    }
    return true;
}

bool reportFailure(const sql::Result& r)
{
    hostPrint(QStringLiteral("\n%1\n").arg(r.error()));
    return false;
}

// The drawing file's bytes to store, once the connection works; false after
// saying why.
bool readDrawingToStore(ProjectContext& ctx, const QString& path, QByteArray* bytes)
{
    if (!ctx.checkConnectionOr(QStringLiteral("\nНе установлено соединение с базой данных\n")))
        return false;
    return readDrawingFile(path, bytes);
}

} // namespace

bool ProjectContext::storeCurrentPositionDrawing()
{
    QByteArray bytes;
    if (!readDrawingToStore(*this, PositionDrawingPath, &bytes))
        return false;
    const QString id = QString::number(PositionID);
    if (FileID == -1) {
        const sql::Result r = sql::execParams(Connection,
            QStringLiteral("insert into positions_files (position_id, content) values ($1::integer,$2::bytea) "
                           "returning file_id"),
            {id, bytes});
        if (!r.tuplesOk())
            return reportFailure(r);
        if (r.rows() > 0)
            FileID = r.toInt(0, 0);
        return true;
    }
    const sql::Result r = sql::execParams(Connection, QLatin1String(kUpdateDrawing), {id, bytes});
    return r.commandOk() ? true : reportFailure(r);
}

bool ProjectContext::replacePositionDrawing(int positionId, const QString& filePath)
{
    QByteArray bytes;
    if (!readDrawingToStore(*this, filePath, &bytes))
        return false;
    const sql::Result r = sql::execParams(Connection, QLatin1String(kUpdateDrawing),
                                          {QString::number(positionId), bytes});
    return r.commandOk() ? true : reportFailure(r);
}

namespace {

// The stored drawing of a position; false when the query fails or nothing is stored.
bool storedDrawing(PGconn* conn, int positionId, QByteArray* bytes)
{
    const sql::Result r = sql::execParams(conn,
        QStringLiteral("select content from positions_files  where position_id=$1::integer"),
        {QString::number(positionId)}, true);
    if (!r.tuplesOk() || r.rows() == 0 || r.isNull(0, 0))
        return false;
    *bytes = r.bytes(0, 0);
    return true;
}

} // namespace

bool ProjectContext::fetchPositionDrawing(int positionId)
{
    QByteArray bytes;
    if (!storedDrawing(Connection, positionId, &bytes))
        return false;
    const QString path = positionDrawingPath(positionId);
    return keepReplacedDrawing(path, &bytes) && writeDrawingFile(path, bytes);
}

bool ProjectContext::fetchPositionDrawingCopy()
{
    QByteArray bytes;
    if (!storedDrawing(Connection, PositionID, &bytes))
        return false;
    const QString stamp = QString::number(QDateTime::currentSecsSinceEpoch(), 31);
    return writeDrawingFile(positionDrawingPath(PositionID) + QLatin1Char('.') + stamp, bytes);
}

bool ProjectContext::exportPositionDrawingFile(int positionId, QString& outPath)
{
    const sql::Result r = sql::execParams(Connection,
        QStringLiteral("select content,position from positions_files left join positions using(position_id)  "
                       "where position_id=$1::integer"),
        {QString::number(positionId)}, true);
    if (!r.tuplesOk() || r.rows() == 0 || r.isNull(0, 0))
        return false;
    static const QRegularExpression forbidden(QStringLiteral("[<>\\\\/\"':?*|,=]"));
    // Binary results: the name comes back as its UTF-8 bytes.
    const QString name = QString::fromUtf8(r.bytes(0, 1)).remove(forbidden);
    outPath = drawingFolder() + QStringLiteral("/ID%1_%2.dwg").arg(QString::number(positionId), name);
    return writeDrawingFile(outPath, r.bytes(0, 0));
}
