#include "core/ProjectContext.h"

#include "core/ConnectionHold.h"
#include "core/HostOutput.h"
#include "core/ImportLostConnection.h"
#include "core/LockHolders.h"
#include "core/PositionDrawingHold.h"
#include "core/PositionDocuments.h"
#include "core/ReadOnlyNotice.h"
#include "core/SchemaUpgrade.h"
#include "core/SchemaUpgradeKeptDrawings.h"
#include "core/Sql.h"
#include "core/WriterRowLock.h"
#include "core/ServerRefusal.h"
#include "core/StoredDrawingQuestions.h"
#include "core/StoredPositionDrawing.h"
#include "core/WorkingDrawingFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <future>
#include <optional>
#include <system_error>

namespace {

// Each statement that writes a drawing names its digest where the database
// takes it from the writer (%1 the column, %2 its value, the statement's last
// parameter): the host hashes the bytes once, the server only checks them.

// A store replaces the stored drawing only while it is the one this host last
// fetched or stored ($3, its digest); an empty $3 replaces it on purpose. The
// digest kept beside the stored drawing decides, so that the server reads
// neither drawing twice.
const char* const kUpdateUnchangedDrawing =
    "update positions_files set content = $2::bytea%1 where position_id=$1::integer "
    "and ($3::text = '' or content_digest = $3::text) returning file_id";
// The first store; a row another host inserted meanwhile is left alone (the
// unique position refuses the second of two simultaneous inserts).
const char* const kInsertFirstDrawing =
    "insert into positions_files (position_id, content%1) select $1::integer,$2::bytea%2 "
    "where not exists (select 1 from positions_files where position_id=$1::integer) returning file_id";

// A replace keeps the stored drawing it replaces: the server copies it, with
// who had stored it, and stamps who replaced it. Today's database keeps it
// when the replacing transaction says so; one made before that took the copy
// from the program (kKeepReplacedDrawing) before the drawing was replaced.
const char* const kKeepReplacedDrawing =
    "insert into positions_files_replaced (position_id) values ($1::integer) returning replaced_id";
const char* const kAskToKeepReplacedDrawing = "SET LOCAL velka.keep_replaced = 'on'";
const char* const kKeptReplacedDrawing =
    "select replaced_id from positions_files_replaced where position_id = $1::integer "
    "and xmin = pg_catalog.pg_current_xact_id()::xid order by replaced_id desc limit 1";
const char* const kReplaceDrawing =
    "update positions_files set content = $2::bytea%1 where position_id=$1::integer returning file_id";

// Today's database takes the drawing in pieces through a view
// (positions_files_store) that stores it as the statements above would, so
// that libpq never copies it whole: the COPY's one row, then the stored row's
// file_id while the stored drawing is the one sent ($2, its digest). A COPY
// counts its row whether the view's trigger stored it or not.
const char* const kCopyDrawing = "COPY public.positions_files_store (position_id, content, content_digest, "
                                 "stored_digest) FROM STDIN (FORMAT binary)";
const char* const kCopiedDrawing =
    "select file_id from positions_files where position_id = $1::integer and content_digest = $2::text";

// A drawing to write: held whole (`bytes`), or given a piece at a time
// (`pieces`, of `size` bytes), with its digest, whether the database takes the
// digest from the writer (a database its owner has not upgraded yet computes it
// itself, and refuses a writer's), and whether it takes the drawing in pieces
// (a database not upgraded yet, or a writer given the table's rights alone,
// takes it as one value). The digest of a drawing sent in pieces is taken on
// the way (see copyDrawing).
struct DrawingBytes
{
    QByteArray bytes;
    qint64 size = 0;
    ProjectContext::DrawingPieces pieces;
    QString digest;
    bool named = false;
    bool inPieces = false;
};

// How the database takes a drawing (see DrawingBytes).
DrawingBytes drawingStoreWay(PGconn* conn)
{
    const sql::Result r = sql::exec(
        conn, QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_attribute WHERE attrelid = "
                             "'public.positions_files'::pg_catalog.regclass AND attname = 'content_digest' "
                             "AND attgenerated = '' AND NOT attisdropped), coalesce(pg_catalog.has_table_privilege("
                             "pg_catalog.to_regclass('public.positions_files_store'), 'INSERT'), false)"));
    const bool answered = r.tuplesOk() && r.rows() == 1;
    DrawingBytes way;
    way.named = answered && r.text(0, 0) == QLatin1String("t");
    way.inPieces = answered && r.text(0, 1) == QLatin1String("t");
    return way;
}

