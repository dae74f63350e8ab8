#include "measures/MeasureImportWriter.h"

#include "core/Sql.h"

#include <algorithm>

MeasureImportWriter::MeasureImportWriter(PGconn* conn) : m_conn(conn)
{
    // Without a transaction of its own (the start failed) each row stands alone.
    m_open = sql::exec(m_conn, QStringLiteral("BEGIN")).commandOk();
}

MeasureImportWriter::MeasureImportWriter(PGconn* conn, const QString& measTable, const QVector<int>& cycleIds)
    : MeasureImportWriter(conn)
{
    if (!m_open)
        return;
    // Always in ascending order, so that two imports never wait for each other.
    QVector<int> cycles = cycleIds;
    std::sort(cycles.begin(), cycles.end());
    cycles.erase(std::unique(cycles.begin(), cycles.end()), cycles.end());
    for (int cycle : cycles)
        sql::execParams(m_conn, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext($1), $2::integer)"),
                        {measTable, cycle});
}

MeasureImportWriter::~MeasureImportWriter()
{
    if (m_open)
        sql::exec(m_conn, QStringLiteral("ROLLBACK"));
}

bool MeasureImportWriter::writeRow(const QString& statement, QString* error)
{
    sql::Result result;
    return writeRows(statement, &result, error);
}

bool MeasureImportWriter::writeRows(const QString& statement, sql::Result* out, QString* error)
{
    sql::Result& result = *out;
    if (!m_open) {
        result = sql::exec(m_conn, statement);
        if (!result.ok() && error)
            *error = result.error();
        return result.ok();
    }
    // The savepoint, the row and the release travel in one round trip; the
    // row's own result is the second of the three.
    const QByteArray text =
        (QStringLiteral("SAVEPOINT import_row; ") + statement + QStringLiteral("; RELEASE SAVEPOINT import_row")).toUtf8();
    if (!PQsendQuery(m_conn, text.constData())) {
        if (error)
            *error = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        return false;
    }
    bool failed = false;
    QString failure;
    int index = 0;
    while (PGresult* part = PQgetResult(m_conn)) {
        sql::Result piece(part);
        if (!piece.ok()) {
            if (!failed)
                failure = piece.error();
            failed = true;
        } else if (index == 1) {
            result = std::move(piece);
        }
        ++index;
    }
    if (!failed)
        return true;
    if (error)
        *error = failure;
    sql::exec(m_conn, QStringLiteral("ROLLBACK TO SAVEPOINT import_row; RELEASE SAVEPOINT import_row"));
    return false;
}

void MeasureImportWriter::writeBatch(const QStringList& statements, std::vector<sql::Result>* results,
                                     QVector<bool>* ok, QStringList* errors)
{
    const int n = statements.size();
    results->clear();
    results->resize(size_t(n));
    *ok = QVector<bool>(n, false);
    *errors = QStringList();
    for (int i = 0; i < n; ++i)
        errors->append(QString());
    if (!m_open) {
        for (int i = 0; i < n; ++i)
            (*ok)[i] = writeRows(statements[i], &(*results)[size_t(i)], &(*errors)[i]);
        return;
    }
    int start = 0;
    while (start < n) {
        QString text;
        for (int i = start; i < n; ++i)
            text += QStringLiteral("SAVEPOINT import_row; ") + statements[i] + QStringLiteral("; RELEASE SAVEPOINT import_row; ");
        if (!PQsendQuery(m_conn, text.toUtf8().constData())) {
            const QString error = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
            for (int i = start; i < n; ++i)
                (*errors)[i] = error;
            return;
        }
        // Three results a row: savepoint, the row, release. The server skips
        // everything after a refused statement.
        int failedAt = -1;
        int index = 0;
        while (PGresult* part = PQgetResult(m_conn)) {
            sql::Result piece(part);
            const int row = start + index / 3;
            if (!piece.ok()) {
                if (failedAt == -1 && row < n) {
                    failedAt = row;
                    (*errors)[row] = piece.error();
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
        start = failedAt + 1;
    }
}

bool MeasureImportWriter::commit(QString* error)
{
    if (!m_open)
        return true;
    m_open = false;
    const sql::Result result = sql::exec(m_conn, QStringLiteral("COMMIT"));
    if (result.commandOk())
        return true;
    if (error)
        *error = result.error();
    return false;
}
