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
    if (m_open)
        sql::exec(m_conn, QStringLiteral("SAVEPOINT import_row"));
    sql::Result& result = *out;
    result = sql::exec(m_conn, statement);
    if (result.ok()) {
        if (m_open)
            sql::exec(m_conn, QStringLiteral("RELEASE SAVEPOINT import_row"));
        return true;
    }
    if (error)
        *error = result.error();
    if (m_open)
        sql::exec(m_conn, QStringLiteral("ROLLBACK TO SAVEPOINT import_row"));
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