// The drawing held whole as `bytes`, its digest taken at once where the
// database takes it as one value.
DrawingBytes drawingBytes(DrawingBytes way, const QByteArray& bytes)
{
    way.bytes = bytes;
    way.size = bytes.size();
    if (!way.inPieces)
        way.digest = drawingDigest(bytes);
    return way;
}

DrawingBytes drawingBytes(PGconn* conn, const QByteArray& bytes)
{
    return drawingBytes(drawingStoreWay(conn), bytes);
}

// The drawing as the one row of a binary COPY into positions_files_store, a
// part at a time: its bytes as given (shared, never copied), its digest taken
// on the way and sent after them, stored over the stored drawing whose digest
// `stored` names (empty: whatever is stored), or as the position's first when
// none is (and with no `stored`, only so). Pieces that fail, or come to other
// than the drawing's size, end the COPY as failed.
class DrawingRow
{
public:
    DrawingRow(int positionId, const DrawingBytes& drawing, const std::optional<QString>& stored)
        : m_positionId(positionId), m_size(drawing.size), m_stored(stored)
    {
        if (drawing.pieces) {
            m_pieces = drawing.pieces;
        } else {
            // Held whole: one piece.
            m_pieces = [bytes = drawing.bytes, given = false](QByteArray* piece) mutable {
                *piece = given ? QByteArray() : bytes;
                given = true;
                return true;
            };
        }
    }

    bool next(QByteArray* part)
    {
        switch (m_step) {
        case Step::Head:
            m_step = Step::Bytes;
            *part = head();
            return true;
        case Step::Bytes: {
            // Each piece is hashed on another thread while it is sent, and the next one read
            // meanwhile into the other block: the one hashed is left alone until its hash is done.
            QByteArray& block = m_blocks[m_pieceCount % 2];
            if (!m_pieces(&block))
                return false;
            if (m_hashing.valid())
                m_hashing.get();
            if (!block.isEmpty()) {
                ++m_pieceCount;
                m_sent += block.size();
                const auto hash = [this, data = block.constData(), size = block.size()] {
                    m_digest.add(data, std::size_t(size));
                };
                try {
                    m_hashing = std::async(std::launch::async, hash);
                } catch (const std::system_error&) {
                    hash();   // no thread to be had: hashed here
                }
                *part = block;
                return m_sent <= m_size;
            }
            if (m_sent != m_size)
                return false;
            m_step = Step::End;
            *part = tail();
            return true;
        }
        case Step::End:
            break;
        }
        part->clear();
        return true;
    }
    // Once every part was given.
    const QString& digest() const { return m_hex; }

private:
    template <class T>
    static void append(QByteArray* to, T value)
    {
        value = qToBigEndian(value);
        to->append(reinterpret_cast<const char*>(&value), int(sizeof value));
    }
    QByteArray head() const
    {
        QByteArray head("PGCOPY\n\377\r\n\0", 11);
        append(&head, qint32(0));   // flags
        append(&head, qint32(0));   // no header extension
        append(&head, qint16(4));   // the row's fields
        append(&head, qint32(sizeof(qint32)));
        append(&head, qint32(m_positionId));
        append(&head, qint32(m_size));
        return head;
    }
    QByteArray tail()
    {
        m_hex = m_digest.hex();
        QByteArray tail;
        const QByteArray digest = m_hex.toUtf8();
        append(&tail, qint32(digest.size()));
        tail += digest;
        if (m_stored) {
            const QByteArray named = m_stored->toUtf8();
            append(&tail, qint32(named.size()));
            tail += named;
        } else {
            append(&tail, qint32(-1));
        }
        append(&tail, qint16(-1));   // the end of the rows
        return tail;
    }

    enum class Step { Head, Bytes, End };
    int m_positionId;
    qint64 m_size;
    std::optional<QString> m_stored;
    ProjectContext::DrawingPieces m_pieces;
    Step m_step = Step::Head;
    qint64 m_sent = 0;
    DrawingDigester m_digest;
    QString m_hex;
    QByteArray m_blocks[2];
    int m_pieceCount = 0;
    // Last, so that a row left midway waits for its hash before the blocks go.
    std::future<void> m_hashing;
};

