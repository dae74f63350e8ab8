#include "core/ServerAdmin.h"

#include "core/ConnectionFailure.h"
#include "core/RowsRead.h"
#include "core/RowsWord.h"
#include "core/SchemaUpgrade.h"
#include "core/SchemaUpgradeOwner.h"
#include "core/SchemaUpgradePublic.h"
#include "core/SchemaUpgradeRightsTakenBack.h"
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
    PGconn* conn = sql::connect(c.security, c.host, c.port, database, c.user, c.password);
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
bool madeByAdministrator(PGconn* conn, const char* table)
{
    return sql::execParams(conn, QStringLiteral(
               "SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_class c "
               "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
               "JOIN pg_catalog.pg_roles r ON r.oid = c.relowner "
               "WHERE n.nspname = 'public' AND c.relname = $1 AND c.relkind = 'r' AND r.rolsuper);"),
               {QLatin1String(table)})
               .text(0, 0)
        == QLatin1String("t");
}

bool isProjectDatabase(PGconn* conn)
{
    return madeByAdministrator(conn, "audit_settings");
}

// A project database, of this version or of an earlier one (made before the
// audit's switch): its positions table an administrator made. What is taken
// back in it is read from the system catalog alone.
bool isProjectOfAnyVersion(PGconn* conn)
{
    return isProjectDatabase(conn) || madeByAdministrator(conn, "positions");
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
        // In the system's words, a refused TLS session among them.
        if (error)
            *error = connectionFailureText(conn, credentials.security, credentials.host, credentials.port,
                                           QStringLiteral("postgres"), credentials.user, credentials.password);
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

RowsRead<QStringList> ServerAdmin::roles() const
{
    QStringList names;
    const sql::Result r = sql::exec(m_conn, QStringLiteral("SELECT usename FROM pg_catalog.pg_user ORDER BY usename;"));
    if (!r.tuplesOk())
        return RowsRead<QStringList>::refusedBy(m_conn, r);
    for (int i = 0; i < r.rows(); ++i)
        names << r.text(i, 0);
    return names;
}

QString ServerAdmin::auditQuery()
{
    return QStringLiteral("SELECT CASE WHEN enabled THEN 'on' ELSE 'off' END FROM public.audit_settings;");
}

RowsRead<QVector<ServerAdmin::Database>> ServerAdmin::databases() const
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
        return RowsRead<QVector<Database>>::refusedBy(m_conn, r);
    for (int i = 0; i < r.rows(); ++i) {
        Database db;
        db.name = r.text(i, 0);
        db.owner = r.text(i, 1);
        db.reach = r.text(i, 2);
        PGconn* conn = openDatabase(db.name);
        if (PQstatus(conn) == CONNECTION_OK)
            readCounts(conn, &db);
        PQfinish(conn);
        list << db;
    }
    return list;
}

void ServerAdmin::readCounts(PGconn* conn, Database* db)
{
    db->tables = firstValue(conn, QStringLiteral(
        "SELECT pg_catalog.count(*) FROM pg_catalog.pg_class c "
        "WHERE c.relnamespace = 'public'::pg_catalog.regnamespace AND c.relkind IN ('r', 'p', 'v', 'm', 'f');"));
    // Only the plain tables of public are counted: no view, no table
    // of a schema a user made.
    if (!isProjectDatabase(conn))
        return;
    // A table another session holds leaves the count unread, which is no
    // database of another kind ("-").
    const sql::Result rows = sql::exec(conn, QStringLiteral(
        "SELECT coalesce(pg_catalog.sum(cnt), 0)::pg_catalog.int8 FROM (SELECT (pg_catalog.xpath("
        "'/row/cnt/text()', pg_catalog.query_to_xml(pg_catalog.format("
        "'SELECT pg_catalog.count(*) AS cnt FROM public.%I', c.relname), false, true, '')))[1]"
        "::pg_catalog.text::pg_catalog.int8 AS cnt FROM pg_catalog.pg_class c "
        "WHERE c.relnamespace = 'public'::pg_catalog.regnamespace AND c.relkind = 'r' AND c.relname "
        "NOT IN ('spatial_ref_sys', 'geometry_columns', 'geography_columns', 'raster_columns', "
        "'raster_overviews')) t;"));
    if (!rows.tuplesOk()) {
        db->rows = kUnreadCount;
        db->unread = serverRefusal(conn, rows).words;
    } else if (rows.rows() > 0) {
        db->rows = rows.text(0, 0);
    }
    db->audit = firstValue(conn, auditQuery());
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
        && exec(schemaupgrade::largeObjectsRevokeInTurn(), error);
}

