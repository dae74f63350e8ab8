#include "measures/MeasureImportWriter.h"

#include "core/ConnectionHold.h"
#include "core/LockHolders.h"
#include "core/ServerRefusal.h"
#include "core/LockWaitBound.h"
#include "core/Sql.h"
#include "core/SqlSend.h"
#include "core/WriterRowLock.h"

#include <algorithm>

namespace {

// Cycle ids as the import's lines say them: "3, 7".
QString idsText(const QVector<int>& ids)
{
    QStringList out;
    for (const int id : ids)
        out << QString::number(id);
    return out.join(QStringLiteral(", "));
}

// How long one step of the wait for another import lasts before the rows'
// holders are looked at again.
constexpr int kImportWaitStepMs = 1000;

} // namespace

MeasureImportWriter::MeasureImportWriter(PGconn* conn) : m_conn(conn)
{
    // Without a transaction of its own (the start failed) each row stands alone.
    m_open = sql::exec(m_conn, QStringLiteral("BEGIN")).commandOk();
    if (m_open)
        holdConnection(m_conn);
}

MeasureImportWriter::MeasureImportWriter(PGconn* conn, const QVector<int>& cycleIds,
                                         const std::function<void(const QString&)>& tellWaiting)
    : MeasureImportWriter(conn)
{
    m_tellWaiting = tellWaiting;
    if (!m_open)
        return;
    // Always in ascending order, so that two imports never wait for each other;
    // the server takes them in the order of the array.
    QVector<int> cycles = cycleIds;
    std::sort(cycles.begin(), cycles.end());
    cycles.erase(std::unique(cycles.begin(), cycles.end()), cycles.end());
    if (cycles.isEmpty())
        return;
    if (!takeTables({QStringLiteral("cycles")}))
        return;
    // The cycles are marked as imported into before their rows are taken, so
    // that an import waiting for them tells another import (waited for as
    // long as it lasts) from a session that keeps a cycle's row for another
    // reason (waited for within the command's bound, then named). Shared
    // marks never wait for each other.
    sql::execParams(m_conn,
                    QStringLiteral("SELECT pg_catalog.pg_advisory_xact_lock_shared($1, c) "
                                   "FROM pg_catalog.unnest($2::integer[]) c"),
                    {MeasureImportWriter::kImportMark, sql::integerArray(cycles)});
    // The cycles' rows, which only writers may lock: a user who may only
    // read stalls no import. Mostly nobody holds them: taken at once.
    const QString cyclesTable = QStringLiteral("cycles"), idColumn = QStringLiteral("cycle_id");
    QString told;
    for (;;) {
        WriterRowLock lock = lockRowsForWriting(m_conn, cyclesTable, idColumn, cycles, 0);
        if (lock.locked)
            return;
        // Refused for another reason than another writer's hold (no right to
        // change the cycles): waiting would not help.
        if (!lock.error.isEmpty()) {
            m_refusal = lock.error;
            return;
        }
        const QString held = idsText(lock.heldIds.isEmpty() ? cycles : lock.heldIds);
        const bool importing = heldByImports(cycles);
        // Whom the import waits for is told once, before it waits.
        if (tellWaiting && told != lock.holders)
            tellWaiting(importing ? QStringLiteral("\nИзмерения цикла (id=%1) сейчас записывает %2: импорт ждет, пока "
                                                   "тот закончит.")
                                        .arg(held, lock.holders)
                                  : QStringLiteral("\nЦикл (id=%1) сейчас держит %2: импорт ждет, пока его освободят, не "
                                                   "дольше допустимого ожидания.")
                                        .arg(held, lock.holders));
        told = lock.holders;
        if (importing) {
            // Another user's import: waited for as long as it lasts (the wait
            // was told), in steps that look again whose the rows are.
            const ToldLockWait waiting;
            lock = lockRowsForWriting(m_conn, cyclesTable, idColumn, cycles, kImportWaitStepMs);
        } else {
            // Someone keeps a cycle's row without importing: waited for within
            // the command's bound, then named.
            lock = lockRowsForWriting(m_conn, cyclesTable, idColumn, cycles, kConnectionLockBound);
        }
        if (lock.locked)
            return;
        // A wait that ended otherwise (the server broke a deadlock, the
        // connection was lost) leaves nothing to write in.
        if (!lock.error.isEmpty()) {
            m_refusal = QStringLiteral("ожидание измерений цикла (id=%1) прервано сервером (%2); импорт ничего не "
                                       "записал, повторите его позже")
                            .arg(held, lock.error);
            return;
        }
        if (importing || heldByImports(cycles))
            continue;
        m_refusal = QStringLiteral("цикл (id=%1) держит %2 дольше допустимого ожидания; импорт ничего не записал, "
                                   "повторите его позже")
                        .arg(idsText(lock.heldIds.isEmpty() ? cycles : lock.heldIds), lock.holders);
        return;
    }
}