// The drawing stored through positions_files_store (see DrawingRow), its
// digest then known, answered as the statements above answer: the stored
// row's file_id, or no row when another drawing than `stored` is there.
sql::Result copyDrawing(PGconn* conn, int positionId, DrawingBytes* drawing, const std::optional<QString>& stored)
{
    // A refusal is said in its own words alone: where it came from (the view's
    // statement that stores the drawing, the COPY's row) means nothing to the user.
    const PGContextVisibility context = PQsetErrorContextVisibility(conn, PQSHOW_CONTEXT_NEVER);
    DrawingRow row(positionId, *drawing, stored);
    sql::Result copied = sql::copyIn(conn, QLatin1String(kCopyDrawing), [&](QByteArray* part) { return row.next(part); });
    PQsetErrorContextVisibility(conn, context);
    if (!copied.commandOk())
        return copied;
    drawing->digest = row.digest();
    return sql::execParams(conn, QLatin1String(kCopiedDrawing), {positionId, drawing->digest});
}

// `statement` with its digest named (or not), and its parameters.
sql::Result writeDrawing(PGconn* conn, const char* statement, QVector<QVariant> params, const DrawingBytes& drawing)
{
    QString text = QLatin1String(statement);
    if (drawing.named) {
        params.append(drawing.digest);
        const QString value = QStringLiteral("$%1::text").arg(params.size());
        text = text.contains(QLatin1String("%2")) ? text.arg(QStringLiteral(", content_digest"), QStringLiteral(",") + value)
                                                  : text.arg(QStringLiteral(", content_digest = ") + value);
    } else {
        text = text.contains(QLatin1String("%2")) ? text.arg(QString(), QString()) : text.arg(QString());
    }
    return sql::execParams(conn, text, params);
}

// A refused store said in words: that the drawing was not stored and why,
// the one who keeps its row named when the wait for it ran out.
bool reportFailure(PGconn* conn, int positionId, const sql::Result& r)
{
    QString why = serverRefusal(conn, r).words;
    if (r.sqlState() == QLatin1String("55P03")) {
        QVector<int> held;
        const QString who = rowHoldersText(conn, QStringLiteral("positions_files"), QStringLiteral("position_id"),
                                           {positionId}, &held);
        // The drawing's row itself held: its writer named; otherwise a table is, named by the refusal's words.
        if (!held.isEmpty())
            why = QStringLiteral("сохраненный чертеж позиции сейчас записывает %1, ожидание превысило "
                                 "допустимое; повторите запись позже").arg(who);
    }
    hostPrint(QStringLiteral("\nЧертеж позиции в БД не обновлен: %1.\n").arg(why));
    return false;
}

// A store's failure said; a lost connection in the module's words, with where
// the drawing is kept meanwhile.
bool reportStoreFailure(const ProjectContext& ctx, const sql::Result& r)
{
    if (PQstatus(ctx.Connection) != CONNECTION_BAD)
        return reportFailure(ctx.Connection, ctx.PositionID, r);
    hostPrint(QStringLiteral("\nСоединение с сервером базы данных потеряно: %1\nЧертеж позиции в БД не обновлен, он "
                             "сохранен в файле %2. Когда сервер будет доступен, загрузите проект снова "
                             "(VELKA_LOADPROJECT) и запишите чертеж в БД снова.\n")
                  .arg(lostConnectionReason(r.error()), QDir::toNativeSeparators(ctx.PositionDrawingPath)));
    return false;
}

// The drawing's bytes to store: its file's at `path`. Given once the
// connection works and while they fit one value of the server (a larger file
// is not even read); false after saying why.
bool drawingToStore(ProjectContext& ctx, const QString& path, QByteArray* bytes)
{
    if (!ctx.checkConnectionOr(QStringLiteral("\nНе установлено соединение с базой данных\n")))
        return false;
    if (!drawingFitsStore(QFileInfo(path).size(), ctx.StoredDrawingLimit, path) || !readDrawingFile(path, bytes))
        return false;
    return drawingFitsStore(bytes->size(), ctx.StoredDrawingLimit, path);
}

enum class StoreOutcome { Stored, Newer, Failed };

// What a statement answering the stored row's file_id did: Stored with the id,
// `none` when it answered no row, Failed when it failed (the failure in
// `failed`, to be said by the caller).
StoreOutcome storedRow(sql::Result r, StoreOutcome none, int* fileId, sql::Result* failed)
{
    if (!r.tuplesOk()) {
        *failed = std::move(r);
        return StoreOutcome::Failed;
    }
    if (r.rows() == 0)
        return none;
    *fileId = r.toInt(0, 0);
    return StoreOutcome::Stored;
}

