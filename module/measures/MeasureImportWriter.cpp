#include "measures/MeasureImportWriter.h"

#include "core/Sql.h"

MeasureImportWriter::MeasureImportWriter(PGconn* conn) : m_conn(conn)
{
    // Without a transaction of its own (the start failed) each row stands alone.
    m_open = sql::exec(m_conn, QStringLiteral("BEGIN")).commandOk();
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
