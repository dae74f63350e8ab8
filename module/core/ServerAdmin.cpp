#include "core/ServerAdmin.h"

#include "core/SchemaUpgrade.h"
#include "core/SchemaUpgradeOwner.h"
#include "core/SchemaUpgradePublic.h"
#include "core/Sql.h"

#include <QPair>

namespace {

// Every connection of the administrator: the search path holds only the
// system catalog (pg_temp last), set before any other statement, so that no
// function, operator, table or view a user created in a database of theirs
// (public included, or a schema named like the administrator) is ever reached
// with the administrator's rights. A path the owner set for the database is
// replaced by this one too, and so are read-only transactions (the session's
// role is the one logged in whatever the database sets, see sql::connect).
PGconn* connectTo(const ServerAdmin::Credentials& c, const QString& database)
{
    PGconn* conn = sql::connect(c.host, c.port, database, c.user, c.password);
    if (PQstatus(conn) == CONNECTION_OK
        && !sql::exec(conn, QStringLiteral("SELECT pg_catalog.set_config('search_path', 'pg_catalog, pg_temp', false), "
                                           "pg_catalog.set_config('default_transaction_read_only', 'off', false);"))
                .tuplesOk()) {
        PQfinish(conn);
        conn = nullptr;
    }
    return conn;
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
        "SELECT pg_catalog.string_agg(pg_catalog.format('public.%I', c.relname), ', ' ORDER BY c.relname) "
        "FROM pg_catalog.pg_class c WHERE c.relnamespace = 'public'::pg_catalog.regnamespace AND (")
        + condition + QStringLiteral(")"));
    return r.tuplesOk() && r.rows() > 0 ? r.text(0, 0) : QString();
}

QString firstValue(PGconn* conn, const QString& query)
{
    const sql::Result r = sql::exec(conn, query);
    return r.tuplesOk() && r.rows() > 0 ? r.text(0, 0) : QStringLiteral("-");
}

// A project database keeps its audit switch in public.audit_settings, a table
// its creating superuser owns. Anything else of that name (a view, a table of
// a user's own in a database of theirs) may run the user's code for whoever
// reads it, so such a database is not read beyond the system catalog.
bool isProjectDatabase(PGconn* conn)
{
    return firstValue(conn, QStringLiteral(
               "SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_class c "
               "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
               "JOIN pg_catalog.pg_roles r ON r.oid = c.relowner "
               "WHERE n.nspname = 'public' AND c.relname = 'audit_settings' AND c.relkind = 'r' AND r.rolsuper);"))
        == QLatin1String("t");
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
    const sql::Result r = sql::exec(m_conn, QStringLiteral("SELECT usename FROM pg_catalog.pg_user ORDER BY usename;"));
    if (r.tuplesOk())
        for (int i = 0; i < r.rows(); ++i)
            names << r.text(i, 0);
    return names;
}

QString ServerAdmin::auditQuery()
{
    return QStringLiteral("SELECT CASE WHEN enabled THEN 'on' ELSE 'off' END FROM public.audit_settings;");
}