// Replaces the stored drawing on purpose, the replaced one kept in
// positions_files_replaced (`keptId`, -1 in a database made before it was).
StoreOutcome replaceDrawingBytes(PGconn* conn, int positionId, DrawingBytes& bytes, int* fileId, int* keptId)
{
    const QString id = QString::number(positionId);
    *keptId = -1;
    // The copy is kept and the drawing replaced together, or neither.
    const bool serverKeeps = schemaupgrade::isPresent(conn, schemaupgrade::keptDrawingsStep());
    holdConnection(conn);
    const sql::Result begin = sql::exec(conn, QStringLiteral("BEGIN"));
    sql::Result kept;
    sql::Result r;
    bool written = false;
    if (begin.commandOk() && serverKeeps) {
        r = sql::exec(conn, QLatin1String(kAskToKeepReplacedDrawing));
        if (r.commandOk())
            r = bytes.inPieces ? copyDrawing(conn, positionId, &bytes, QString())
                               : writeDrawing(conn, kReplaceDrawing, {id, bytes.bytes}, bytes);
        written = r.tuplesOk() && r.rows() > 0;
        if (written)
            kept = sql::execParams(conn, QLatin1String(kKeptReplacedDrawing), {id});
    } else if (begin.commandOk()) {
        kept = sql::execParams(conn, QLatin1String(kKeepReplacedDrawing), {id});
        if (kept.tuplesOk() && kept.rows() > 0)
            r = writeDrawing(conn, kReplaceDrawing, {id, bytes.bytes}, bytes);
        written = kept.tuplesOk() && kept.rows() > 0 && r.tuplesOk() && r.rows() > 0;
    }
    const bool stored = written && sql::exec(conn, QStringLiteral("COMMIT")).commandOk();
    if (!stored)
        sql::exec(conn, QStringLiteral("ROLLBACK"));
    releaseConnection(conn);
    if (stored) {
        *fileId = r.toInt(0, 0);
        *keptId = kept.tuplesOk() && kept.rows() > 0 ? kept.toInt(0, 0, -1) : -1;
        return StoreOutcome::Stored;
    }
    // 42P01: no table to keep it in yet; the load said so.
    if (serverKeeps || kept.sqlState() != QLatin1String("42P01")) {
        reportFailure(conn, positionId, !begin.commandOk() ? begin : (serverKeeps || kept.tuplesOk()) ? r : kept);
        return StoreOutcome::Failed;
    }
    sql::Result failed;
    const StoreOutcome outcome = storedRow(writeDrawing(conn, kUpdateUnchangedDrawing, {id, bytes.bytes, QString()}, bytes),
                                           StoreOutcome::Failed, fileId, &failed);
    if (outcome == StoreOutcome::Failed)
        reportFailure(conn, positionId, failed);
    return outcome;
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
// says; Newer when another host's drawing is there instead, Failed with the
// failure in `failed`.
StoreOutcome storeDrawingBytes(PGconn* conn, int positionId, DrawingBytes& bytes, const QString& base,
                               int* fileId, sql::Result* failed)
{
    const QString id = QString::number(positionId);
    if (bytes.inPieces) {
        sql::Result r = copyDrawing(conn, positionId, &bytes, *fileId != -1 ? std::optional<QString>(base) : std::nullopt);
        if (r.sqlState() == QLatin1String("23505"))
            return StoreOutcome::Newer;
        return storedRow(std::move(r), StoreOutcome::Newer, fileId, failed);
    }
    if (*fileId != -1) {
        sql::Result r = writeDrawing(conn, kUpdateUnchangedDrawing, {id, bytes.bytes, base}, bytes);
        if (!r.tuplesOk() || r.rows() > 0)
            return storedRow(std::move(r), StoreOutcome::Failed, fileId, failed);
    }
    sql::Result r = writeDrawing(conn, kInsertFirstDrawing, {id, bytes.bytes}, bytes);
    if (r.sqlState() == QLatin1String("23505"))
        return StoreOutcome::Newer;
    return storedRow(std::move(r), StoreOutcome::Newer, fileId, failed);
}

// The store sent while the saved drawing's file is written: the statement in
// a transaction of its own, left open until the save says whether the file
// took the bytes, so that the database has the drawing only with its file.
// Begun only while the connection works and the drawing fits a server field;
// otherwise the store runs after the save as it would without one. The
// drawing goes to the server a piece at a time as the save hands it on; a
// database that takes it as one value gets it gathered whole.
class StoreWhileSaving
{
public:
    StoreWhileSaving(PGconn* conn, int positionId, int fileId, const QString& base, qint64 limit)
        : m_conn(conn), m_positionId(positionId), m_fileId(fileId), m_base(base), m_limit(limit)
    {
    }
    ~StoreWhileSaving() { end(false); }

    void begin(qint64 size, const ProjectContext::DrawingPieces& pieces)
    {
        if (!m_conn || PQstatus(m_conn) != CONNECTION_OK || size > m_limit)
            return;
        holdConnection(m_conn);
        m_began = true;
        if (!sql::exec(m_conn, QStringLiteral("BEGIN")).commandOk()) {
            end(false);
            return;
        }
        m_drawing = drawingStoreWay(m_conn);
        if (m_drawing.inPieces) {
            m_drawing.size = size;
            m_drawing.pieces = pieces;
        } else {
            QByteArray bytes;
            bytes.reserve(int(size));
            QByteArray piece;
            bool read;
            while ((read = pieces(&piece)) && !piece.isEmpty())
                bytes += piece;
            // Pieces that could not be read fail the save, which takes the store back.
            if (!read)
                return;
            m_drawing = drawingBytes(m_drawing, bytes);
        }
        m_outcome = storeDrawingBytes(m_conn, m_positionId, m_drawing, m_base, &m_fileId, &m_failed);
        // The pieces were taken while the save went on; what remains is its bytes' digest.
        m_drawing.pieces = nullptr;
    }
    bool began() const { return m_began; }
    StoreOutcome outcome() const { return m_outcome; }
    const sql::Result& failure() const { return m_failed; }
    DrawingBytes& drawing() { return m_drawing; }
    int fileId() const { return m_fileId; }
    // Commits what was stored (`keep`) or takes it back; false when the
    // commit failed, its failure then in failure().
    bool end(bool keep)
    {
        if (!m_began)
            return !keep;
        m_began = false;
        sql::Result commit;
        if (keep)
            commit = sql::exec(m_conn, QStringLiteral("COMMIT"));
        if (!keep || !commit.commandOk()) {
            // A failed commit leaves nothing to take back; the rollback only ends the session's transaction.
            sql::exec(m_conn, QStringLiteral("ROLLBACK"));
            if (keep)
                m_failed = std::move(commit);
        }
        releaseConnection(m_conn);
        return keep && commit.commandOk();
    }

private:
    PGconn* m_conn;
    int m_positionId;
    int m_fileId;
    QString m_base;
    qint64 m_limit;
    bool m_began = false;
    DrawingBytes m_drawing;
    StoreOutcome m_outcome = StoreOutcome::Failed;
    sql::Result m_failed;
};

} // namespace