namespace {

// The role being deleted, its relations handed to the administrator (tables,
// materialised views and foreign tables with what they hold, sequences of
// their own; a sequence a column owns goes with its table; nothing of an
// extension's), the sequences that go with them and the role's schemas that
// hold anything else (an object of another's, a relation handed over). $1 is
// the role's name.
const char* const kHanded = R"SQL(
WITH r AS (SELECT oid, rolsuper FROM pg_catalog.pg_roles WHERE rolname = $1),
ext AS (SELECT d.classid, d.objid FROM pg_catalog.pg_depend d WHERE d.deptype = 'e'),
handed AS (
    SELECT c.oid, c.relkind FROM pg_catalog.pg_class c, r
     WHERE c.relowner = r.oid
       AND NOT EXISTS (SELECT 1 FROM ext WHERE ext.classid = 'pg_catalog.pg_class'::pg_catalog.regclass AND ext.objid = c.oid)
       AND (c.relkind IN ('r', 'p', 'm', 'f')
            OR (c.relkind = 'S' AND NOT EXISTS (
                    SELECT 1 FROM pg_catalog.pg_depend d WHERE d.classid = 'pg_catalog.pg_class'::pg_catalog.regclass
                       AND d.objid = c.oid AND d.refclassid = 'pg_catalog.pg_class'::pg_catalog.regclass
                       AND d.deptype IN ('a', 'i'))))),
carried AS (
    SELECT d.objid FROM pg_catalog.pg_depend d
     WHERE d.classid = 'pg_catalog.pg_class'::pg_catalog.regclass
       AND d.refclassid = 'pg_catalog.pg_class'::pg_catalog.regclass AND d.deptype IN ('a', 'i')
       AND d.refobjid IN (SELECT oid FROM handed)),
schemas AS (
    SELECT n.oid, n.nspname FROM pg_catalog.pg_namespace n, r
     WHERE n.nspowner = r.oid
       AND (EXISTS (SELECT 1 FROM pg_catalog.pg_class c WHERE c.relnamespace = n.oid
                       AND (c.relowner <> r.oid OR c.oid IN (SELECT oid FROM handed)))
            OR EXISTS (SELECT 1 FROM pg_catalog.pg_proc p WHERE p.pronamespace = n.oid AND p.proowner <> r.oid)
            OR EXISTS (SELECT 1 FROM pg_catalog.pg_type t WHERE t.typnamespace = n.oid AND t.typowner <> r.oid)))
)SQL";

// The rights given on every table, sequence, schema and function of the
// current database and on every database, one row each (o: kind, name, acl,
// owner, the database's name for a database), beside the role ($1's name, r).
const char* const kRights = R"SQL(
WITH r AS (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = $1),
o AS (
    SELECT CASE c.relkind WHEN 'S' THEN 'SEQUENCE' ELSE 'TABLE' END AS kind,
           c.oid::pg_catalog.regclass::pg_catalog.text AS name, c.relacl AS acl, c.relowner AS own, NULL::pg_catalog.name AS db
      FROM pg_catalog.pg_class c WHERE c.relacl IS NOT NULL
    UNION ALL
    SELECT 'SCHEMA', pg_catalog.quote_ident(n.nspname), n.nspacl, n.nspowner, NULL
      FROM pg_catalog.pg_namespace n WHERE n.nspacl IS NOT NULL
    UNION ALL
    SELECT 'ROUTINE', p.oid::pg_catalog.regprocedure::pg_catalog.text, p.proacl, p.proowner, NULL
      FROM pg_catalog.pg_proc p WHERE p.proacl IS NOT NULL
    UNION ALL
    SELECT 'DATABASE', pg_catalog.quote_ident(d.datname), d.datacl, d.datdba, d.datname
      FROM pg_catalog.pg_database d WHERE d.datacl IS NOT NULL)
)SQL";

// The rights others hold by the role's grants: the database's name (null
// but for a database), the user and, on what is not the role's own, the
// GRANT that gives the right anew as the administrator's (what is the
// role's own passes to the administrator with the rights given on it).
const char* const kDependantGrants = R"SQL(
SELECT o.db, pg_catalog.pg_get_userbyid(a.grantee),
       CASE WHEN o.own <> r.oid THEN
           pg_catalog.format('GRANT %s ON %s %s TO %I%s', a.privilege_type, o.kind, o.name,
                             pg_catalog.pg_get_userbyid(a.grantee),
                             CASE WHEN a.is_grantable THEN ' WITH GRANT OPTION' ELSE '' END)
       END
  FROM o, pg_catalog.aclexplode(o.acl) a, r
 WHERE a.grantor = r.oid AND a.grantee <> r.oid AND a.grantee <> 0
 ORDER BY 1, 2, 3
)SQL";

