#include "core/ServerAdmin.h"

#include "core/Sql.h"

namespace {

PGconn* connectTo(const ServerAdmin::Credentials& c, const QString& database)
{
    return sql::connect(c.host, c.port, database, c.user, c.password);
}

QString connectionError(PGconn* conn)
{
    return QString::fromUtf8(PQerrorMessage(conn));
}

// The first value of a query, or "-" when it fails or returns no row.
// The tables, views or sequences of schema public that meet a condition on
// pg_class c, as quoted names joined by commas; empty when there is none.
QString namesOf(PGconn* conn, const QString& condition)
{
    const sql::Result r = sql::exec(conn, QStringLiteral(
        "SELECT string_agg(format('public.%I', c.relname), ', ' ORDER BY c.relname) FROM pg_class c "
        "WHERE c.relnamespace = 'public'::regnamespace AND (") + condition + QStringLiteral(")"));
    return r.tuplesOk() && r.rows() > 0 ? r.text(0, 0) : QString();
}

QString firstValue(PGconn* conn, const QString& query)
{
    const sql::Result r = sql::exec(conn, query);
    return r.tuplesOk() && r.rows() > 0 ? r.text(0, 0) : QStringLiteral("-");
}

} // namespace

ServerAdmin::~ServerAdmin()
{
    disconnect();
}

void ServerAdmin::disconnect()
{
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
}

bool ServerAdmin::connect(const Credentials& credentials, QString* error)
{
    disconnect();
    m_credentials = credentials;
    // Without a server libpq would take the local socket and whatever listens there.
    if (credentials.host.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("Не указан адрес сервера");
        return false;
    }
    PGconn* conn = connectTo(credentials, QStringLiteral("postgres"));
    if (PQstatus(conn) != CONNECTION_OK) {
        if (error)
            *error = connectionError(conn);
        PQfinish(conn);
        return false;
    }
    m_conn = conn;
    return true;
}

PGconn* ServerAdmin::openDatabase(const QString& database) const
{
    return connectTo(m_credentials, database);
}

PGconn* ServerAdmin::openDatabaseOrSay(const QString& database, QString* error) const
{
    PGconn* conn = openDatabase(database);
    if (PQstatus(conn) == CONNECTION_OK)
        return conn;
    if (error)
        *error = QStringLiteral("Не удалось подключиться к БД ") + database + QStringLiteral(": ")
                 + connectionError(conn);
    PQfinish(conn);
    return nullptr;
}

QStringList ServerAdmin::roles() const
{
    QStringList names;
    const sql::Result r = sql::exec(m_conn, QStringLiteral("SELECT usename FROM pg_user ORDER BY usename;"));
    if (r.tuplesOk())
        for (int i = 0; i < r.rows(); ++i)
            names << r.text(i, 0);
    return names;
}

QString ServerAdmin::auditQuery()
{
    return QStringLiteral("SELECT CASE WHEN enabled THEN 'on' ELSE 'off' END FROM audit_settings;");
}

QVector<ServerAdmin::Database> ServerAdmin::databases() const
{
    QVector<Database> list;
    const sql::Result r = sql::exec(m_conn, QStringLiteral(
        "SELECT d.datname, r.rolname AS owner FROM pg_database d JOIN pg_roles r ON d.datdba = r.oid WHERE "
        "d.datistemplate = false ORDER BY d.datname;"));
    if (!r.tuplesOk())
        return list;
    for (int i = 0; i < r.rows(); ++i) {
        Database db;
        db.name = r.text(i, 0);
        db.owner = r.text(i, 1);
        PGconn* conn = openDatabase(db.name);
        if (PQstatus(conn) == CONNECTION_OK) {
            db.tables = firstValue(conn, QStringLiteral(
                "SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public';"));
            db.rows = firstValue(conn, QStringLiteral(
                "SELECT coalesce(sum(cnt),0)::bigint FROM (  SELECT (xpath('/row/cnt/text()',    "
                "query_to_xml('SELECT count(*) AS cnt FROM '     || quote_ident(schemaname) || '.' || "
                "quote_ident(relname),     false, true, '')))[1]::text::bigint AS cnt  FROM pg_stat_user_tables  "
                "WHERE relname NOT IN (    'spatial_ref_sys','geometry_columns',    "
                "'geography_columns','raster_columns','raster_overviews')) t;"));
            db.audit = firstValue(conn, auditQuery());
        }
        PQfinish(conn);
        list << db;
    }
    return list;
}