QString readOnlyDrawingText(const QString& holder)
{
    return QStringLiteral("Чертеж позиции открыт только для чтения: его редактирует %1.\n"
                          "Вставленные элементы записываются в БД; в его чертеже они появятся при следующем "
                          "обновлении чертежа из БД (VELKA_SYNC_DB_DWG). Свои изменения чертежа сохраните под "
                          "другим именем (SAVEAS): в БД этот чертеж не записывается.\n")
        .arg(holder);
}

void ProjectContext::releaseDrawingHold(PGconn* holding)
{
    if (HeldPositionID == -1)
        return;
    QString unreleased;
    if (!releasePositionDrawingHold(holding, HeldPositionID, &unreleased))
        hostPrint(unreleasedHoldText(HeldPositionID, unreleased));
    HeldPositionID = -1;
    HeldSession = HoldingSession();
}

bool ProjectContext::confirmDrawingHold()
{
    // Mid-write the hold is left as it is: it is asked at the next command.
    if (HeldPositionID == -1 || !Connection || connectionHeld(Connection))
        return true;
    const sql::Result mine = sql::execParams(
        Connection,
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM position_drawing_holds WHERE position_id = $1 AND backend_pid = "
                       "pg_catalog.pg_backend_pid() AND backend_start IS NOT DISTINCT FROM "
                       "public.drawing_hold_session_start())"),
        {HeldPositionID});
    if (mine.tuplesOk() && mine.rows() == 1 && mine.text(0, 0) == QLatin1String("t"))
        return true;
    // The holds could not be read (their table kept by another session beyond
    // the bound): the drawing stays as it is, not taken for lost; the
    // command's door names who keeps the table.
    if (!mine.tuplesOk() && PQstatus(Connection) == CONNECTION_OK && mine.sqlState() == QLatin1String("55P03"))
        return true;
    DrawingHolder holder;
    const DrawingHold kept = keepPositionDrawingHold(Connection, HeldPositionID, &HeldSession, &holder);
    if (kept == DrawingHold::Held || kept == DrawingHold::Unavailable)
        return true;
    const int lost = HeldPositionID;
    HeldPositionID = -1;
    HeldSession = HoldingSession();
    if (lost != PositionID)
        return false;
    PositionDrawingReadOnly = true;
    showInHostWindow();
    const QString told = kept == DrawingHold::HeldElsewhere
        ? QStringLiteral("\nЧертеж позиции больше не удерживается этой программой: его забрал %1.\n%2")
              .arg(holder.describe(), readOnlyDrawingText(holder.describe()))
        // Nobody's session holds it now: who took it meanwhile, when known.
        : QStringLiteral("\nЧертеж позиции больше не удерживается этой программой: %1. Чертеж открыт теперь только "
                         "для чтения: в БД из него записываются только новые элементы. Свои изменения чертежа "
                         "сохраните под другим именем (SAVEAS); чтобы снова редактировать чертеж, сделайте позицию "
                         "текущей заново.\n")
              .arg(holder.role.isEmpty()
                       ? QStringLiteral("удержание было снято в БД (администратором или владельцем проекта, или "
                                        "пока соединение с БД прерывалось)")
                       : QStringLiteral("его забрал %1; сейчас чертеж позиции никто не редактирует")
                             .arg(holder.describe()));
    hostPrint(told);
    showReadOnlyNotice(told);
    return false;
}