// The rights the role holds by the grants of a user who owns nothing of it
// (an owner of the project): DROP OWNED revokes only what the owners gave, so
// these are revoked as their grantor.
const char* const kRightsFromOthers = R"SQL(
SELECT pg_catalog.format('SET ROLE %I; REVOKE %s ON %s %s FROM %I CASCADE; RESET ROLE',
                         pg_catalog.pg_get_userbyid(a.grantor), a.privilege_type, o.kind, o.name, $1::pg_catalog.text)
  FROM o, pg_catalog.aclexplode(o.acl) a, r
 WHERE a.grantee = r.oid AND a.grantor <> r.oid AND a.grantor <> o.own
 ORDER BY 1
)SQL";

// Collects the server's notices and warnings of a connection.
void collectNotice(void* lines, const PGresult* result)
{
    static_cast<QStringList*>(lines)->append(QString::fromUtf8(PQresultErrorMessage(result)).trimmed());
}

QStringList columnOf(const sql::Result& r, int column = 0)
{
    QStringList values;
    for (int i = 0; r.tuplesOk() && i < r.rows(); ++i)
        values << r.text(i, column);
    return values;
}

// Each table (as the server names it) with its rows counted: "public.t — 12
// строк". The rows are read as the superuser: no code of a user's runs for it
// (no policy binds a superuser, no trigger fires on reading, no view is read).
QStringList withRows(PGconn* conn, const QStringList& tables)
{
    QStringList out;
    for (const QString& table : tables) {
        const sql::Result count = sql::exec(conn, QStringLiteral("SELECT pg_catalog.count(*) FROM %1").arg(table));
        const qint64 n = count.tuplesOk() ? count.text(0, 0).toLongLong() : -1;
        out << (n < 0 ? QStringLiteral("%1 — строки не прочитаны").arg(table)
                      : QStringLiteral("%1 — %2 %3").arg(table).arg(n).arg(rowsWord(n)));
    }
    return out;
}

} // namespace

