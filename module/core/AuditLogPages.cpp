#include "core/AuditLogPages.h"

namespace auditlog {

namespace {

// The rows of the period whose table and operation match.
const char* const kRowsOf = "FROM audit_log WHERE changed_at >= $1::timestamptz AND changed_at < $2::timestamptz "
                            "AND table_name ~ $3 AND operation ~ $4";

// Whole units of what the editor shows: seconds where it shows them, else minutes.
QDateTime shownStart(const QDateTime& at, bool seconds)
{
    const QTime t = at.time();
    return QDateTime(at.date(), QTime(t.hour(), t.minute(), seconds ? t.second() : 0), at.timeSpec());
}

// An instant as the server reads it, whatever the session's time zone.
QString utcText(const QDateTime& at)
{
    return at.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("+00");
}

// Why the log could not be read, in the system's words; a refusal not known
// here carries the server's message as details.
QString readRefusalText(PGconn* conn, const sql::Result& refused)
{
    const QString state = refused.sqlState();
    if (state == QLatin1String("42501"))
        return QStringLiteral("нет прав на чтение журнала аудита (база данных %1): право на чтение дает администратор "
                              "сервера или владелец проекта")
            .arg(QString::fromUtf8(PQdb(conn)));
    // No state: the connection, said in the module's words.
    if (state.isEmpty())
        return refused.error().trimmed();
    return QStringLiteral("сервер отказал.\nПодробности (сообщение сервера): ") + refused.error().trimmed();
}

} // namespace

Period shownPeriod(const QDateTime& begin, const QDateTime& end, const QString& displayFormat)
{
    const bool seconds = displayFormat.contains(QLatin1Char('s'));
    return {shownStart(begin, seconds), shownStart(end, seconds).addSecs(seconds ? 1 : 60)};
}

Pages::Pages(PGconn* conn, const Period& period, const QString& tablePattern, const QString& operationPattern)
    : m_conn(conn), m_period(period), m_tablePattern(tablePattern), m_operationPattern(operationPattern)
{
}

QVector<QVariant> Pages::parameters() const
{
    return {utcText(m_period.from), utcText(m_period.until), m_tablePattern, m_operationPattern};
}

long long Pages::count()
{
    const sql::Result r =
        sql::execParams(m_conn, QStringLiteral("SELECT count(*) ") + QLatin1String(kRowsOf), parameters());
    if (!r.tuplesOk() || r.rows() != 1) {
        m_error = readRefusalText(m_conn, r);
        return -1;
    }
    return r.text(0, 0).toLongLong();
}

sql::Result Pages::next(int limit)
{
    if (m_atEnd)
        return sql::Result();
    QVector<QVariant> params = parameters();
    // The next page starts after the last row read, found through the index
    // on (changed_at, audit_id): a page costs its own rows, however far into
    // the period it lies, and many rows logged by one statement (one time)
    // are paged by their keys.
    QString statement = QStringLiteral("SELECT table_name, operation, changed_by, "
                                       "floor(extract(epoch FROM changed_at))::bigint, old_data::text, "
                                       "new_data::text, audit_id ")
        + QLatin1String(kRowsOf);
    if (m_lastId >= 0) {
        params << m_lastId;
        statement += QStringLiteral(" AND (changed_at, audit_id) > ((SELECT l.changed_at FROM audit_log l "
                                    "WHERE l.audit_id = $5::bigint), $5::bigint)");
    }
    params << limit;
    statement += QStringLiteral(" ORDER BY changed_at, audit_id LIMIT $%1::integer").arg(params.size());
    sql::Result r = sql::execParams(m_conn, statement, params);
    if (!r.tuplesOk()) {
        m_error = readRefusalText(m_conn, r);
        m_atEnd = true;
        return r;
    }
    if (r.rows() > 0)
        m_lastId = r.text(r.rows() - 1, 6).toLongLong();
    m_atEnd = r.rows() < limit;
    return r;
}

} // namespace auditlog