bool ProjectContext::drawingMayWriteDatabase()
{
    // Asked first, so that a hold lost since the last command counts.
    checkConnection();
    if (!PositionDrawingReadOnly)
        return true;
    DrawingHolder holder;
    const RowsRead<DrawingHold> read = positionDrawingHolder(Connection, PositionID, &holder);
    const bool held = read && *read == DrawingHold::HeldElsewhere;
    const QString whoEdits =
        held ? QStringLiteral("; изменить чертеж позиции попросите того, кто его редактирует")
        : read ? QStringLiteral("; чертеж позиции сейчас никто не редактирует: сделайте позицию текущей заново, чтобы "
                                "редактировать его")
               : QStringLiteral("; кто редактирует чертеж позиции, не удалось узнать: %1").arg(read.why());
    hostPrint(QStringLiteral("\nЧертеж позиции открыт только для чтения%1: из него в БД записываются только новые "
                             "элементы, эта команда в БД ничего не записывает. Изменить или удалить элементы позиции "
                             "можно в списке элементов (VELKA_ELEMENT_LIST)%2.\n")
                  .arg(held ? QStringLiteral(" (его редактирует %1)").arg(holder.describe()) : QString(), whoEdits));
    return false;
}

namespace {

QString heldElsewhereText(const DrawingHolder& holder)
{
    return QStringLiteral("\nЧертеж позиции в БД не обновлен: его редактирует %1.\n").arg(holder.describe());
}

// Who holds the drawing could not be read: nothing is stored over a hold
// that may be another's.
QString holderUnreadText(const QString& why)
{
    return QStringLiteral("\nЧертеж позиции в БД не обновлен: не удалось узнать, редактирует ли его другой "
                          "пользователь: %1.\n")
        .arg(why);
}

// One who may only read holds nothing and is told so in the system's words
// before the drawing is sent, which the server would refuse in its own.
bool mayStoreDrawings(PGconn* conn)
{
    const sql::Result mayWrite = sql::exec(
        conn, QStringLiteral("SELECT pg_catalog.has_table_privilege('public.positions_files', 'UPDATE')"));
    if (mayWrite.tuplesOk() && mayWrite.rows() == 1 && mayWrite.text(0, 0) == QLatin1String("f")) {
        hostPrint(QStringLiteral("\nЧертеж позиции в БД не обновлен: %1.\n").arg(noWriteRightText(conn)));
        return false;
    }
    return true;
}

} // namespace