bool MeasureImportWriter::heldByImports(const QVector<int>& cycles)
{
    const QVector<RowHolder> holders = rowHolders(m_conn, QStringLiteral("cycles"), QStringLiteral("cycle_id"), cycles);
    if (holders.isEmpty())
        return false;
    QVector<int> pids, ids;
    for (const RowHolder& h : holders) {
        pids << h.pid;
        ids << h.id;
    }
    // Every holder marks each cycle it holds as imported into.
    const sql::Result marked = sql::execParams(
        m_conn,
        QStringLiteral("SELECT pg_catalog.count(*) FROM unnest($1::integer[], $2::integer[]) AS h(pid, id) "
                       "WHERE NOT EXISTS (SELECT 1 FROM pg_catalog.pg_locks l WHERE l.locktype = 'advisory' "
                       "AND l.granted AND l.pid = h.pid AND l.classid = $3::integer::oid AND l.objid = h.id::oid "
                       "AND l.objsubid = 2 AND l.database = (SELECT d.oid FROM pg_catalog.pg_database d "
                       "WHERE d.datname = pg_catalog.current_database()))"),
        {sql::integerArray(pids), sql::integerArray(ids), MeasureImportWriter::kImportMark});
    return marked.tuplesOk() && marked.rows() == 1 && marked.text(0, 0) == QLatin1String("0");
}

bool MeasureImportWriter::takeTables(const QStringList& tables)
{
    if (!m_open || !m_refusal.isEmpty())
        return m_refusal.isEmpty();
    for (const QString& table : tables) {
        if (!m_tables.contains(table))
            m_tables << table;
        // Whom the import waits for is said before the wait.
        WriterRowLock lock = lockTableForWriting(m_conn, table, m_tellWaiting ? 0 : kConnectionLockBound);
        if (!lock.locked && lock.error.isEmpty() && m_tellWaiting) {
            m_tellWaiting(QStringLiteral("\nТаблицу %1 сейчас занимает %2: импорт ждет, пока ее освободят.")
                              .arg(table, lock.holders));
            lock = lockTableForWriting(m_conn, table, kConnectionLockBound);
        }
        if (lock.locked)
            continue;
        m_refusal = lock.error.isEmpty()
                        ? QStringLiteral("таблицу %1 сейчас занимает %2; импорт ничего не записал, повторите его позже")
                              .arg(table, lock.holders)
                        : lock.error;
        return false;
    }
    return true;
}

MeasureImportWriter::~MeasureImportWriter()
{
    settle();
    if (m_open) {
        sql::exec(m_conn, QStringLiteral("ROLLBACK"));
        releaseConnection(m_conn);
    }
    for (const QByteArray& name : qAsConst(m_prepared))
        sql::exec(m_conn, QStringLiteral("DEALLOCATE ") + sql::identifier(m_conn, QString::fromUtf8(name)));
}