bool ServerAdmin::exec(const QString& statement, QString* error) const
{
    if (!m_conn)
        return false;
    const sql::Result r = sql::exec(m_conn, statement);
    if (r.commandOk())
        return true;
    if (error)
        *error = connectionError(m_conn);
    return false;
}

bool ServerAdmin::createRole(const QString& name, const QString& password, QString* error) const
{
    if (!m_conn)
        return false;
    // The password travels hashed: a failing statement lands in the server's
    // log whole, and the clear text must not be there.
    const QString hashed = sql::scramPassword(m_conn, name, password);
    if (hashed.isEmpty()) {
        if (error)
            *error = connectionError(m_conn);
        return false;
    }
    return exec(QStringLiteral("CREATE ROLE %1 WITH LOGIN CREATEDB PASSWORD %2;")
                    .arg(sql::identifier(m_conn, name), sql::literal(m_conn, hashed)),
                error);
}

bool ServerAdmin::dropRole(const QString& name, QStringList* warnings, QString* error) const
{
    if (!m_conn)
        return false;
    const QString role = sql::identifier(m_conn, name);
    const sql::Result dbs = sql::exec(
        m_conn, QStringLiteral("SELECT datname FROM pg_database WHERE datistemplate = false ORDER BY datname;"));
    for (int i = 0; i < dbs.rows(); ++i) {
        const QString database = dbs.text(i, 0);
        PGconn* conn = openDatabase(database);
        if (PQstatus(conn) == CONNECTION_OK) {
            // The objects go to the administrator; what could not be handed
            // over is kept (the role then stays, and the server says why).
            const sql::Result reassign =
                sql::exec(conn, QStringLiteral("REASSIGN OWNED BY %1 TO CURRENT_USER;").arg(role));
            if (!reassign.commandOk()) {
                *warnings << database + QStringLiteral(": ") + connectionError(conn);
            } else {
                const sql::Result drop = sql::exec(conn, QStringLiteral("DROP OWNED BY %1;").arg(role));
                if (!drop.commandOk())
                    *warnings << database + QStringLiteral(": ") + connectionError(conn);
            }
        }
        PQfinish(conn);
    }
    return exec(QStringLiteral("DROP ROLE %1;").arg(role), error);
}

bool ServerAdmin::dropDatabase(const QString& name, QString* error) const
{
    return exec(QStringLiteral("DROP DATABASE %1;").arg(sql::identifier(m_conn, name)), error);
}