bool ProjectContext::holdDrawingForStore()
{
    const bool wasReadOnly = PositionDrawingReadOnly;
    if (!checkConnectionOr(QStringLiteral("\nНе установлено соединение с базой данных\n")))
        return false;
    // The hold was lost since the last command, which was just told.
    if (PositionDrawingReadOnly && !wasReadOnly) {
        hostPrint(QStringLiteral("Чертеж позиции в БД не обновлен: эта программа его больше не удерживает.\n"));
        return false;
    }
    DrawingHolder holder;
    // A drawing opened read-only is never stored, whoever holds it now: said
    // at once, without waiting for the hold (who keeps it is only read).
    if (PositionDrawingReadOnly) {
        const RowsRead<DrawingHold> read = positionDrawingHolder(Connection, PositionID, &holder);
        if (read && *read == DrawingHold::HeldElsewhere) {
            hostPrint(heldElsewhereText(holder));
            hostPrint(readOnlyDrawingText(holder.describe()));
        } else {
            hostPrint(QStringLiteral("\nЧертеж позиции в БД не обновлен: этот чертеж открыт только для чтения%1. "
                                     "Чтобы редактировать чертеж позиции, сделайте позицию текущей заново; свои "
                                     "изменения сохраните под другим именем (SAVEAS).\n")
                          .arg(read ? QString()
                                    : QStringLiteral(" (кто редактирует чертеж позиции, не удалось узнать: %1)")
                                          .arg(read.why())));
        }
        return false;
    }
    HoldingSession holding;
    QString refused;
    switch (takePositionDrawingHold(Connection, PositionID, &holder, &refused, &holding)) {
    case DrawingHold::HeldElsewhere:
        hostPrint(heldElsewhereText(holder));
        return false;
    case DrawingHold::Held:
        HeldPositionID = PositionID;
        HeldSession = holding;
        return true;
    case DrawingHold::Free:
        break;
    case DrawingHold::Unavailable:
        // A database that keeps holds refused this one: without it the
        // drawing is not this host's to store (one who may only read is
        // told so in words of his rights).
        if (positionDrawingHoldsKept(Connection)) {
            if (!mayStoreDrawings(Connection))
                return false;
            hostPrint(QStringLiteral("\nЧертеж позиции в БД не обновлен: удержать его для записи не удалось, %1.\n")
                          .arg(refused));
            return false;
        }
        break;
    }
    // A database without holds: stores are guarded by the stored drawing's digest alone.
    return mayStoreDrawings(Connection);
}

