#include "core/ProjectContext.h"

#include "core/BuiltInLevelMaps.h"
#include "core/ConnectionHold.h"
#include "core/HostOutput.h"
#include "core/NoConnectionText.h"
#include "core/ServerRefusal.h"
#include "core/Sql.h"

#include <QDateTime>
#include <QFileInfo>
#include <dlfcn.h>

extern "C" bool _velka_module_id();

ProjectContext& projectContext()
{
    static ProjectContext context;
    return context;
}

QString& rememberedPgDumpPath()
{
    static QString path;
    return path;
}

QString moduleFilePath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&_velka_module_id), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

ProjectContext::ProjectContext()
{
    DefaultEnumerators = {{
        {QStringLiteral("ДМ"), 1, 1},
        {QStringLiteral("ТС"), 1, 1},
        {QStringLiteral("RP"), 1, 1},
        {QStringLiteral("ТСС"), 1, 1},
        {QStringLiteral(" ГГС"), 1, 1},
        {QStringLiteral("ТСГ"), 1, 1},
        {QStringLiteral("СКВ"), 1, 1},
    }};
    for (int i = 0; i < FamilyCount; ++i)
        Enumerators[size_t(i)] = new EnumeratorSettings(DefaultEnumerators[size_t(i)]);
    initModuleFolders();
    loadLevelMaps();
}

ProjectContext::~ProjectContext()
{
    for (EnumeratorSettings*& e : Enumerators) {
        delete e;
        e = nullptr;
    }
    closeConnection();
}

void ProjectContext::initModuleFolders()
{
    initModuleFolders(moduleFilePath());
}

void ProjectContext::initModuleFolders(const QString& moduleFile)
{
    // The folder of the module file, with its trailing separator; an unknown
    // module file leaves the current folder.
    const int cut = moduleFile.lastIndexOf(QLatin1Char('/'));
    ModuleDir = cut >= 0 ? moduleFile.left(cut + 1) : QStringLiteral("./");
    TemplateDir = ModuleDir + QStringLiteral("templates");
}

void ProjectContext::loadLevelMaps()
{
    LevelMapNames.clear();
    for (int id : {TemperatureLevelMap, DeformationLevelMap, UserLevelMap})
        LevelMapNames.insert(id, builtInLevelMapName(id));
    if (!Connected)
        return;
    const sql::Result r = sql::exec(Connection, QStringLiteral("select levelmap_id, levelmap_name from levelmaps"));
    if (!r.tuplesOk()) {
        // The built-in scales stay; the project's own are not shown without a word.
        hostPrint(QStringLiteral("\nШкалы цветов проекта не прочитаны: %1").arg(serverRefusal(Connection, r).words));
        return;
    }
    for (int i = 0; i < r.rows(); ++i)
        LevelMapNames.insert(r.toInt(i, 0), r.text(i, 1));
}

QString ProjectContext::connectionString() const
{
    return QStringLiteral("hostaddr=%1 port=%2 dbname=%3 user=%4 password=%5 ")
        .arg(SQLHost, SQLPort, SQLDatabase, SQLUser, SQLPass);
}


void ProjectContext::closeConnection()
{
    if (Connection)
        PQfinish(Connection);
    Connection = nullptr;
}

bool ProjectContext::reconnect()
{
    closeConnection();
    // Without a server address there is nothing to connect to: libpq would fall
    // back to a local socket and the system user and might reach another database.
    if (SQLHost.isEmpty())
        return false;
    Connection = sql::connect(SQLHost, SQLPort, SQLDatabase, SQLUser, SQLPass);
    return PQstatus(Connection) == CONNECTION_OK;
}

namespace {

// Whether conn was opened with these parameters (the host as given: a name
// or an address). No password given is the password file's, which libpq
// read and PQpass answers: the module keeps passwords there.
bool openedWith(PGconn* conn, const QString& host, const QString& port, const QString& database, const QString& user,
                const QString& password)
{
    const auto same = [](const char* value, const QString& text) { return QString::fromUtf8(value ? value : "") == text; };
    return same(PQhost(conn), host) && same(PQport(conn), port) && same(PQdb(conn), database) && same(PQuser(conn), user)
           && (password.isEmpty() || same(PQpass(conn), password));
}

} // namespace