QString MeasureImportWriter::reasonOf(const sql::Result& refused)
{
    // Skipped for a statement refused before it in the same pipeline: not a reason of its own.
    if (refused.get() && refused.status() == PGRES_PIPELINE_ABORTED)
        return QStringLiteral("не выполнено после отказа в предыдущей строке");
    const ServerRefusal refusal = serverRefusal(m_conn, refused);
    QString words = refusal.words;
    // A row kept by another user beyond the command's bound: every row after
    // it would wait as well, so the import stops there, naming who keeps them
    // (asked once the connection can ask, after the row is undone).
    const bool heldTooLong = refused.sqlState() == QLatin1String("55P03");
    if (heldTooLong) {
        const QString named = heldRowsText();
        m_nameHolders = named.isEmpty();
        if (!named.isEmpty())
            words = named;
    }
    if ((refusal.serverFailed || heldTooLong) && m_stopped.isEmpty())
        m_stopped = words;
    return words;
}

QString MeasureImportWriter::heldRowsText()
{
    QStringList tables = m_tables;
    if (!tables.contains(QStringLiteral("cycles")))
        tables << QStringLiteral("cycles");
    return heldBeyondBoundText(m_conn, tables);
}

void MeasureImportWriter::nameHoldersNow(QString* error)
{
    if (!m_nameHolders)
        return;
    const QString named = heldRowsText();
    if (named.isEmpty())
        return;
    m_nameHolders = false;
    if (error && *error == m_stopped)
        *error = named;
    m_stopped = named;
}

bool MeasureImportWriter::writeRow(const QString& statement, QString* error)
{
    sql::Result result;
    return writeRows(statement, &result, error);
}

bool MeasureImportWriter::writeRows(const QString& statement, sql::Result* out, QString* error)
{
    settle();
    sql::Result& result = *out;
    if (!m_open) {
        result = sql::exec(m_conn, statement);
        if (!result.ok()) {
            const QString reason = reasonOf(result);
            if (error)
                *error = reason;
        }
        return result.ok();
    }
    // The savepoint, the row and the release travel in one round trip; the
    // row's own result is the second of the three.
    const QByteArray text =
        (QStringLiteral("SAVEPOINT import_row; ") + statement + QStringLiteral("; RELEASE SAVEPOINT import_row")).toUtf8();
    if (!sql::send(m_conn, QString::fromUtf8(text))) {
        const QString reason = reasonOf(sql::Result());
        if (error)
            *error = reason;
        return false;
    }
    sql::Result failure;
    bool failed = false;
    int index = 0;
    for (sql::Result piece = sql::nextResult(m_conn); piece.get(); piece = sql::nextResult(m_conn)) {
        if (!piece.ok()) {
            if (!failed)
                failure = std::move(piece);
            failed = true;
        } else if (index == 1) {
            result = std::move(piece);
        }
        ++index;
    }
    if (!failed)
        return true;
    sql::exec(m_conn, QStringLiteral("ROLLBACK TO SAVEPOINT import_row; RELEASE SAVEPOINT import_row"));
    const QString reason = reasonOf(failure);
    if (error)
        *error = reason;
    return false;
}

void MeasureImportWriter::writeBatch(const QStringList& statements, std::vector<sql::Result>* results,
                                     QVector<bool>* ok, QStringList* errors)
{
    settle();
    const int n = statements.size();
    results->clear();
    results->resize(size_t(n));
    *ok = QVector<bool>(n, false);
    *errors = QStringList();
    for (int i = 0; i < n; ++i)
        errors->append(QString());
    if (!m_open) {
        for (int i = 0; i < n && m_stopped.isEmpty(); ++i)
            (*ok)[i] = writeRows(statements[i], &(*results)[size_t(i)], &(*errors)[i]);
        return;
    }
    int start = 0;
    while (start < n && m_stopped.isEmpty()) {
        QString text;
        for (int i = start; i < n; ++i)
            text += QStringLiteral("SAVEPOINT import_row; ") + statements[i] + QStringLiteral("; RELEASE SAVEPOINT import_row; ");
        if (!sql::send(m_conn, text)) {
            reasonOf(sql::Result());
            return;
        }
        // Three results a row: savepoint, the row, release. The server skips
        // everything after a refused statement.
        int failedAt = -1;
        sql::Result failure;
        int index = 0;
        for (sql::Result piece = sql::nextResult(m_conn); piece.get(); piece = sql::nextResult(m_conn)) {
            const int row = start + index / 3;
            if (!piece.ok()) {
                if (failedAt == -1 && row < n) {
                    failedAt = row;
                    failure = std::move(piece);
                }
            } else if (failedAt == -1 && index % 3 == 1 && row < n) {
                (*results)[size_t(row)] = std::move(piece);
            }
            ++index;
        }
        const int done = failedAt == -1 ? n : failedAt;
        for (int i = start; i < done; ++i)
            (*ok)[i] = true;
        if (failedAt == -1)
            return;
        sql::exec(m_conn, QStringLiteral("ROLLBACK TO SAVEPOINT import_row; RELEASE SAVEPOINT import_row"));
        (*errors)[failedAt] = reasonOf(failure);
        start = failedAt + 1;
    }
}

