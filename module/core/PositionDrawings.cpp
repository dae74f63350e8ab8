#include "core/ProjectContext.h"

#include "core/HostOutput.h"
#include "core/PositionDocuments.h"
#include "core/Sql.h"
#include "core/StoredDrawingQuestions.h"
#include "core/StoredPositionDrawing.h"
#include "core/WorkingDrawingFiles.h"

#include <QFile>
#include <QRegularExpression>

namespace {

const char* const kUpdateDrawing = "update positions_files set content = $2::bytea  where position_id=$1::integer";
// A store replaces the stored drawing only while it is the one this host last
// fetched or stored ($3, its digest); an empty $3 replaces it on purpose.
const char* const kUpdateUnchangedDrawing =
    "update positions_files set content = $2::bytea where position_id=$1::integer "
    "and ($3::text = '' or encode(sha256(content), 'hex') = $3::text) returning file_id";
// The first store; a row another host inserted meanwhile is left alone (the
// unique position refuses the second of two simultaneous inserts).
const char* const kInsertFirstDrawing =
    "insert into positions_files (position_id, content) select $1::integer,$2::bytea "
    "where not exists (select 1 from positions_files where position_id=$1::integer) returning file_id";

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

enum class StoreOutcome { Stored, Newer, Failed };

// Inserts the position's first drawing or updates it while it is as `base`
// says (whatever it is when `replace`); Newer when another host's drawing is
// there instead.
StoreOutcome storeDrawingBytes(PGconn* conn, int positionId, const QByteArray& bytes, const QString& base,
                               int* fileId, bool replace = false)
{
    const QString id = QString::number(positionId);
    if (*fileId != -1 || replace) {
        const sql::Result r = sql::execParams(conn, QLatin1String(kUpdateUnchangedDrawing),
                                              {id, bytes, replace ? QString() : base});
        if (!r.tuplesOk()) {
            reportFailure(r);
            return StoreOutcome::Failed;
        }
        if (r.rows() > 0) {
            *fileId = r.toInt(0, 0);
            return StoreOutcome::Stored;
        }
    }
    const sql::Result r = sql::execParams(conn, QLatin1String(kInsertFirstDrawing), {id, bytes});
    if (r.sqlState() == QLatin1String("23505"))
        return StoreOutcome::Newer;
    if (!r.tuplesOk()) {
        reportFailure(r);
        return StoreOutcome::Failed;
    }
    if (r.rows() == 0)
        return StoreOutcome::Newer;
    *fileId = r.toInt(0, 0);
    return StoreOutcome::Stored;
}

} // namespace

bool ProjectContext::storeCurrentPositionDrawing()
{
    QByteArray bytes;
    if (!readDrawingToStore(*this, PositionDrawingPath, &bytes))
        return false;
    switch (storeDrawingBytes(Connection, PositionID, bytes, FileDigest, &FileID)) {
    case StoreOutcome::Failed:
        return false;
    case StoreOutcome::Stored:
        break;
    case StoreOutcome::Newer: {
        // Asked with nothing held: the refused store left no lock or transaction.
        const DrawingStoreAuthor author = lastDrawingStore(Connection, PositionID);
        const QString copy = nextDrawingCopyPath(PositionDrawingPath);
        hostPrint(QStringLiteral("\nЧертеж позиции в БД не обновлен: после получения чертежа из БД его сохранил %1.\n")
                      .arg(author.describe()));
        QByteArray stored;
        bool found = false;
        const QStringList vanishing = readStoredPositionDrawing(Connection, PositionID, &stored, &found) && found
                                          ? elementsMissingFrom(stored, bytes)
                                          : QStringList();
        switch (askNewerStoredDrawing(author, copy, vanishing)) {
        case NewerStoredDrawing::Cancel:
            hostPrint(QStringLiteral("Чертеж позиции в БД не изменен.\n"));
            return false;
        case NewerStoredDrawing::TakeStored:
            takeStoredPositionDrawing();
            return false;
        case NewerStoredDrawing::Replace:
            if (storeDrawingBytes(Connection, PositionID, bytes, QString(), &FileID, true) != StoreOutcome::Stored)
                return false;
            hostPrint(QStringLiteral("Чертеж позиции в БД заменен вашим чертежом.\n"));
            break;
        }
        break;
    }
    }
    FileDigest = drawingDigest(bytes);
    recordDrawingDigest(PositionDrawingPath, FileDigest);
    return true;
}

bool ProjectContext::takeStoredPositionDrawing()
{
    QByteArray bytes;
    int fileId = -1;
    bool found = false;
    if (!readStoredPositionDrawing(Connection, PositionID, &bytes, &found, &fileId) || !found) {
        hostPrint(QStringLiteral("\nЧертеж позиции не получен из БД.\n"));
        return false;
    }
    const bool wasOpen = closeDocument(PositionDrawingPath);
    QString kept;
    if (!replaceWorkingDrawing(PositionDrawingPath, bytes, &kept)) {
        if (wasOpen)
            openDrawingDocument(PositionDrawingPath, *this);
        return false;
    }
    FileID = fileId;
    FileDigest = drawingDigest(bytes);
    if (!openDrawingDocument(PositionDrawingPath, *this)) {
        hostPrint(QStringLiteral("\nНе удалось открыть чертеж позиции %1\n").arg(PositionDrawingPath));
        return false;
    }
    if (NcApDocument* doc = findOpenDocument(PositionDrawingPath))
        setDocumentCustomProperty(doc, QStringLiteral("position_id"), QString::number(PositionID), *this);
    hostPrint(kept.isEmpty() ? QStringLiteral("Открыт чертеж позиции из БД.\n")
                             : QStringLiteral("Открыт чертеж позиции из БД; ваш чертеж сохранен как %1\n").arg(kept));
    return true;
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

bool ProjectContext::fetchPositionDrawing(int positionId)
{
    QByteArray bytes;
    bool found = false;
    if (!readStoredPositionDrawing(Connection, positionId, &bytes, &found) || !found)
        return false;
    if (!replaceWorkingDrawing(positionDrawingPath(positionId), bytes))
        return false;
    if (positionId == PositionID)
        FileDigest = drawingDigest(bytes);
    return true;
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