bool ProjectContext::checkConnection()
{
    if (Connection && PQstatus(Connection) == CONNECTION_OK) {
        // A probe of the session alone: it waits for nothing another session
        // holds, so that a table kept by a maintenance is not taken for a
        // lost connection (and the session with its drawing's hold thrown away).
        const sql::Result probe = sql::exec(Connection, QStringLiteral("SELECT 1"));
        if (probe.tuplesOk()) {
            Connected = true;
            confirmDrawingHold();
            return true;
        }
    }
    // A write began a transaction on this session: it fails with the session,
    // as a whole, instead of going on outside its transaction on a new one.
    if (connectionHeld(Connection)) {
        Connected = PQstatus(Connection) == CONNECTION_OK;
        return Connected;
    }
    // Runs, dialogs and palettes keep the project's connection: a session
    // the server dropped is opened again in place, so that each of them finds
    // it working, and none is left with a freed one.
    if (Connection && openedWith(Connection, SQLHost, SQLPort, SQLDatabase, SQLUser, SQLPass)) {
        PQreset(Connection);
        Connected = PQstatus(Connection) == CONNECTION_OK;
        if (Connected)
            confirmDrawingHold();
        return Connected;
    }
    // The parameters changed since: a new connection. The old one is never
    // freed, since code may still hold it; it stays lost for them. A hold
    // went with the old session: asked on the new one, so that its loss is
    // told and the drawing turns read-only when another holds it now.
    Connection = nullptr;
    Connected = reconnect();
    if (Connected)
        confirmDrawingHold();
    return Connected;
}

bool ProjectContext::connectDatabase()
{
    if (SQLType == 1 || SQLType == 2)
        return false;
    if (SQLType != 0) {
        Connected = false;
        return false;
    }
    if (!reconnect()) {
        Connected = false;
        return false;
    }
    // Until the load has taken out of schema public what users left in it
    // (an operator for the exact types a question compares wins over the
    // system's), the session resolves names through the system catalog
    // alone and names the project's tables with their schema; the
    // project's statements resolve through public again afterwards.
    sql::exec(Connection, QStringLiteral("SELECT pg_catalog.set_config('search_path', 'pg_catalog, pg_temp', false)"));
    if (ProjectID == -1) {
        const sql::Result r = sql::exec(Connection, QStringLiteral("SELECT project_id, name, owner, location, code FROM public.projects;"));
        if (r.tuplesOk()) {
            for (int i = 0; i < r.rows(); ++i) {
                ProjectName = r.text(i, 1);
                ProjectOwner = r.text(i, 2);
                ProjectLocation = r.text(i, 3);
                ProjectCode = r.text(i, 4);
                ProjectID = r.toInt(i, 0);
            }
        }
    }
    {
        // The switch the audit trigger reads: a row only administrators write,
        // in a table an administrator made (a view of that name a user made
        // in an earlier version would run his code for whoever reads it).
        const sql::Result made = sql::exec(Connection, QStringLiteral(
            "SELECT r.rolsuper AND c.relkind = 'r' FROM pg_catalog.pg_class c "
            "JOIN pg_catalog.pg_roles r ON r.oid = c.relowner "
            "WHERE c.relnamespace = 'public'::pg_catalog.regnamespace AND c.relname = 'audit_settings';"));
        const bool administrators = made.tuplesOk() && made.rows() > 0 && made.text(0, 0) == QLatin1String("t");
        const sql::Result r = administrators
                                  ? sql::exec(Connection, QStringLiteral("SELECT enabled FROM public.audit_settings;"))
                                  : sql::Result();
        if (r.tuplesOk() && r.rows() > 0)
            AuditEnabled = r.text(0, 0) == QLatin1String("t");
    }
    {
        const sql::Result r = sql::exec(Connection,
            QStringLiteral("SELECT usesuper FROM pg_catalog.pg_user WHERE usename = current_user;"));
        if (r.tuplesOk() && r.rows() > 0)
            Superuser = r.text(0, 0) == QLatin1String("t");
    }
    Connected = checkTableAccess({QStringLiteral("projects"), QStringLiteral("objects"),
                                  QStringLiteral("subobjects"), QStringLiteral("positions")});
    sql::exec(Connection, QStringLiteral("SELECT pg_catalog.set_config('search_path', 'public, pg_temp', false)"));
    return Connected;
}