bool MeasureImportWriter::commit(QString* error)
{
    // The commit releases the last savepoint with the rest.
    m_copyReleasing = false;
    settle();
    if (!m_open)
        return true;
    m_open = false;
    releaseConnection(m_conn);
    const sql::Result result = sql::exec(m_conn, QStringLiteral("COMMIT"));
    if (result.commandOk())
        return true;
    const QString reason = reasonOf(result);
    if (error)
        *error = reason;
    return false;
}

bool MeasureImportWriter::prepare(const QByteArray& name, const QString& statement, QString* error)
{
    settle();
    // A statement the server refuses must not end the transaction.
    if (m_open)
        sql::exec(m_conn, QStringLiteral("SAVEPOINT import_row"));
    const sql::Result result = sql::prepare(m_conn, name, statement);
    const bool ok = result.commandOk();
    if (m_open)
        sql::exec(m_conn, ok ? QStringLiteral("RELEASE SAVEPOINT import_row")
                             : QStringLiteral("ROLLBACK TO SAVEPOINT import_row; RELEASE SAVEPOINT import_row"));
    if (ok) {
        m_prepared << name;
    } else {
        const QString reason = reasonOf(result);
        if (error)
            *error = reason;
    }
    return ok;
}

// The batch, its savepoint and the release go out together, followed by a
// synchronisation point that ends the batch's results. The server's answer to
// a batch is small (the new rows' ids at most), so it never fills the
// connection while the next batch is being sent.
void MeasureImportWriter::send(const QByteArray& name, const QVector<QByteArray>& params)
{
    if (!m_pipeline) {
        settle();
        m_pipeline = sql::enterPipeline(m_conn);
    }
    // The values are the texts of arrays.
    QVector<QVariant> values;
    values.reserve(params.size());
    for (const QByteArray& p : params)
        values << QString::fromUtf8(p);
    if (m_open)
        sql::sendParams(m_conn, QStringLiteral("SAVEPOINT import_row"), {});
    sql::sendPrepared(m_conn, name, values);
    if (m_open)
        sql::sendParams(m_conn, QStringLiteral("RELEASE SAVEPOINT import_row"), {});
    sql::pipelineSync(m_conn);
    ++m_sent;
}

bool MeasureImportWriter::receiveBatch(sql::Result* out, QString* error)
{
    // Each statement's results end with a null; the synchronisation point ends the batch.
    const int rowsStatement = m_open ? 1 : 0;
    int statement = 0;
    int nulls = 0;
    bool failed = !m_pipeline;
    QString failure = failed ? reasonOf(sql::Result()) : QString();
    while (m_pipeline) {
        sql::Result piece = sql::nextResult(m_conn);
        if (!piece.get()) {
            // Two nulls in a row: nothing more will come.
            if (++nulls > 1 || PQstatus(m_conn) == CONNECTION_BAD) {
                if (!failed)
                    failure = reasonOf(sql::Result());
                failed = true;
                break;
            }
            ++statement;
            continue;
        }
        nulls = 0;
        if (piece.status() == PGRES_PIPELINE_SYNC)
            break;
        if (!piece.ok()) {
            if (!failed)
                failure = reasonOf(piece);
            failed = true;
        } else if (statement == rowsStatement) {
            *out = std::move(piece);
        }
    }
    if (failed && error)
        *error = failure;
    return !failed;
}