QVector<ServerAdmin::Database> ServerAdmin::databases() const
{
    QVector<Database> list;
    const sql::Result r = sql::exec(m_conn, QStringLiteral(
        "SELECT d.datname, coalesce((SELECT pg_catalog.string_agg(pg_catalog.pg_get_userbyid(a.grantee), ', ' "
        "ORDER BY pg_catalog.pg_get_userbyid(a.grantee)) FROM pg_catalog.aclexplode(d.datacl) a WHERE a.privilege_type = "
        "'CONNECT' AND a.is_grantable AND a.grantee <> d.datdba), r.rolname) AS owner, "
        // Who can reach it: every login role of the server when PUBLIC may
        // connect, else the users who may (administrators always may).
        "CASE WHEN pg_catalog.has_database_privilege('public', d.oid, 'CONNECT') THEN 'все пользователи сервера (PUBLIC)' "
        "ELSE coalesce((SELECT pg_catalog.string_agg(u.rolname, ', ' ORDER BY u.rolname) FROM pg_catalog.pg_roles u "
        "WHERE u.rolcanlogin AND NOT u.rolsuper AND pg_catalog.has_database_privilege(u.oid, d.oid, 'CONNECT')), "
        "'только администраторы') END AS reach "
        "FROM pg_catalog.pg_database d JOIN pg_catalog.pg_roles r ON d.datdba = r.oid WHERE "
        "d.datistemplate = false ORDER BY d.datname;"));
    if (!r.tuplesOk())
        return list;
    for (int i = 0; i < r.rows(); ++i) {
        Database db;
        db.name = r.text(i, 0);
        db.owner = r.text(i, 1);
        db.reach = r.text(i, 2);
        PGconn* conn = openDatabase(db.name);
        if (PQstatus(conn) == CONNECTION_OK) {
            db.tables = firstValue(conn, QStringLiteral(
                "SELECT pg_catalog.count(*) FROM pg_catalog.pg_class c "
                "WHERE c.relnamespace = 'public'::pg_catalog.regnamespace AND c.relkind IN ('r', 'p', 'v', 'm', 'f');"));
            // Only the plain tables of public are counted: no view, no table
            // of a schema a user made.
            if (isProjectDatabase(conn)) {
                db.rows = firstValue(conn, QStringLiteral(
                    "SELECT coalesce(pg_catalog.sum(cnt), 0)::pg_catalog.int8 FROM (SELECT (pg_catalog.xpath("
                    "'/row/cnt/text()', pg_catalog.query_to_xml(pg_catalog.format("
                    "'SELECT pg_catalog.count(*) AS cnt FROM public.%I', c.relname), false, true, '')))[1]"
                    "::pg_catalog.text::pg_catalog.int8 AS cnt FROM pg_catalog.pg_class c "
                    "WHERE c.relnamespace = 'public'::pg_catalog.regnamespace AND c.relkind = 'r' AND c.relname "
                    "NOT IN ('spatial_ref_sys', 'geometry_columns', 'geography_columns', 'raster_columns', "
                    "'raster_overviews')) t;"));
                db.audit = firstValue(conn, auditQuery());
            }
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
    // No CREATEDB: a database of the user's own could hold objects that run
    // their code when the administrator reads it.
    // Large objects live outside every table, so no right limits them; the
    // new user creates none in the maintenance database.
    return exec(QStringLiteral("CREATE ROLE %1 WITH LOGIN NOCREATEDB PASSWORD %2;")
                    .arg(sql::identifier(m_conn, name), sql::literal(m_conn, hashed)),
                error)
        && exec(schemaupgrade::largeObjectsRevoke(), error);
}

namespace {

const char* const kOwnedDatabases =
    "SELECT d.datname FROM pg_catalog.pg_database d JOIN pg_catalog.pg_roles r ON r.oid = d.datdba "
    "WHERE r.rolname = $1 ORDER BY d.datname;";

} // namespace

QStringList ServerAdmin::ownedBy(const QString& name) const
{
    QStringList owned;
    if (!m_conn)
        return owned;
    const sql::Result databases = sql::execParams(m_conn, QString::fromLatin1(kOwnedDatabases), {name});
    for (int i = 0; databases.tuplesOk() && i < databases.rows(); ++i)
        owned << QStringLiteral("БД %1 (перейдет администратору, оставленные владельцем настройки будут сброшены)")
                     .arg(databases.text(i, 0));
    const sql::Result holding = sql::execParams(m_conn, QStringLiteral(
        "SELECT DISTINCT d.datname FROM pg_catalog.pg_shdepend s JOIN pg_catalog.pg_database d ON d.oid = s.dbid "
        "JOIN pg_catalog.pg_roles r ON r.oid = s.refobjid WHERE s.refclassid = 'pg_catalog.pg_authid'::pg_catalog.regclass "
        "AND s.deptype = 'o' AND r.rolname = $1 ORDER BY d.datname;"), {name});
    for (int i = 0; holding.tuplesOk() && i < holding.rows(); ++i) {
        const QString database = holding.text(i, 0);
        PGconn* conn = openDatabase(database);
        const sql::Result objects = sql::execParams(conn, QStringLiteral(
            "SELECT pg_catalog.pg_describe_object(s.classid, s.objid, s.objsubid) FROM pg_catalog.pg_shdepend s "
            "JOIN pg_catalog.pg_roles r ON r.oid = s.refobjid WHERE s.dbid = (SELECT oid FROM pg_catalog.pg_database "
            "WHERE datname = pg_catalog.current_database()) AND s.refclassid = 'pg_catalog.pg_authid'::pg_catalog.regclass "
            "AND s.deptype = 'o' AND r.rolname = $1 ORDER BY 1;"), {name});
        if (objects.tuplesOk())
            for (int j = 0; j < objects.rows(); ++j)
                owned << QStringLiteral("БД %1: %2").arg(database, objects.text(j, 0));
        else
            owned << QStringLiteral("БД %1: не удалось прочитать (%2)").arg(database, connectionError(conn).trimmed());
        PQfinish(conn);
    }
    return owned;
}

bool ServerAdmin::dropRole(const QString& name, QStringList* warnings, QString* error) const
{
    if (!m_conn)
        return false;
    const QString role = sql::identifier(m_conn, name);
    // Nothing of the role is handed to the administrator but its databases
    // (a database runs no code): a function of the role's own given to a
    // superuser, a SECURITY DEFINER one above all, would run with the
    // superuser's rights for whoever calls it. So the role's objects are
    // dropped; the administrator confirmed it, reading ownedBy().
    const sql::Result databases = sql::execParams(m_conn, QString::fromLatin1(kOwnedDatabases), {name});
    for (int i = 0; databases.tuplesOk() && i < databases.rows(); ++i) {
        const QString database = databases.text(i, 0);
        QString refused;
        if (!handBack(database, nullptr, &refused))
            *warnings << database + QStringLiteral(": ") + refused;
    }
    const sql::Result dbs = sql::exec(m_conn, QStringLiteral(
        "SELECT datname FROM pg_catalog.pg_database WHERE datistemplate = false AND datallowconn ORDER BY datname;"));
    for (int i = 0; i < dbs.rows(); ++i) {
        const QString database = dbs.text(i, 0);
        PGconn* conn = openDatabase(database);
        if (PQstatus(conn) == CONNECTION_OK) {
            // What cannot be dropped is kept (the role then stays, and the server says why).
            const sql::Result drop = sql::exec(conn, QStringLiteral("DROP OWNED BY %1;").arg(role));
            if (!drop.commandOk())
                *warnings << database + QStringLiteral(": ") + connectionError(conn);
        }
        PQfinish(conn);
    }
    return exec(QStringLiteral("DROP ROLE %1;").arg(role), error);
}

bool ServerAdmin::dropDatabase(const QString& name, QString* error) const
{
    return exec(QStringLiteral("DROP DATABASE %1;").arg(sql::identifier(m_conn, name)), error);
}

bool ServerAdmin::grantAll(const QString& database, const QString& role, QStringList* notes, QString* error) const
{
    return grantRights(database, role, false, notes, error);
}

bool ServerAdmin::grantRights(const QString& database, const QString& role, bool manage, QStringList* notes,
                              QString* error) const
{
    if (!m_conn)
        return false;
    // Rights are given only in a database taken back: what an earlier
    // version left open (the database its user's, rights given to every user
    // of the server, schemas of a user's) would let the new user past them.
    if (!handBack(database, notes, error))
        return false;
    const QString db = sql::identifier(m_conn, database);
    const QString to = sql::identifier(m_conn, role);
    // An owner of the project may pass on what they hold (and take back what
    // they passed on); nothing more.
    const QString option = manage ? QStringLiteral(" WITH GRANT OPTION") : QString();
    // Connecting only: CREATE on the database would let the user make
    // schemas of their own (one named like the administrator shadows public
    // for them), install extensions and hold tables that other users'
    // backups cannot read; the module makes no temporary tables. An earlier
    // grant's CREATE and TEMPORARY are taken back.
    if (!exec(sql::fillPlaceholders(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2%3;"), {db, to, option}), error)
        || !exec(QStringLiteral("REVOKE CREATE, TEMPORARY ON DATABASE %1 FROM %2;").arg(db, to), error))
        return false;
    PGconn* conn = openDatabaseOrSay(database, error);
    if (!conn)
        return false;
    // Full rights on the data, none over the code or the audit: no CREATE in
    // the schema (a function of a user's own could shadow one that others
    // call), no triggers (a trigger runs as whoever writes the table), no
    // TRUNCATE (it empties a table and every table referring to it, and the
    // audit keeps none of the rows), no calling of the audit's trigger
    // function (a user's own table with it would write the log), sequences
    // only to take and read their next value (setval would reset the row
    // versions the shared editing relies on, unlogged; a backup reads them),
    // and the audit log, its switch and their sequences may only be read (a
    // backup through pg_dump reads them all). Rights an earlier grant gave
    // beyond these are taken back.
    const QString tables = namesOf(conn, QStringLiteral("c.relkind IN ('r', 'p', 'v', 'm', 'f') AND c.relname NOT IN ('audit_log', 'audit_settings')"));
    const QString sequences = namesOf(conn, QStringLiteral(
        "c.relkind = 'S' AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend d JOIN pg_catalog.pg_class t ON t.oid = d.refobjid "
        "WHERE d.objid = c.oid AND t.relnamespace = c.relnamespace AND t.relname IN ('audit_log', 'audit_settings'))"));
    const QString audit = namesOf(conn, QStringLiteral(
        "c.relname IN ('audit_log', 'audit_settings') OR (c.relkind = 'S' AND EXISTS (SELECT 1 FROM pg_catalog.pg_depend d JOIN "
        "pg_catalog.pg_class t ON t.oid = d.refobjid WHERE d.objid = c.oid AND t.relnamespace = c.relnamespace AND t.relname IN "
        "('audit_log', 'audit_settings')))"));
    const sql::Result triggerFunctions = sql::exec(conn, QStringLiteral(
        "SELECT pg_catalog.string_agg(p.oid::pg_catalog.regprocedure::pg_catalog.text, ', ' ORDER BY p.proname) "
        "FROM pg_catalog.pg_proc p WHERE p.pronamespace = 'public'::pg_catalog.regnamespace "
        "AND p.prorettype = 'pg_catalog.trigger'::pg_catalog.regtype;"));
    const QString auditFunctions = triggerFunctions.tuplesOk() && triggerFunctions.rows() > 0 ? triggerFunctions.text(0, 0)
                                                                                              : QString();
    // %1 the role, %2 the names the statement is about, %3 the grant option.
    QVector<QPair<QString, QString>> statements = {
        {QStringLiteral("REVOKE CREATE ON SCHEMA public FROM %1;"), QString()},
        {QStringLiteral("GRANT USAGE ON SCHEMA public TO %1;"), QString()},
        {QStringLiteral("REVOKE TRIGGER, TRUNCATE ON ALL TABLES IN SCHEMA public FROM %1;"), QString()},
    };
    if (!tables.isEmpty())
        statements.append({QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE, REFERENCES ON TABLE %2 TO %1%3;"), tables});
    if (!sequences.isEmpty()) {
        statements.append({QStringLiteral("REVOKE UPDATE ON SEQUENCE %2 FROM %1;"), sequences});
        statements.append({QStringLiteral("GRANT USAGE, SELECT ON SEQUENCE %2 TO %1%3;"), sequences});
    }
    if (!audit.isEmpty()) {
        statements.append({QStringLiteral("REVOKE ALL ON %2 FROM %1;"), audit});
        statements.append({QStringLiteral("GRANT SELECT ON %2 TO %1%3;"), audit});
    }
    statements.append({QStringLiteral("GRANT ALL ON ALL FUNCTIONS IN SCHEMA public TO %1;"), QString()});
    if (!auditFunctions.isEmpty())
        statements.append({QStringLiteral("REVOKE ALL ON FUNCTION %2 FROM %1;"), auditFunctions});
    statements.append({QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE TRIGGER, TRUNCATE ON TABLES FROM %1;"), QString()});
    statements.append({QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT, INSERT, UPDATE, DELETE, "
                                      "REFERENCES ON TABLES TO %1;"), QString()});
    statements.append({QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE UPDATE ON SEQUENCES FROM %1;"), QString()});
    statements.append({QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT USAGE, SELECT ON SEQUENCES TO %1;"), QString()});
    QStringList errors;
    for (const auto& statement : statements) {
        const sql::Result r = sql::exec(conn, sql::fillPlaceholders(statement.first, {to, statement.second, option}));
        if (!r.commandOk())
            errors << connectionError(conn);
    }
    // The project's users, this one now among them, are the only ones
    // connecting; large objects are created by no user in the maintenance
    // database either.
    if (isProjectDatabase(conn) && !sql::exec(conn, schemaupgrade::publicRightsStep().statements).commandOk())
        errors << connectionError(conn);
    if (!sql::exec(m_conn, schemaupgrade::largeObjectsRevoke()).commandOk())
        errors << connectionError(m_conn);
    PQfinish(conn);
    if (!errors.isEmpty() && error)
        *error = QStringLiteral("Некоторые команды завершились с ошибками:\n") + errors.join(QLatin1Char('\n'));
    return errors.isEmpty();
}

bool ServerAdmin::handBack(const QString& database, QStringList* notes, QString* error) const
{
    const sql::Result owner = sql::execParams(m_conn, QStringLiteral(
        "SELECT r.rolname, r.rolsuper FROM pg_catalog.pg_database d JOIN pg_catalog.pg_roles r ON r.oid = d.datdba "
        "WHERE d.datname = $1;"), {database});
    if (!owner.tuplesOk() || owner.rows() == 0) {
        if (error)
            *error = connectionError(m_conn);
        return false;
    }
    const bool handedOver = owner.text(0, 1) != QLatin1String("t");
    PGconn* conn = openDatabaseOrSay(database, error);
    if (!conn)
        return false;
    // A project database is taken back as the administrator's load takes it
    // back. Another database (a user's own) keeps its schemas and rights:
    // only the database and what its owner set in it return to the
    // administrator.
    QStringList applied;
    QMap<QString, QString> details;
    bool done = true;
    if (isProjectDatabase(conn)) {
        const schemaupgrade::Outcome outcome = schemaupgrade::takeBack(conn);
        done = outcome.upToDate;
        applied = outcome.applied;
        details = outcome.details;
        if (!done && error)
            *error = QStringLiteral("БД %1 не возвращена администратору:\n%2")
                         .arg(database, schemaupgrade::report(outcome).trimmed());
    } else if (handedOver) {
        done = sql::exec(conn, schemaupgrade::databaseOwnerStep().statements).commandOk();
        if (!done && error)
            *error = connectionError(conn);
        if (done)
            applied << schemaupgrade::databaseOwnerStep().description;
    }
    PQfinish(conn);
    if (!notes)
        return done;
    for (const QString& step : applied) {
        if (step == schemaupgrade::databaseOwnerStep().description)
            *notes << QStringLiteral("БД %1 передана администратору сервера; все настройки, оставленные в ней "
                                     "прежним владельцем %2, сброшены.")
                          .arg(database, owner.text(0, 0));
        else if (details.contains(step))
            *notes << QStringLiteral("БД %1: %2: %3.").arg(database, step, details.value(step));
        else
            *notes << QStringLiteral("БД %1: %2.").arg(database, step);
    }
    return done;
}

bool ServerAdmin::setOwner(const QString& database, const QString& role, QStringList* notes, QString* error) const
{
    if (!m_conn)
        return false;
    // The database itself stays the administrator's: its owner could give
    // themselves CREATE, drop it, lock colleagues out or set what every
    // session in it runs with, a superuser's included.
    return grantRights(database, role, true, notes, error);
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
    // A table of that name in a database of a user's own may carry the
    // user's triggers, which would run with the administrator's rights.
    if (!isProjectDatabase(conn)) {
        if (error)
            *error = QStringLiteral("БД %1 не является БД проекта: в ней нет таблицы аудита public.audit_settings, "
                                    "принадлежащей администратору сервера. Аудит не изменен.")
                         .arg(database);
        PQfinish(conn);
        return false;
    }
    const sql::Result set = sql::execParams(conn, QStringLiteral("UPDATE public.audit_settings SET enabled = $1;"),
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
        QStringLiteral("SELECT usename, client_addr::pg_catalog.text FROM pg_catalog.pg_stat_activity WHERE datname = $1 "
                       "AND pid <> pg_catalog.pg_backend_pid()"),
        {database});
    for (int i = 0; r.tuplesOk() && i < r.rows(); ++i)
        *otherConnections << QStringLiteral("Пользователь %1  Адрес %2").arg(r.text(i, 0), r.text(i, 1));
    PQfinish(conn);
    return true;
}