void ServerAdmin::readDeletion(PGconn* conn, const QString& role, bool superuser, RoleDeletion::InDatabase* in) const
{
    const QString handed = QString::fromUtf8(kHanded).trimmed();
    // A superuser's objects all go to the administrator: what stays is every
    // table it owns; the rest is counted.
    const sql::Result tables = sql::execParams(conn, superuser
        ? QStringLiteral("SELECT c.oid::pg_catalog.regclass::pg_catalog.text FROM pg_catalog.pg_class c "
                         "JOIN pg_catalog.pg_roles r ON r.oid = c.relowner WHERE r.rolname = $1 "
                         "AND c.relkind IN ('r', 'p', 'm') ORDER BY 1")
        : handed + QStringLiteral(" SELECT oid::pg_catalog.regclass::pg_catalog.text FROM handed "
                                  "WHERE relkind IN ('r', 'p', 'm') ORDER BY 1"),
        {role});
    if (!tables.tuplesOk()) {
        in->unreadable = tables.error().trimmed();
        return;
    }
    in->tablesHanded = withRows(conn, columnOf(tables));
    if (superuser) {
        in->handed << columnOf(sql::execParams(conn, QStringLiteral(
            "SELECT pg_catalog.pg_describe_object(s.classid, s.objid, s.objsubid) FROM pg_catalog.pg_shdepend s "
            "JOIN pg_catalog.pg_roles r ON r.oid = s.refobjid WHERE r.rolname = $1 AND s.deptype = 'o' "
            "AND s.dbid = (SELECT oid FROM pg_catalog.pg_database WHERE datname = pg_catalog.current_database()) "
            "AND s.classid IN ('pg_catalog.pg_namespace'::pg_catalog.regclass, 'pg_catalog.pg_extension'::pg_catalog.regclass) "
            "ORDER BY 1"), {role}));
        const sql::Result others = sql::execParams(conn, QStringLiteral(
            "SELECT pg_catalog.count(*) FROM pg_catalog.pg_shdepend s JOIN pg_catalog.pg_roles r ON r.oid = s.refobjid "
            "WHERE r.rolname = $1 AND s.deptype = 'o' "
            "AND s.dbid = (SELECT oid FROM pg_catalog.pg_database WHERE datname = pg_catalog.current_database()) "
            "AND s.classid NOT IN ('pg_catalog.pg_namespace'::pg_catalog.regclass, 'pg_catalog.pg_extension'::pg_catalog.regclass) "
            "AND NOT (s.classid = 'pg_catalog.pg_class'::pg_catalog.regclass AND (SELECT c.relkind FROM pg_catalog.pg_class c "
            "WHERE c.oid = s.objid) IN ('r', 'p', 'm'))"), {role});
        if (others.tuplesOk() && others.text(0, 0) != QLatin1String("0"))
            in->handed << QStringLiteral("еще объектов (функции, типы, последовательности и другие): %1")
                              .arg(others.text(0, 0));
    } else {
        in->handed << columnOf(sql::execParams(conn, handed + QStringLiteral(
            " SELECT CASE relkind WHEN 'S' THEN 'последовательность ' ELSE 'внешняя таблица ' END "
            "|| oid::pg_catalog.regclass::pg_catalog.text FROM handed WHERE relkind IN ('S', 'f') "
            "UNION ALL SELECT 'схема ' || pg_catalog.quote_ident(nspname) FROM schemas ORDER BY 1"), {role}));
        in->dropped = columnOf(sql::execParams(conn, handed + QStringLiteral(
            " SELECT pg_catalog.pg_describe_object(s.classid, s.objid, s.objsubid) FROM pg_catalog.pg_shdepend s, r "
            "WHERE s.refobjid = r.oid AND s.refclassid = 'pg_catalog.pg_authid'::pg_catalog.regclass AND s.deptype = 'o' "
            "AND s.dbid = (SELECT oid FROM pg_catalog.pg_database WHERE datname = pg_catalog.current_database()) "
            "AND NOT (s.classid = 'pg_catalog.pg_class'::pg_catalog.regclass "
            "         AND (s.objid IN (SELECT oid FROM handed) OR s.objid IN (SELECT objid FROM carried))) "
            "AND NOT (s.classid = 'pg_catalog.pg_namespace'::pg_catalog.regclass AND s.objid IN (SELECT oid FROM schemas)) "
            "AND NOT EXISTS (SELECT 1 FROM ext WHERE ext.classid = s.classid AND ext.objid = s.objid) ORDER BY 1"),
            {role}));
    }
    const sql::Result grants = sql::execParams(conn, QString::fromUtf8(kRights) + QString::fromUtf8(kDependantGrants), {role});
    for (int i = 0; grants.tuplesOk() && i < grants.rows(); ++i)
        // The databases' rights are named under the database they open.
        if (grants.isNull(i, 0) || grants.text(i, 0) == in->database)
            if (!in->dependants.contains(grants.text(i, 1)))
                in->dependants << grants.text(i, 1);
    if (isProjectDatabase(conn)
        && firstValue(conn, QStringLiteral("SELECT pg_catalog.to_regclass('public.position_drawing_holds') IS NOT NULL"))
               == QLatin1String("t"))
        in->holds = columnOf(sql::execParams(conn, QStringLiteral(
            "SELECT pg_catalog.format('позиция %s (программа «%s», с %s)', h.position_id, h.held_from, "
            "pg_catalog.to_char(h.held_since, 'DD.MM.YYYY HH24:MI')) FROM public.position_drawing_holds h "
            "WHERE h.held_by = $1 AND EXISTS (SELECT 1 FROM pg_catalog.pg_stat_activity a WHERE a.pid = h.backend_pid "
            "AND a.usename = h.held_by) ORDER BY h.position_id"), {role}));
}

ServerAdmin::RoleDeletion ServerAdmin::roleDeletion(const QString& name) const
{
    RoleDeletion deletion;
    deletion.role = name;
    if (!m_conn)
        return deletion;
    const sql::Result role = sql::execParams(m_conn, QStringLiteral(
        "SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = $1"), {name});
    if (!role.tuplesOk() || role.rows() == 0)
        return deletion;
    deletion.exists = true;
    deletion.superuser = role.text(0, 0) == QLatin1String("t");
    const sql::Result sessions = sql::execParams(m_conn, QStringLiteral(
        "SELECT pg_catalog.format('БД %s, программа «%s», адрес %s, с %s', a.datname, a.application_name, "
        "coalesce(pg_catalog.host(a.client_addr), 'локальный'), pg_catalog.to_char(a.backend_start, 'DD.MM.YYYY HH24:MI')) "
        "FROM pg_catalog.pg_stat_activity a WHERE a.usename = $1 AND a.pid <> pg_catalog.pg_backend_pid() "
        "ORDER BY a.backend_start, a.pid"), {name});
    deletion.sessions = columnOf(sessions);
    // Every database the role owns, has anything in (its objects, rights it
    // holds or gave: pg_shdepend), holds rights on or is connected to.
    const sql::Result visited = sql::execParams(m_conn, QStringLiteral(
        "WITH r AS (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = $1) "
        "SELECT d.datname, d.datdba = r.oid FROM pg_catalog.pg_database d, r WHERE NOT d.datistemplate AND ("
        "d.datdba = r.oid OR EXISTS (SELECT 1 FROM pg_catalog.pg_shdepend s WHERE s.dbid = d.oid "
        "AND s.refclassid = 'pg_catalog.pg_authid'::pg_catalog.regclass AND s.refobjid = r.oid) "
        "OR EXISTS (SELECT 1 FROM pg_catalog.aclexplode(d.datacl) a WHERE r.oid IN (a.grantor, a.grantee)) "
        "OR EXISTS (SELECT 1 FROM pg_catalog.pg_stat_activity a WHERE a.datid = d.oid AND a.usename = $1)) "
        "ORDER BY d.datname"), {name});
    for (int i = 0; visited.tuplesOk() && i < visited.rows(); ++i) {
        RoleDeletion::InDatabase in;
        in.database = visited.text(i, 0);
        in.ownsDatabase = visited.text(i, 1) == QLatin1String("t");
        PGconn* conn = openDatabase(in.database);
        if (PQstatus(conn) != CONNECTION_OK) {
            in.unreadable = QStringLiteral("не удалось подключиться: ") + connectionError(conn).trimmed();
        } else {
            if (in.ownsDatabase) {
                Database counted;
                readCounts(conn, &counted);
                in.tables = counted.tables;
                in.rows = counted.rows;
            }
            readDeletion(conn, name, deletion.superuser, &in);
        }
        PQfinish(conn);
        deletion.databases << in;
    }
    return deletion;
}

