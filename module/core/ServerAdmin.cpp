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
    return QStringLiteral(
        "SELECT coalesce(nullif(btrim(current_setting('app.audit_enabled', true)), ''), 'on');");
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
    return exec(QStringLiteral("CREATE ROLE %1 WITH LOGIN CREATEDB PASSWORD %2;")
                    .arg(sql::identifier(m_conn, name), sql::literal(m_conn, password)),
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
    PGconn* conn = openDatabase(database);
    if (PQstatus(conn) != CONNECTION_OK) {
        if (error)
            *error = QStringLiteral("Не удалось подключиться к БД ") + database + QStringLiteral(": ")
                     + connectionError(conn);
        PQfinish(conn);
        return false;
    }
    const char* const statements[] = {
        "GRANT ALL ON SCHEMA public TO %1;",
        "GRANT ALL ON ALL TABLES IN SCHEMA public TO %1;",
        "GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %1;",
        "GRANT ALL ON ALL FUNCTIONS IN SCHEMA public TO %1;",
        "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT ALL ON TABLES TO %1;",
        "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT ALL ON SEQUENCES TO %1;",
    };
    for (const char* statement : statements) {
        const sql::Result r = sql::exec(conn, QString::fromLatin1(statement).arg(to));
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
    if (!exec(QStringLiteral("ALTER DATABASE %1 SET app.audit_enabled = '%2';")
                  .arg(sql::identifier(m_conn, database), on ? QStringLiteral("on") : QStringLiteral("off")),
              error))
        return false;
    const sql::Result r = sql::execParams(
        m_conn,
        QStringLiteral("SELECT usename, client_addr::text FROM pg_stat_activity WHERE datname = $1 AND pid <> "
                       "pg_backend_pid()"),
        {database});
    for (int i = 0; r.tuplesOk() && i < r.rows(); ++i)
        *otherConnections << QStringLiteral("Пользователь %1  Адрес %2").arg(r.text(i, 0), r.text(i, 1));
    return true;
}
