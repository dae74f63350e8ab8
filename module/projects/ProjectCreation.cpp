/*
 * Carries out the steps of making a project database: testing the server, creating or dropping the
 * database, running the schema script, storing the projection, and preparing a folder and the
 * projection list. Testing, creating, dropping and running the script each open a connection of
 * their own from the login and finish it on return, while the projection is stored on a connection
 * the caller supplies. The order matters: the script connects to the new database, so that must
 * exist, and the projection needs the spatial_ref_sys table in place.
 */
#include "projects/ProjectCreation.h"

#include "core/ConnectionFailure.h"
#include "core/SQLForm.h"
#include "core/RowsRead.h"
#include "core/Sql.h"
#include "core/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

namespace projectCreation {

// One first character plus up to 62 more makes 63, the longest name PostgreSQL keeps by default.
// "site_1" passes, "1site" and "Site" do not.
const char* const kDatabaseNamePattern = "^[a-z_][a-z0-9_]{0,62}$";
// The same rule in words for the user; it has to change together with the pattern.
const char* const kDatabaseNameRule =
    "Строчные латинские буквы, цифры и знак _, не более 63 знаков; первый знак не цифра.";

// The pieces join into one string, so the space ending a piece keeps its last parameter apart from
// the next.
const char* const kDefaultProj4 =
    "+proj=tmerc +lat_0=0 +lon_0=78.05 +k=1 +x_0=4500000 +y_0=-5811057.63 +ellps=krass "
    "+towgs84=23.57,-140.95,-79.8,0,0.35,0.79,-0.22 +units=m +no_defs +type=crs";

namespace {

// A connection that finishes itself.
struct Connection
{
    // Owned: the destructor finishes it, so the pointer passed to the sql helpers is only lent for
    // the scope. A copy of the struct would finish the same connection twice.
    PGconn* conn;
    explicit Connection(PGconn* c) : conn(c) {}
    ~Connection() { PQfinish(conn); }
    bool ok() const { return conn && PQstatus(conn) == CONNECTION_OK; }
    QString error() const { return decodeServerText(QByteArray(PQerrorMessage(conn))); }
};

// Runs the statement (made on the connection, which quotes its names) on the
// server's "postgres" database; false with the server's message.
bool execOnMaintenanceDatabase(const ServerLogin& login, QString* error,
                               const std::function<QString(PGconn*)>& statement)
{
    // A database can't be created from inside itself, nor dropped while connected to it, so these
    // statements run from "postgres".
    const Connection c(connectTo(login, QStringLiteral("postgres")));
    if (!c.ok()) {
        *error = c.error();
        return false;
    }
    // The statement is built only now because quoting an identifier needs the live connection.
    const sql::Result r = sql::exec(c.conn, statement(c.conn));
    if (r.commandOk())
        return true;
    *error = decodeServerText(QByteArray(PQresultErrorMessage(r.get())));
    return false;
}

} // namespace

QString decodeServerText(const QByteArray& bytes)
{
    return sql::serverText(bytes);
}

// The caller must finish the connection returned, also when connecting failed; the functions here
// leave that to Connection.
PGconn* connectTo(const ServerLogin& login, const QString& database)
{
    return sql::connect(login.host, login.port, database, login.user, login.password, 3);
}

bool isValidDatabaseName(const QString& name)
{
    // Static, so the expression is compiled once, on the first call.
    static const QRegularExpression pattern{QString::fromLatin1(kDatabaseNamePattern)};
    return pattern.match(name).hasMatch();
}

// The checks run from the most basic to the most specific and the first that fails ends the test,
// with the paragraphs gathered so far telling how far it got. serverOk means that login, rights
// and PostGIS are in order; ok also requires a free name. A good server with the name taken gives
// serverOk true and ok false.
TestOutcome testServer(const ServerLogin& login, const QString& database)
{
    TestOutcome out;
    out.paragraphs << connectionTargetText(login.host, login.port, QString(), login.user);
    const Connection c(connectTo(login, QStringLiteral("postgres")));
    if (!c.ok()) {
        out.paragraphs << QStringLiteral("\n")
                       << QStringLiteral("Ошибка подключения: \n")
                              + connectionFailureText(c.conn, login.host, login.port, QStringLiteral("postgres"), login.user,
                                                      login.password);
        return out;
    }
    out.paragraphs << QStringLiteral("Подключение успешно. \n");
    // A check the server refused is no answer: the test ends saying why,
    // never taking it for "not a superuser", "no PostGIS" or "name free".
    const auto refused = [&out, &c](const sql::Result& r) {
        out.paragraphs << QStringLiteral("Проверка не выполнена: %1\n").arg(serverRefusal(c.conn, r).words);
        return out;
    };
    {
        const sql::Result r = sql::exec(c.conn, QStringLiteral("SELECT usesuper FROM pg_user WHERE usename = current_user;"));
        if (!r.tuplesOk())
            return refused(r);
        // The server sends a boolean as the text "t" or "f". No row for the current user counts as
        // lacking the right.
        if (!(r.rows() > 0 && r.text(0, 0) == QLatin1String("t"))) {
            out.paragraphs << QStringLiteral("Пользователь не является суперпользователем.\n"
                                             "Для создания базы данных необходимы права суперпользователя.\n");
            return out;
        }
    }
    {
        // This view lists what the server could install, so PostGIS need not be present in
        // "postgres" itself.
        const sql::Result r = sql::exec(c.conn, QStringLiteral("SELECT 1 FROM pg_available_extensions WHERE name = 'postgis';"));
        if (!r.tuplesOk())
            return refused(r);
        if (r.rows() == 0) {
            out.paragraphs << QStringLiteral("Расширение PostGIS не установлено на сервере.\n"
                                             "Установите PostGIS перед созданием проекта.\n");
            return out;
        }
    }
    // Set before the name is looked up, so a taken name or a refused lookup does not undo the
    // verdict on the server.
    out.serverOk = true;
    // The name goes as a parameter and is compared exactly, including case.
    const sql::Result r = sql::execParams(c.conn, QStringLiteral("select datname from pg_database where datname=$1"), {database});
    if (!r.tuplesOk())
        return refused(r);
    if (r.rows() > 0) {
        out.paragraphs << QStringLiteral("База данных уже существует. \n");
        return out;
    }
    out.paragraphs << QStringLiteral("База данных свободна. \n") << QStringLiteral("Всё хорошо, можно создавать базу данных. \n");
    out.ok = true;
    return out;
}

// Names can't be bound as parameters in CREATE DATABASE, so they are quoted as identifiers. Both
// are put in by a single arg call, which keeps a "%2" inside the first name from being replaced.
bool createDatabase(const ServerLogin& login, const QString& database, QString* error)
{
    return execOnMaintenanceDatabase(login, error, [&database, &login](PGconn* conn) {
        return QStringLiteral("CREATE DATABASE %1 WITH OWNER = %2 ENCODING = 'UTF8';")
            .arg(sql::identifier(conn, database), sql::identifier(conn, login.user));
    });
}

bool dropDatabase(const ServerLogin& login, const QString& database, QString* error)
{
    return execOnMaintenanceDatabase(login, error, [&database](PGconn* conn) {
        // FORCE ends other sessions on the database, which would otherwise make the drop fail. A
        // database that does not exist is still an error, since there is no IF EXISTS.
        return QStringLiteral("DROP DATABASE %1 WITH (FORCE);").arg(sql::identifier(conn, database));
    });
}

bool runSchemaScript(const ServerLogin& login, const QString& database, const QString& scriptPath, QString* error)
{
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Не могу открыть файл '%1'").arg(scriptPath);
        return false;
    }
    // The file is read before connecting, so a bad path is reported without touching the server.
    const QByteArray script = file.readAll();
    const Connection c(connectTo(login, database));
    if (!c.ok()) {
        *error = c.error();
        return false;
    }
    // The script is sent as a whole, in UTF-8, to the project's database and not to "postgres".
    const sql::Result r = sql::exec(c.conn, QString::fromUtf8(script));
    if (r.ok())
        return true;
    *error = c.error();
    return false;
}