bool ServerAdmin::grantAll(const QString& database, const QString& role, QStringList* errors, QString* error) const
{
    const QString db = sql::identifier(m_conn, database);
    const QString to = sql::identifier(m_conn, role);
    if (!exec(QStringLiteral("GRANT ALL PRIVILEGES ON DATABASE %1 TO %2;").arg(db, to), error))
        return false;
    PGconn* conn = openDatabaseOrSay(database, error);
    if (!conn)
        return false;
    // Full rights on the data, none over the code or the audit: no CREATE in
    // the schema (a function of a user's own could shadow one that others
    // call), no triggers (a trigger runs as whoever writes the table), and
    // the audit log, its switch and their sequences may only be read (a
    // backup through pg_dump reads them all). Rights an earlier grant gave
    // beyond these are taken back.
    const QString tables = namesOf(conn, QStringLiteral("c.relkind IN ('r', 'p', 'v', 'm', 'f') AND c.relname NOT IN ('audit_log', 'audit_settings')"));
    const QString sequences = namesOf(conn, QStringLiteral(
        "c.relkind = 'S' AND NOT EXISTS (SELECT 1 FROM pg_depend d JOIN pg_class t ON t.oid = d.refobjid "
        "WHERE d.objid = c.oid AND t.relnamespace = c.relnamespace AND t.relname IN ('audit_log', 'audit_settings'))"));
    const QString audit = namesOf(conn, QStringLiteral(
        "c.relname IN ('audit_log', 'audit_settings') OR (c.relkind = 'S' AND EXISTS (SELECT 1 FROM pg_depend d JOIN "
        "pg_class t ON t.oid = d.refobjid WHERE d.objid = c.oid AND t.relnamespace = c.relnamespace AND t.relname IN "
        "('audit_log', 'audit_settings')))"));
    QStringList statements = {
        QStringLiteral("REVOKE CREATE ON SCHEMA public FROM %1;"),
        QStringLiteral("GRANT USAGE ON SCHEMA public TO %1;"),
        QStringLiteral("REVOKE TRIGGER ON ALL TABLES IN SCHEMA public FROM %1;"),
    };
    if (!tables.isEmpty())
        statements << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES ON TABLE %2 TO %1;")
                          .arg(QStringLiteral("%1"), tables);
    if (!sequences.isEmpty())
        statements << QStringLiteral("GRANT ALL ON SEQUENCE %2 TO %1;").arg(QStringLiteral("%1"), sequences);
    if (!audit.isEmpty())
        statements << QStringLiteral("REVOKE ALL ON %2 FROM %1;").arg(QStringLiteral("%1"), audit);
    if (!audit.isEmpty())
        statements << QStringLiteral("GRANT SELECT ON %2 TO %1;").arg(QStringLiteral("%1"), audit);
    statements << QStringLiteral("GRANT ALL ON ALL FUNCTIONS IN SCHEMA public TO %1;")
               << QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE TRIGGER ON TABLES FROM %1;")
               << QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT, INSERT, UPDATE, DELETE, "
                                 "TRUNCATE, REFERENCES ON TABLES TO %1;")
               << QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT ALL ON SEQUENCES TO %1;");
    for (const QString& statement : statements) {
        const sql::Result r = sql::exec(conn, sql::fillPlaceholders(statement, {to}));
        if (!r.commandOk())
            *errors << connectionError(conn);
    }
    PQfinish(conn);
    return true;
}

bool ServerAdmin::setOwner(const QString& database, const QString& role, QString* error) const
{
    return exec(QStringLiteral("ALTER DATABASE %1 OWNER TO %2;")
                    .arg(sql::identifier(m_conn, database), sql::identifier(m_conn, role)),
                error);
}

bool ServerAdmin::setAudit(const QString& database, bool on, QStringList* otherConnections, QString* error) const
{
    if (!m_conn)
        return false;
    // The switch is a row of the database that only administrators may write
    // (a session setting would let every user switch the audit off for
    // himself); the trigger logs the change with who and when.
    PGconn* conn = openDatabaseOrSay(database, error);
    if (!conn)
        return false;
    const sql::Result set = sql::execParams(conn, QStringLiteral("UPDATE audit_settings SET enabled = $1;"),
                                            {on ? QStringLiteral("true") : QStringLiteral("false")});
    if (!set.commandOk()) {
        if (error)
            *error = connectionError(conn);
        PQfinish(conn);
        return false;
    }
    // Asked on that connection, so that it does not list itself.
    const sql::Result r = sql::execParams(
        conn,
        QStringLiteral("SELECT usename, client_addr::text FROM pg_stat_activity WHERE datname = $1 AND pid <> "
                       "pg_backend_pid()"),
        {database});
    for (int i = 0; r.tuplesOk() && i < r.rows(); ++i)
        *otherConnections << QStringLiteral("Пользователь %1  Адрес %2").arg(r.text(i, 0), r.text(i, 1));
    PQfinish(conn);
    return true;
}