QStringList ServerAdmin::RoleDeletion::lines() const
{
    QStringList out;
    const auto group = [&out](const QString& heading, const QStringList& items) {
        if (items.isEmpty())
            return;
        if (!out.isEmpty())
            out << QString();
        out << heading;
        for (const QString& item : items)
            out << QStringLiteral("  ") + item;
    };
    QStringList unreadable, holds, dependants, handed, dropped;
    for (const InDatabase& in : databases) {
        const QString at = QStringLiteral("БД %1: ").arg(in.database);
        if (!in.unreadable.isEmpty())
            unreadable << at + in.unreadable;
        for (const QString& hold : in.holds)
            holds << at + hold;
        if (!in.dependants.isEmpty())
            dependants << at + in.dependants.join(QStringLiteral(", "));
        // A superuser's settings stay: they were an administrator's.
        if (in.ownsDatabase)
            handed << QStringLiteral("БД %1 целиком (таблиц: %2, строк: %3)%4")
                          .arg(in.database, in.tables, in.rows,
                               superuser ? QString() : QStringLiteral("; оставленные владельцем настройки будут сброшены"));
        for (const QString& table : in.tablesHanded)
            handed << at + QStringLiteral("таблица ") + table;
        for (const QString& item : in.handed)
            handed << at + item;
        for (const QString& item : in.dropped)
            dropped << at + item;
    }
    group(QStringLiteral("Не удалось прочитать (пользователь не будет удален):"), unreadable);
    group(QStringLiteral("Сеансы пользователя будут завершены, его программы потеряют соединение:"), sessions);
    group(QStringLiteral("Чертежи, которые он удерживает, будут освобождены:"), holds);
    group(QStringLiteral("Права, которые он выдал этим пользователям, будут выданы им заново от имени администратора:"),
          dependants);
    group(QStringLiteral("Перейдут администратору со всеми строками:"), handed);
    group(QStringLiteral("Будут удалены:"), dropped);
    return out;
}

QStringList ServerAdmin::RoleDeletion::objects() const
{
    QStringList out;
    for (const InDatabase& in : databases) {
        QStringList tables;
        for (const QString& table : in.tablesHanded)
            tables << table.section(QStringLiteral(" — "), 0, 0);
        // A database the role only connected to or held rights in names nothing.
        if (!in.ownsDatabase && in.unreadable.isEmpty() && tables.isEmpty() && in.handed.isEmpty() && in.dropped.isEmpty()
            && in.dependants.isEmpty())
            continue;
        out << in.database + (in.ownsDatabase ? QStringLiteral(" *") : QString()) << in.unreadable << tables << in.handed
            << in.dropped << in.dependants << QString();
    }
    return out;
}