// Row 9999 is updated when present and inserted when not, so storing again replaces the definition
// instead of failing on a duplicate key. An empty definition is refused before any query runs.
bool storeProjectProjection(PGconn* conn, const QString& proj4)
{
    if (proj4.isEmpty())
        return false;
    const sql::Result found = sql::exec(conn, QStringLiteral("select srid, auth_name, auth_srid from spatial_ref_sys where srid = 9999"));
    // Without an answer there is no telling which of the two statements fits, so nothing is
    // written.
    if (!found.tuplesOk())
        return false;
    const QString statement = found.rows() > 0
        ? QStringLiteral("update spatial_ref_sys set (srid, auth_name, auth_srid, proj4text) = (9999,'VELKA',9999,$1) where srid=9999")
        : QStringLiteral("insert into spatial_ref_sys (srid, auth_name, auth_srid, proj4text) values (9999,'VELKA',9999,$1)");
    return sql::execParams(conn, statement, {proj4}).commandOk();
}

bool createFolder(const QString& path)
{
    if (QFileInfo(path).isDir())
        return true;
    // mkdir makes the last level only: for "a/b" the folder "a" must exist, else the result is
    // false. A plain file of that name fails here too.
    return QDir().mkdir(path);
}

QVector<QPair<QString, QString>> readProjectionList(const QString& path, bool* found)
{
    QVector<QPair<QString, QString>> out;
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly | QIODevice::Text);
    // `found` is optional and separates a file that did not open from one that holds no entries;
    // both may give an empty list.
    if (found)
        *found = opened;
    if (!opened)
        return out;
    return parseProjectionList(QString::fromUtf8(file.readAll()));
}

} // namespace projectCreation