bool ProjectContext::checkTableAccess(const QStringList& tables)
{
    if (!Connection || PQstatus(Connection) != CONNECTION_OK)
        return false;
    for (const QString& table : tables) {
        const sql::Result r = sql::exec(Connection,
            QStringLiteral("SELECT 1 FROM public.%1 LIMIT 0;").arg(sql::identifier(Connection, table)));
        if (!r.ok()) {
            // In the system's words: a table another session keeps whole is
            // named with who keeps it, as at every other wait.
            const QString why = r.sqlState() == QLatin1String("42501")
                                    ? QStringLiteral("нет прав на чтение таблицы: права дает администратор сервера или "
                                                     "владелец проекта")
                                    : sql::refusalWords(r, Connection);
            hostPrint(QStringLiteral("Проверка прав доступа к '%1': ОШИБКА (%2)\n").arg(table, why));
            return false;
        }
    }
    return true;
}

bool ProjectContext::checkConnectionOr(const QString& missing)
{
    if (checkConnection())
        return true;
    hostPrint(noConnectionText(missing, SQLHost, SQLPort));
    return false;
}

bool ProjectContext::checkConnectionAndPosition()
{
    if (!checkConnectionOr(QStringLiteral("Не установлено соединение с базой данных")))
        return false;
    if (PositionID == -1) {
        hostPrint(QStringLiteral("Не выбрана текущая позиция с базой данных"));
        return false;
    }
    return true;
}

bool ProjectContext::setAuditEnabled()
{
    // Applies at once to every connection; the trigger logs the switch itself.
    const sql::Result r = sql::execParams(Connection, QStringLiteral("UPDATE audit_settings SET enabled = $1"),
                                          {AuditEnabled ? QStringLiteral("false") : QStringLiteral("true")});
    if (!r.commandOk())
        return false;
    AuditEnabled = !AuditEnabled;
    return true;
}

bool ProjectContext::saveProjectToDb()
{
    if (!checkConnection())
        return true;
    const sql::Result ids = sql::exec(Connection, QStringLiteral("select project_id from projects"));
    sql::Result written;
    if (!ids.tuplesOk() || ids.rows() == 0) {
        ProjectID = int(QDateTime::currentSecsSinceEpoch());
        written = sql::exec(Connection,
                  QStringLiteral("INSERT INTO projects (project_id, name, owner, location, code) "
                                 "OVERRIDING SYSTEM VALUE VALUES (%1, %2, %3, %4, %5)")
                      .arg(QString::number(ProjectID), sql::literal(Connection, ProjectName),
                           sql::literal(Connection, ProjectOwner), sql::literal(Connection, ProjectLocation),
                           sql::literal(Connection, ProjectCode)));
    } else {
        ProjectID = ids.toInt(0, 0);
        written = sql::exec(Connection,
                  QStringLiteral("UPDATE projects SET (name, owner, location, code) = (%1,%2,%3,%4) WHERE project_id = %5")
                      .arg(sql::literal(Connection, ProjectName), sql::literal(Connection, ProjectOwner),
                           sql::literal(Connection, ProjectLocation), sql::literal(Connection, ProjectCode),
                           QString::number(ProjectID)));
    }
    // A role that may only read the project is told that its change did not reach the database.
    if (written.commandOk())
        return true;
    hostPrint(QStringLiteral("\nОшибка записи в базу данных:\n%1\n").arg(written.error()));
    return false;
}