namespace {

// Whether this host may replace the position's stored drawing: the current
// position's as a store of it may; another's while no other host holds it, by
// one who may write.
bool mayReplaceDrawing(ProjectContext& ctx, int positionId)
{
    if (positionId == ctx.PositionID)
        return ctx.holdDrawingForStore();
    if (!ctx.checkConnectionOr(QStringLiteral("\nНе установлено соединение с базой данных\n")))
        return false;
    DrawingHolder holder;
    const RowsRead<DrawingHold> read = positionDrawingHolder(ctx.Connection, positionId, &holder);
    if (!read) {
        hostPrint(holderUnreadText(read.why()));
        return false;
    }
    if (*read == DrawingHold::HeldElsewhere) {
        hostPrint(heldElsewhereText(holder));
        return false;
    }
    return mayStoreDrawings(ctx.Connection);
}

// What a store came to, said, and the drawing stored when it was: a newer
// drawing another host stored is named and the user asked what to do.
bool storedOrAsked(ProjectContext& ctx, StoreOutcome outcome, const sql::Result& failed, DrawingBytes& drawing)
{
    const QByteArray& bytes = drawing.bytes;
    switch (outcome) {
    case StoreOutcome::Failed:
        return reportStoreFailure(ctx, failed);
    case StoreOutcome::Stored:
        break;
    case StoreOutcome::Newer: {
        // Asked with nothing held: the refused store left no lock or transaction.
        const DrawingStoreAuthor author = lastDrawingStore(ctx.Connection, ctx.PositionID);
        const QString copy = nextDrawingCopyPath(ctx.PositionDrawingPath);
        hostPrint(QStringLiteral("\nЧертеж позиции в БД не обновлен: после получения чертежа из БД его сохранил %1.\n")
                      .arg(author.describe()));
        QByteArray stored;
        bool found = false;
        const bool storedRead = readStoredPositionDrawing(ctx.Connection, ctx.PositionID, &stored, &found) && found;
        const MissingDrawingContents vanishing = storedRead ? drawingContentsMissingFrom(stored, bytes)
                                                            : MissingDrawingContents();
        switch (askNewerStoredDrawing(author, copy, vanishing)) {
        case NewerStoredDrawing::Cancel:
            hostPrint(QStringLiteral("Чертеж позиции в БД не изменен.\n"));
            return false;
        case NewerStoredDrawing::TakeStored: {
            QString kept;
            if (ctx.takeStoredPositionDrawing(&kept) && storedRead)
                tellWhatTheTakenDrawingLacks(drawingContentsMissingFrom(bytes, stored), kept);
            return false;
        }
        case NewerStoredDrawing::Replace: {
            int keptId = -1;
            if (replaceDrawingBytes(ctx.Connection, ctx.PositionID, drawing, &ctx.FileID, &keptId) != StoreOutcome::Stored)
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
    ctx.FileDigest = drawing.digest;
    recordDrawingDigest(ctx.PositionDrawingPath, ctx.FileDigest);
    return true;
}

} // namespace

bool ProjectContext::storeCurrentPositionDrawing()
{
    if (!holdDrawingForStore())
        return false;
    QByteArray bytes;
    if (!drawingToStore(*this, PositionDrawingPath, &bytes))
        return false;
    DrawingBytes drawing = drawingBytes(Connection, bytes);
    sql::Result failed;
    return storedOrAsked(*this, storeDrawingBytes(Connection, PositionID, drawing, FileDigest, &FileID, &failed),
                         failed, drawing);
}

ProjectContext::SavedDrawingStore ProjectContext::saveAndStoreCurrentPositionDrawing(const DrawingSave& save)
{
    if (!holdDrawingForStore())
        return SavedDrawingStore::NotStored;
    removeInterruptedSavePieces(PositionDrawingPath);
    StoreWhileSaving store(Connection, PositionID, FileID, FileDigest, StoredDrawingLimit);
    if (!save([&](qint64 size, const DrawingPieces& pieces) { store.begin(size, pieces); }))
        return SavedDrawingStore::NotSaved;
    // Not begun (no connection, too large a drawing): stored from the file just saved, or said why
    // not, as without a save.
    if (!store.began())
        return storeCurrentPositionDrawing() ? SavedDrawingStore::Stored : SavedDrawingStore::NotStored;
    const StoreOutcome outcome = store.outcome();
    const bool kept = store.end(outcome == StoreOutcome::Stored);
    if (outcome == StoreOutcome::Stored && !kept) {
        reportStoreFailure(*this, store.failure());
        return SavedDrawingStore::NotStored;
    }
    if (outcome == StoreOutcome::Stored)
        FileID = store.fileId();
    // A newer drawing stored meanwhile is compared with this one, which may replace it: the bytes
    // sent in pieces are read back from the file they were saved to.
    DrawingBytes& drawing = store.drawing();
    if (outcome == StoreOutcome::Newer && drawing.bytes.isEmpty()) {
        QByteArray bytes;
        if (!readDrawingFile(PositionDrawingPath, &bytes))
            return SavedDrawingStore::NotStored;
        drawing = drawingBytes(drawing, bytes);
    }
    return storedOrAsked(*this, outcome, store.failure(), drawing) ? SavedDrawingStore::Stored
                                                                  : SavedDrawingStore::NotStored;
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
    if (!mayReplaceDrawing(*this, positionId))
        return false;
    QByteArray bytes;
    if (!drawingToStore(*this, filePath, &bytes))
        return false;
    DrawingBytes drawing = drawingBytes(Connection, bytes);
    // Written over whatever drawing is stored, or stored as the position's
    // first when none is: a store from any other file id than -1 does that.
    int fileId = 0;
    sql::Result failed;
    switch (storeDrawingBytes(Connection, positionId, drawing, QString(), &fileId, &failed)) {
    case StoreOutcome::Failed:
        return reportFailure(Connection, positionId, failed);
    case StoreOutcome::Newer:
        // Only a first drawing another host stored meanwhile stops it.
        hostPrint(QStringLiteral("\nЧертеж позиции в БД не заменен: в это время его сохранил %1.\n")
                      .arg(lastDrawingStore(Connection, positionId).describe()));
        return false;
    case StoreOutcome::Stored:
        break;
    }
    if (positionId == PositionID) {
        FileID = fileId;
        FileDigest = drawing.digest;
    }
    return true;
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
