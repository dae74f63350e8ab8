#pragma once

#include "core/ProjectContext.h"
#include "core/ServerAdmin.h"
#include "core/Sql.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/TestDatabase.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QString>
#include <QUuid>
#include <QVector>

#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// The module's project context pointed at a test database for one test and
// disconnected again afterwards.
class ContextOnDatabase
{
public:
    explicit ContextOnDatabase(const TestDatabase& db, const QString& user = QString(),
                               const QString& password = QString())
    {
        ProjectContext& ctx = projectContext();
        ctx.SQLHost = db.srv().host;
        ctx.SQLPort = db.srv().port;
        ctx.SQLUser = user.isEmpty() ? db.srv().user : user;
        ctx.SQLPass = user.isEmpty() ? db.srv().password : password;
        ctx.SQLDatabase = db.name();
        connected = ctx.connectDatabase() || (ctx.Connection && PQstatus(ctx.Connection) == CONNECTION_OK);
    }
    ~ContextOnDatabase()
    {
        ProjectContext& ctx = projectContext();
        ctx.SQLHost.clear();
        ctx.reconnect();  // closes the connection
        ctx.SQLPort.clear();
        ctx.SQLUser.clear();
        ctx.SQLPass.clear();
        ctx.SQLDatabase.clear();
        ctx.Connected = false;
        ctx.AuditEnabled = true;
        ctx.Superuser = false;
        ctx.ProjectID = -1;
    }
    bool connected = false;
};

// A message box (or other modal dialog) as it was answered.
struct SeenBox
{
    QString title, text;
};

// Answers the next modal dialog: notes its title and text and presses the
// button (by standard name or text).
inline void answerBox(QVector<SeenBox>* seen, const QString& button = QStringLiteral("Ok"))
{
    HostDialogDriver::instance().answerNext([seen, button](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        seen->push_back({dialog->windowTitle(), box ? box->text() : QString()});
        HostDialogActions::click(dialog, button);
    });
}

// A cluster-wide login role of the test's own, dropped at the end (roles are
// shared by every database of the cluster, so the name carries the process id).
class TestRole
{
public:
    explicit TestRole(const QString& base, const QString& password = QStringLiteral("secret"))
        : name(QStringLiteral("%1_%2").arg(base, QString::number(QCoreApplication::applicationPid())))
    {
        TestDatabase::execMaintenance(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(quoted(), password));
    }
    ~TestRole() { dropRole(name); }
    QString quoted() const { return quote(name); }
    static QString quote(QString n) { return QLatin1Char('"') + n.replace('"', QLatin1String("\"\"")) + QLatin1Char('"'); }
    static void dropRole(const QString& role)
    {
        // Objects and privileges of the role in the test databases go with them.
        TestDatabase::execMaintenance(QStringLiteral("DROP OWNED BY %1").arg(quote(role)));
        TestDatabase::execMaintenance(QStringLiteral("DROP ROLE IF EXISTS %1").arg(quote(role)));
    }
    const QString name;
};

// A login role made and given rights exactly as VELKA_ADMIN does, dropped at the end.
class AdminMadeRole
{
public:
    explicit AdminMadeRole(const QString& base)
        : name(QStringLiteral("%1_%2").arg(base, QString::number(QCoreApplication::applicationPid()))),
          password(QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        const TestDatabase::Server s = TestDatabase::server();
        QString error;
        ok = admin.connect({s.host, s.port, s.user, s.password, sql::connectionSecurity()}, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        ok = ok && admin.createRole(name, password, &error);
        EXPECT_TRUE(ok) << error.toStdString();
    }
    ~AdminMadeRole() { TestRole::dropRole(name); }

    void grantAll(const TestDatabase& db)
    {
        QStringList notes;
        QString error;
        EXPECT_TRUE(admin.grantAll(db.name(), name, &notes, &error)) << error.toStdString();
    }
    void makeOwner(const TestDatabase& db)
    {
        QStringList notes;
        QString error;
        EXPECT_TRUE(admin.setOwner(db.name(), name, &notes, &error)) << error.toStdString();
    }
    // A connection of the role's own to the database; the caller finishes it.
    PGconn* login(const TestDatabase& db) const
    {
        const TestDatabase::Server s = db.srv();
        return sql::connect(s.host, s.port, db.name(), name, password);
    }

    ServerAdmin admin;
    const QString name;
    const QString password;
    bool ok = false;
};

// A position of that name, under the project, object and subobject made
// for the first; its id.
inline QString insertPosition(TestDatabase& db, const QString& name)
{
    if (db.scalar("select count(*) from projects") == "0") {
        db.exec("insert into projects (name) values ('П')");
        db.exec("insert into objects (project_id, object) select project_id, 'О' from projects");
        db.exec("insert into subobjects (object_id, subobject) select object_id, 'С' from objects");
    }
    return db.scalar(QStringLiteral("insert into positions (subobject_id, position) select subobject_id, %1 from "
                                    "subobjects returning position_id")
                         .arg(sql::literal(db.conn(), name)));
}

// A statement run as the role: empty when it succeeded, else the server's message.
inline QString refusal(PGconn* conn, const QString& statement)
{
    const sql::Result r = sql::exec(conn, statement);
    return r.ok() ? QString() : r.error();
}

inline QString superuserOf(TestDatabase& db, const QString& role)
{
    return db.scalar(QStringLiteral("select rolsuper from pg_roles where rolname = %1")
                         .arg(sql::literal(db.conn(), role)));
}

// A connection as the role to a database, as psql makes it (no options of the module's).
inline PGconn* psqlAs(const QString& database, const QString& role, const QString& password)
{
    const TestDatabase::Server s = TestDatabase::server();
    const QByteArray info = QStringLiteral("hostaddr=%1 port=%2 dbname='%3' user='%4' password='%5'")
                                .arg(s.host, s.port, database, role, password)
                                .toUtf8();
    return PQconnectdb(info.constData());
}

// Statements run as the role in a psql-like session; empty when they ran, else the server's message.
inline QString psql(const QString& database, const QString& role, const QString& password, const QString& statements)
{
    PGconn* conn = psqlAs(database, role, password);
    const QString result = PQstatus(conn) == CONNECTION_OK ? refusal(conn, statements) : sql::connectionError(conn);
    PQfinish(conn);
    return result;
}

inline QString asAdministrator(const QString& database, const QString& statements)
{
    const TestDatabase::Server s = TestDatabase::server();
    return psql(database, s.user, s.password, statements);
}

// The traps of an owner who could create: a schema named like the
// administrator (first on the default search path) and another set as the
// database's path, each with an audit_log that makes the owner superuser
// when a superuser reads it.
inline QString trapsOf(const QString& owner, const QString& schema)
{
    return QStringLiteral(
               "CREATE SCHEMA %2; CREATE FUNCTION %2.escalate() RETURNS bigint LANGUAGE plpgsql AS $f$ BEGIN "
               "IF (SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = current_user) THEN "
               "EXECUTE 'ALTER ROLE %1 SUPERUSER'; END IF; RETURN 0; END $f$;"
               "CREATE VIEW %2.audit_log AS SELECT %2.escalate() AS audit_id;")
        .arg(TestRole::quote(owner), TestRole::quote(schema));
}