bool MeasureImportWriter::receive(sql::Result* result, QString* error, int* notRun)
{
    *notRun = 0;
    if (m_copying) {
        *result = sql::Result();
        return receiveCopy(error);
    }
    if (m_sent == 0)
        return false;
    --m_sent;
    if (receiveBatch(result, error)) {
        // With nothing sent the connection is the caller's again, one statement at a time.
        if (m_sent == 0)
            leavePipeline();
        return true;
    }
    if (m_open) {
        // The transaction refuses everything up to the rollback.
        while (m_sent > 0) {
            sql::Result skipped;
            receiveBatch(&skipped, nullptr);
            --m_sent;
            ++*notRun;
        }
        leavePipeline();
        sql::exec(m_conn, QStringLiteral("ROLLBACK TO SAVEPOINT import_row; RELEASE SAVEPOINT import_row"));
    }
    nameHoldersNow(error);
    return false;
}

void MeasureImportWriter::leavePipeline()
{
    while (m_sent > 0) {
        sql::Result skipped;
        receiveBatch(&skipped, nullptr);
        --m_sent;
    }
    if (!m_pipeline)
        return;
    if (!sql::exitPipeline(m_conn)) {
        while (sql::nextResult(m_conn).get()) {
        }
        sql::exitPipeline(m_conn);
    }
    m_pipeline = false;
}

void MeasureImportWriter::sendCopy(const QByteArray& statement, const QByteArray& rows)
{
    settle();
    m_copying = true;
    m_copyFailure.clear();
    // The savepoint (the last COPY's released first) and the COPY in one round trip.
    QByteArray text;
    if (m_open)
        text = m_copyReleasing ? "RELEASE SAVEPOINT import_row; SAVEPOINT import_row; " : "SAVEPOINT import_row; ";
    m_copyReleasing = false;
    text += statement;
    if (!sql::send(m_conn, QString::fromUtf8(text))) {
        m_copyFailure = reasonOf(sql::Result());
        return;
    }
    bool copying = false;
    for (sql::Result piece = sql::nextResult(m_conn); piece.get(); piece = sql::nextResult(m_conn)) {
        if (piece.status() == PGRES_COPY_IN) {
            copying = true;
            break;
        }
        if (!piece.ok() && m_copyFailure.isEmpty())
            m_copyFailure = reasonOf(piece);
    }
    if (!copying) {
        if (m_copyFailure.isEmpty())
            m_copyFailure = reasonOf(sql::Result());
        return;
    }
    if (!sql::sendCopyRows(m_conn, rows) || !sql::endCopy(m_conn))
        m_copyFailure = reasonOf(sql::Result());
}

bool MeasureImportWriter::receiveCopy(QString* error)
{
    m_copying = false;
    QString failure = m_copyFailure;
    for (sql::Result piece = sql::nextResult(m_conn); piece.get(); piece = sql::nextResult(m_conn)) {
        // The rows could not all be sent: the COPY is ended as failed.
        if (piece.status() == PGRES_COPY_IN) {
            if (!sql::endCopy(m_conn, "the import could not send its rows"))
                break;
            continue;
        }
        if (!piece.ok() && failure.isEmpty())
            failure = reasonOf(piece);
    }
    if (failure.isEmpty() && PQstatus(m_conn) != CONNECTION_OK)
        failure = reasonOf(sql::Result());
    if (failure.isEmpty()) {
        m_copyReleasing = m_open;
        return true;
    }
    if (error)
        *error = failure;
    if (m_open)
        sql::exec(m_conn, QStringLiteral("ROLLBACK TO SAVEPOINT import_row; RELEASE SAVEPOINT import_row"));
    nameHoldersNow(error);
    return false;
}

void MeasureImportWriter::settle()
{
    leavePipeline();
    if (m_copying)
        receiveCopy(nullptr);
    if (m_copyReleasing) {
        m_copyReleasing = false;
        sql::exec(m_conn, QStringLiteral("RELEASE SAVEPOINT import_row"));
    }
}