bool ServerAdmin::applyDeletion(const RoleDeletion& asked, const RoleDeletion::InDatabase& in, bool commit,
                                QString* reasons) const
{
    QString error;
    PGconn* conn = openDatabaseOrSay(in.database, &error);
    if (!conn) {
        *reasons = error;
        return false;
    }
    QStringList notices;
    PQsetNoticeReceiver(conn, collectNotice, &notices);
    const QString role = sql::identifier(conn, asked.role);
    // The statements, each made by the server from the catalogue as it is
    // inside the transaction; the role's name goes in as a parameter.
    QStringList statements;
    // A database of the role's is handed back first, in the same transaction,
    // as the administrator's take-back hands it back (the rest of the
    // take-back waits for the administrator's next load or grant: it would
    // drop the schemas of users this deletion hands over).
    if (in.ownsDatabase && !asked.superuser)
        statements << schemaupgrade::databaseOwnerStep().statements;
    bool ok = sql::exec(conn, QStringLiteral("BEGIN; SET LOCAL lock_timeout = '5s'; SET LOCAL client_min_messages = warning"))
                  .commandOk();
    const auto made = [&](const QString& query, int column) {
        const sql::Result r = sql::execParams(conn, query, {asked.role});
        if (!r.tuplesOk()) {
            error = r.error();
            ok = false;
        }
        for (const QString& statement : columnOf(r, column))
            if (!statement.isEmpty())
                statements << statement;
    };
    for (int i = 0; ok && i < statements.size(); ++i) {
        const sql::Result r = sql::exec(conn, statements[i]);
        if (!r.commandOk()) {
            error = r.error();
            ok = false;
        }
    }
    statements.clear();
    if (ok)
        made(QString::fromUtf8(kRights) + QString::fromUtf8(kDependantGrants), 2);
    if (ok && asked.superuser)
        statements << QStringLiteral("REASSIGN OWNED BY %1 TO CURRENT_USER").arg(role);
    else if (ok)
        made(QString::fromUtf8(kHanded).trimmed() + QStringLiteral(
            " SELECT s FROM ("
            "SELECT 1 AS step, pg_catalog.format('ALTER %s %s OWNER TO CURRENT_USER', CASE relkind WHEN 'S' THEN 'SEQUENCE' "
            "WHEN 'm' THEN 'MATERIALIZED VIEW' WHEN 'f' THEN 'FOREIGN TABLE' ELSE 'TABLE' END, "
            "oid::pg_catalog.regclass) AS s FROM handed "
            "UNION ALL SELECT 2, pg_catalog.format('ALTER SCHEMA %I OWNER TO CURRENT_USER', nspname) FROM schemas "
            // A schema named like another role comes first on that role's
            // search path ("$user"): renamed, as the take-back renames them.
            "UNION ALL SELECT 3, pg_catalog.format('ALTER SCHEMA %I RENAME TO %I', nspname, "
            "pg_catalog.left(nspname, 40) || '_of_' || pg_catalog.left($1, 18)) FROM schemas "
            "WHERE nspname <> $1 AND EXISTS (SELECT 1 FROM pg_catalog.pg_roles x WHERE x.rolname = nspname)"
            ") t ORDER BY step, s"), 0);
    if (ok)
        made(QString::fromUtf8(kRights) + QString::fromUtf8(kRightsFromOthers), 0);
    statements << QStringLiteral("DROP OWNED BY %1").arg(role);
    for (int i = 0; ok && i < statements.size(); ++i) {
        const sql::Result r = sql::exec(conn, statements[i]);
        if (!r.commandOk()) {
            error = r.error();
            ok = false;
        }
    }
    if (ok && commit)
        ok = sql::exec(conn, QStringLiteral("COMMIT")).commandOk() || (error = connectionError(conn), false);
    else
        sql::exec(conn, QStringLiteral("ROLLBACK"));
    PQfinish(conn);
    if (!ok)
        *reasons = QStringLiteral("БД %1: %2").arg(in.database, (QStringList{error.trimmed()} + notices).join(QLatin1Char('\n')));
    return ok;
}

