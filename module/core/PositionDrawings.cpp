#include "core/ProjectContext.h"

#include "core/HostOutput.h"
#include "core/PositionDrawingHold.h"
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
// fetched or stored ($3, its digest); an empty $3 replaces it on purpose. The
// digest kept beside the stored drawing decides, so that the server reads
// neither drawing twice.
const char* const kUpdateUnchangedDrawing =
    "update positions_files set content = $2::bytea where position_id=$1::integer "
    "and ($3::text = '' or content_digest = $3::text) returning file_id";
// The first store; a row another host inserted meanwhile is left alone (the
// unique position refuses the second of two simultaneous inserts).
const char* const kInsertFirstDrawing =
    "insert into positions_files (position_id, content) select $1::integer,$2::bytea "
    "where not exists (select 1 from positions_files where position_id=$1::integer) returning file_id";

// A replace keeps the stored drawing it replaces, with who had stored it
// ($3 role, $4 person, $5 time in seconds since 1970; empty when unknown),
// and answers the kept row's id as well.
const char* const kReplaceDrawing =
    "with kept as (insert into positions_files_replaced (position_id, content, stored_by, stored_from, stored_at) "
    "select position_id, content, nullif($3::text, ''), nullif($4::text, ''), to_timestamp(nullif($5::text, '')::bigint) "
    "from positions_files where position_id=$1::integer returning replaced_id) "
    "update positions_files set content = $2::bytea where position_id=$1::integer "
    "returning file_id, (select max(replaced_id) from kept)";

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

// Replaces the stored drawing on purpose, the replaced one kept in
// positions_files_replaced (`keptId`, -1 in a database made before it was).
StoreOutcome replaceDrawingBytes(PGconn* conn, int positionId, const QByteArray& bytes,
                                 const DrawingStoreAuthor& author, int* fileId, int* keptId)
{
    const QString id = QString::number(positionId);
    *keptId = -1;
    const sql::Result r = sql::execParams(
        conn, QLatin1String(kReplaceDrawing),
        {id, bytes, author.user, author.from,
         author.at.isValid() ? QString::number(author.at.toSecsSinceEpoch()) : QString()});
    if (r.tuplesOk() && r.rows() > 0) {
        *fileId = r.toInt(0, 0);
        *keptId = r.toInt(0, 1, -1);
        return StoreOutcome::Stored;
    }
    // 42P01: no table to keep it in yet; the load said so.
    if (!r.tuplesOk() && r.sqlState() != QLatin1String("42P01")) {
        reportFailure(r);
        return StoreOutcome::Failed;
    }
    const sql::Result plain = sql::execParams(conn, QLatin1String(kUpdateUnchangedDrawing), {id, bytes, QString()});
    if (!plain.tuplesOk()) {
        reportFailure(plain);
        return StoreOutcome::Failed;
    }
    if (plain.rows() == 0)
        return StoreOutcome::Failed;
    *fileId = plain.toInt(0, 0);
    return StoreOutcome::Stored;
}

// After the stored drawing was taken instead of the user's: what the user's
// drawing held and the stored one lacks, and where it is.
void tellWhatTheTakenDrawingLacks(const MissingDrawingContents& lacking, const QString& kept)
{
    if (!lacking.elements.isEmpty())
        hostPrint(QStringLiteral("В чертеже из БД нет элементов вашего чертежа: %1. Их строки в БД остаются; "
                                 "VELKA_SYNC_DB_DWG нарисует в чертеже те из них, что есть в БД.\n")
                      .arg(firstTenNames(lacking.elements)));
    if (!lacking.others.isEmpty())
        hostPrint(QStringLiteral("В чертеже из БД нет объектов вашего чертежа: %1. Они остались в %2\n")
                      .arg(firstTenNames(lacking.others), kept));
}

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

QString readOnlyDrawingText(const QString& holder)
{
    return QStringLiteral("Чертеж позиции открыт только для чтения: его редактирует %1.\n"
                          "Вставленные элементы записываются в БД; в его чертеже они появятся при следующем "
                          "обновлении чертежа из БД (VELKA_SYNC_DB_DWG). Свои изменения чертежа сохраните под "
                          "другим именем (SAVEAS): в БД этот чертеж не записывается.\n")
        .arg(holder);
}

bool ProjectContext::holdDrawingForStore()
{
    if (!checkConnectionOr(QStringLiteral("\nНе установлено соединение с базой данных\n")))
        return false;
    DrawingHolder holder;
    switch (takePositionDrawingHold(Connection, PositionID, &holder)) {
    case DrawingHold::HeldElsewhere:
        hostPrint(QStringLiteral("\nЧертеж позиции в БД не обновлен: его редактирует %1.\n").arg(holder.describe()));
        if (PositionDrawingReadOnly)
            hostPrint(readOnlyDrawingText(holder.describe()));
        return false;
    case DrawingHold::Held:
        if (!PositionDrawingReadOnly)
            return true;
        // Opened read-only while another held it, which it no longer does:
        // the drawing open here is still the copy it was.
        releasePositionDrawingHold(Connection, PositionID);
        hostPrint(QStringLiteral("\nЧертеж позиции в БД не обновлен: этот чертеж открыт только для чтения. Чертеж "
                                 "позиции больше никто не редактирует: сделайте позицию текущей заново, чтобы "
                                 "редактировать его; свои изменения сохраните под другим именем (SAVEAS).\n"));
        return false;
    case DrawingHold::Free:
    case DrawingHold::Unavailable:
        break;
    }
    // A database without holds: stores are guarded by the stored drawing's digest alone.
    return true;
}

bool ProjectContext::storeCurrentPositionDrawing()
{
    if (!holdDrawingForStore())
        return false;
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
        const bool storedRead = readStoredPositionDrawing(Connection, PositionID, &stored, &found) && found;
        const MissingDrawingContents vanishing = storedRead ? drawingContentsMissingFrom(stored, bytes)
                                                            : MissingDrawingContents();
        switch (askNewerStoredDrawing(author, copy, vanishing)) {
        case NewerStoredDrawing::Cancel:
            hostPrint(QStringLiteral("Чертеж позиции в БД не изменен.\n"));
            return false;
        case NewerStoredDrawing::TakeStored: {
            QString kept;
            if (takeStoredPositionDrawing(&kept) && storedRead)
                tellWhatTheTakenDrawingLacks(drawingContentsMissingFrom(bytes, stored), kept);
            return false;
        }
        case NewerStoredDrawing::Replace: {
            int keptId = -1;
            if (replaceDrawingBytes(Connection, PositionID, bytes, author, &FileID, &keptId) != StoreOutcome::Stored)
                return false;
            hostPrint(keptId == -1
                          ? QStringLiteral("Чертеж позиции в БД заменен вашим чертежом.\n")
                          : QStringLiteral("Чертеж позиции в БД заменен вашим чертежом. Замененный чертеж сохранен в "
                                           "БД (positions_files_replaced, replaced_id %1); его автору об этом будет "
                                           "сказано при следующей загрузке позиции.\n")
                                .arg(keptId));
            break;
        }
        }
        break;
    }
    }
    FileDigest = drawingDigest(bytes);
    recordDrawingDigest(PositionDrawingPath, FileDigest);
    return true;
}

bool ProjectContext::takeStoredPositionDrawing(QString* keptAs)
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
    if (keptAs)
        *keptAs = kept;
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