bool ServerAdmin::dropRole(const RoleDeletion& asked, QStringList* notes, QString* error) const
{
    if (!m_conn)
        return false;
    const QString refused = QStringLiteral("Пользователь %1 не удален, ничего не изменено:\n").arg(asked.role);
    if (!asked.exists) {
        *error = refused + QStringLiteral("такого пользователя на сервере нет.");
        return false;
    }
    // Every database is tried first; nothing is done unless all of them can be.
    QStringList reasons;
    for (const RoleDeletion::InDatabase& in : asked.databases) {
        QString why = in.unreadable.isEmpty() ? QString() : QStringLiteral("БД %1: %2").arg(in.database, in.unreadable);
        if (why.isEmpty())
            applyDeletion(asked, in, false, &why);
        if (!why.isEmpty())
            reasons << why;
    }
    if (!reasons.isEmpty()) {
        *error = refused + reasons.join(QLatin1Char('\n'));
        return false;
    }
    const QString role = sql::identifier(m_conn, asked.role);
    // The role makes nothing new while it is deleted: it may no longer log
    // in, and its sessions end (their programs say the connection is lost).
    const bool login = firstValue(m_conn, QStringLiteral("SELECT rolcanlogin FROM pg_catalog.pg_roles WHERE rolname = %1")
                                              .arg(sql::literal(m_conn, asked.role))) == QLatin1String("t");
    const auto loginAgain = [&]() {
        if (login)
            exec(QStringLiteral("ALTER ROLE %1 LOGIN").arg(role), nullptr);
    };
    QString lockError;
    if (login && !exec(QStringLiteral("ALTER ROLE %1 NOLOGIN").arg(role), &lockError)) {
        *error = refused + lockError.trimmed();
        return false;
    }
    const sql::Result ended = sql::execParams(m_conn, QStringLiteral(
        "SELECT pg_catalog.count(*) FILTER (WHERE pg_catalog.pg_terminate_backend(a.pid, 5000)) "
        "FROM pg_catalog.pg_stat_activity a WHERE a.usename = $1 AND a.pid <> pg_catalog.pg_backend_pid()"),
        {asked.role});
    const RoleDeletion now = roleDeletion(asked.role);
    if (now.objects() != asked.objects()) {
        loginAgain();
        *error = refused + QStringLiteral("то, чем владеет пользователь, изменилось после вопроса; его сеансы "
                                          "завершены. Нажмите «Удалить выбранного пользователя» еще раз.");
        return false;
    }
    QStringList done;
    for (const RoleDeletion::InDatabase& in : asked.databases) {
        QString why;
        if (!applyDeletion(asked, in, true, &why)) {
            loginAgain();
            *error = QStringLiteral("Пользователь %1 не удален:\n%2").arg(asked.role, why)
                     + (done.isEmpty() ? QString()
                                       : QStringLiteral("\nУже передано администратору и выдано заново в БД: ")
                                             + done.join(QStringLiteral(", ")));
            return false;
        }
        done << in.database;
        if (notes && in.ownsDatabase)
            *notes << QStringLiteral("БД %1 передана администратору сервера.").arg(in.database);
    }
    QString dropError;
    if (!exec(QStringLiteral("DROP ROLE %1").arg(role), &dropError)) {
        loginAgain();
        *error = QStringLiteral("Пользователь %1 не удален: %2").arg(asked.role, dropError.trimmed());
        return false;
    }
    if (notes && ended.tuplesOk() && ended.text(0, 0) != QLatin1String("0"))
        *notes << QStringLiteral("Завершено сеансов пользователя: %1.").arg(ended.text(0, 0));
    return true;
}

bool ServerAdmin::administrator() const
{
    return m_conn
        && firstValue(m_conn, QStringLiteral("SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = CURRENT_USER"))
               == QLatin1String("t");
}

QStringList ServerAdmin::sessionsIn(const QString& database) const
{
    return columnOf(sql::execParams(m_conn, QStringLiteral(
        "SELECT pg_catalog.format('пользователь %s, программа «%s», адрес %s, с %s', a.usename, a.application_name, "
        "coalesce(pg_catalog.host(a.client_addr), 'локальный'), pg_catalog.to_char(a.backend_start, 'DD.MM.YYYY HH24:MI')) "
        "FROM pg_catalog.pg_stat_activity a WHERE a.datname = $1 AND a.pid <> pg_catalog.pg_backend_pid() "
        "AND a.backend_type = 'client backend' "
        "ORDER BY a.backend_start, a.pid"), {database}));
}

QStringList ServerAdmin::tablesOf(const QString& database) const
{
    PGconn* conn = openDatabase(database);
    QStringList tables;
    if (PQstatus(conn) == CONNECTION_OK)
        tables = withRows(conn, columnOf(sql::exec(conn, QStringLiteral(
            "SELECT c.oid::pg_catalog.regclass::pg_catalog.text FROM pg_catalog.pg_class c "
            "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind IN ('r', 'p', 'm') "
            "AND n.nspname !~ '^pg_' AND n.nspname <> 'information_schema' ORDER BY n.nspname <> 'public', 1"))));
    PQfinish(conn);
    return tables;
}

bool ServerAdmin::dropDatabase(const QString& name, QString* error) const
{
    if (!m_conn)
        return false;
    const sql::Result drop = sql::exec(m_conn, QStringLiteral("DROP DATABASE %1;").arg(sql::identifier(m_conn, name)));
    if (drop.commandOk())
        return true;
    if (!error)
        return false;
    const QString refused = QStringLiteral("БД %1 не удалена: ").arg(name);
    const QString state = drop.sqlState();
    // The server waits a few seconds for sessions closing, then only counts
    // those still open: they are named.
    const QStringList others = state == QLatin1String("55006") ? sessionsIn(name) : QStringList();
    if (!others.isEmpty())
        *error = refused + QStringLiteral("к ней подключены\n  %1\nУдалить ее можно, когда они отключатся.")
                               .arg(others.join(QStringLiteral("\n  ")));
    else if (state == QLatin1String("55006"))
        *error = refused + QStringLiteral("к ней были подключены другие сеансы, они уже отключились. Удалите ее снова.");
    else if (state == QLatin1String("3D000"))
        *error = refused + QStringLiteral("ее уже нет на сервере (ее удалили в другом сеансе).");
    else if (state == QLatin1String("42501"))
        *error = refused + QStringLiteral("удалить ее может только ее владелец или администратор сервера.");
    else if (state.isEmpty())
        *error = refused + drop.error().trimmed();  // the connection, said in the module's words
    else
        *error = refused + QStringLiteral("сервер отказал.\nПодробности (сообщение сервера): ") + drop.error().trimmed();
    return false;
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
    // grant's CREATE and TEMPORARY are taken back (with the other rights,
    // below).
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
        {QStringLiteral("GRANT CONNECT ON DATABASE %2 TO %1%3;"), db},
        {QStringLiteral("GRANT USAGE ON SCHEMA public TO %1;"), QString()},
    };
    if (!tables.isEmpty())
        statements.append({QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE, REFERENCES ON TABLE %2 TO %1%3;"), tables});
    if (!sequences.isEmpty())
        statements.append({QStringLiteral("GRANT USAGE, SELECT ON SEQUENCE %2 TO %1%3;"), sequences});
    if (!audit.isEmpty())
        statements.append({QStringLiteral("GRANT SELECT ON %2 TO %1%3;"), audit});
    statements.append({QStringLiteral("GRANT ALL ON ALL FUNCTIONS IN SCHEMA public TO %1;"), QString()});
    if (!auditFunctions.isEmpty())
        statements.append({QStringLiteral("REVOKE ALL ON FUNCTION %2 FROM %1;"), auditFunctions});
    statements.append({QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT, INSERT, UPDATE, DELETE, "
                                      "REFERENCES ON TABLES TO %1;"), QString()});
    statements.append({QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT USAGE, SELECT ON SEQUENCES TO %1;"), QString()});
    // What no user holds is taken back first, as the upgrade takes it back
    // from every user; then the rights are given. The project's users, this
    // one now among them, are the only ones connecting.
    QStringList texts = schemaupgrade::revokeRightsTakenBack(db, to, sequences, audit);
    for (const auto& statement : statements)
        texts << sql::fillPlaceholders(statement.first, {to, statement.second, option});
    if (isProjectDatabase(conn))
        texts << schemaupgrade::publicRightsStep().statements;
    // All the rights or none: the first statement the server refuses takes
    // back those before it, and is named with what it would have given.
    QStringList errors;
    if (!sql::exec(conn, QStringLiteral("BEGIN")).commandOk())
        errors << connectionError(conn);
    for (const QString& text : texts) {
        if (!errors.isEmpty())
            break;
        if (!sql::exec(conn, text).commandOk())
            errors << QStringLiteral("Права пользователю %1 в БД %2 не выданы, ни одно: сервер отказал в команде\n  %3\n%4")
                          .arg(role, database, text.trimmed(), connectionError(conn).trimmed());
    }
    if (errors.isEmpty() && !sql::exec(conn, QStringLiteral("COMMIT")).commandOk())
        errors << QStringLiteral("Права пользователю %1 в БД %2 не выданы, ни одно:\n%3")
                      .arg(role, database, connectionError(conn).trimmed());
    if (!errors.isEmpty())
        sql::exec(conn, QStringLiteral("ROLLBACK"));
    PQfinish(conn);
    // Large objects are created by no user in the maintenance database either.
    if (errors.isEmpty() && !sql::exec(m_conn, schemaupgrade::largeObjectsRevokeInTurn()).commandOk())
        errors << connectionError(m_conn);
    if (!errors.isEmpty() && error)
        *error = errors.join(QLatin1Char('\n'));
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
    if (isProjectOfAnyVersion(conn)) {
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
        // The server's own workers (autovacuum) are no connections to reopen.
        QStringLiteral("SELECT usename, client_addr::pg_catalog.text FROM pg_catalog.pg_stat_activity WHERE datname = $1 "
                       "AND pid <> pg_catalog.pg_backend_pid() AND backend_type = 'client backend'"),
        {database});
    for (int i = 0; r.tuplesOk() && i < r.rows(); ++i)
        *otherConnections << QStringLiteral("Пользователь %1  Адрес %2").arg(r.text(i, 0), r.text(i, 1));
    PQfinish(conn);
    return true;
}
