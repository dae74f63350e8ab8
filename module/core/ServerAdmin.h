#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <libpq-fe.h>

// Administration of the PostgreSQL server that holds the project databases,
// on a connection of its own to the maintenance database "postgres": login
// roles, databases with their owner, size and audit switch, privileges.
// Names reach the server as quoted identifiers, passwords as literals. Every
// connection runs with the search path "pg_catalog, pg_temp" and names each
// object with its schema: the administrator's rights never run a user's code.
class ServerAdmin
{
public:
    struct Credentials
    {
        QString host, port, user, password;
    };
    // One database as listed: tables, rows and audit hold "-" when the
    // database cannot be opened or the value cannot be read; rows and audit
    // are read only from a project database (its audit switch a table of
    // public owned by a superuser), any other shows "-". The owner is the
    // project's owners (see setOwner) joined by ", ", or the database's
    // owner when the project has none.
    // reach names who may connect to it: "все пользователи сервера (PUBLIC)",
    // or the login roles that may besides the administrators.
    struct Database
    {
        QString name, owner, reach;
        QString tables = QStringLiteral("-");
        QString rows = QStringLiteral("-");
        QString audit = QStringLiteral("-");
    };

    ServerAdmin() = default;
    ~ServerAdmin();
    ServerAdmin(const ServerAdmin&) = delete;
    ServerAdmin& operator=(const ServerAdmin&) = delete;

    // Replaces the connection; false with the libpq message on failure.
    bool connect(const Credentials& credentials, QString* error);
    void disconnect();
    bool connected() const { return m_conn != nullptr; }
    PGconn* connection() const { return m_conn; }
    const Credentials& credentials() const { return m_credentials; }

    // The login role names, in name order (empty when the query fails).
    QStringList roles() const;
    // The databases that are not templates, in name order.
    QVector<Database> databases() const;

    // Runs one statement; false with the server's message.
    bool exec(const QString& statement, QString* error) const;

    // The password is sent hashed (SCRAM-SHA-256), never in clear text. The
    // role may log in and nothing more (no CREATEDB).
    bool createRole(const QString& name, const QString& password, QString* error) const;
    // What dropRole removes or hands over, one line each: "БД x (перейдет
    // администратору)" for a database the role owns, "БД x:
    // <object>" for an object of the role's own in database x.
    QStringList ownedBy(const QString& name) const;
    // Hands the databases the role owns to the administrator, drops the
    // role's objects and privileges in every database that can be opened (none
    // of them is handed to the administrator: a function of the role's would
    // then run as a superuser), then drops the role. The caller confirms
    // ownedBy() first. Databases where that fails are listed in warnings.
    bool dropRole(const QString& name, QStringList* warnings, QString* error) const;
    bool dropDatabase(const QString& name, QString* error) const;
    // Grants connecting to the database (no CREATE on it, no temporary
    // tables), the use of its public schema, reading and writing of its tables
    // (also those made later; the audit log only to read), the next values of
    // its sequences (no setval) and its functions; the project's users alone
    // connect to it from then on. Nothing that would let the role run code as
    // another or lose rows unlogged: no CREATE in the schema or the database, no triggers, no
    // TRUNCATE, no calling of the audit's trigger function, no writing of the
    // audit log or its switch. The database is taken back first (see
    // handBack), what that did said in notes. False with the server's
    // messages when a grant fails or the database cannot be opened.
    bool grantAll(const QString& database, const QString& role, QStringList* notes, QString* error) const;
    // Makes the role an owner of the project in the database: full rights
    // that the owner may pass on to other users and take back from them.
    // The database itself stays the administrator's (its owner in PostgreSQL
    // could grant themselves anything in it, drop it or set what every
    // session in it runs with); one that an earlier version handed to a
    // user is taken back with every setting left in it, said in notes.
    bool setOwner(const QString& database, const QString& role, QStringList* notes, QString* error) const;
    // Switches the audit of the database on or off (its audit_settings row,
    // which the trigger reads at once) and lists the other connections to it.
    // A database that is no project database is refused unchanged.
    bool setAudit(const QString& database, bool on, QStringList* otherConnections, QString* error) const;

    // The audit value shown for a database: "on" or "off" from its switch; a
    // database without one is no project database and shows "-".
    static QString auditQuery();

private:
    bool grantRights(const QString& database, const QString& role, bool manage, QStringList* notes,
                     QString* error) const;
    // Takes a project database back for the administrator as the
    // administrator's load does (schemaupgrade::takeBack): the database and
    // schema public, the settings a former owner left, the schemas of users,
    // the rights given to PUBLIC; each thing done is said in notes. Of
    // another database only the database itself and its owner's settings.
    bool handBack(const QString& database, QStringList* notes, QString* error) const;
    // A connection to one database with the administrator's credentials;
    // the caller finishes it.
    PGconn* openDatabase(const QString& database) const;
    // The same, or null with "Не удалось подключиться к БД …" and libpq's
    // reason in error when it cannot be opened.
    PGconn* openDatabaseOrSay(const QString& database, QString* error) const;

    Credentials m_credentials;
    PGconn* m_conn = nullptr;
};
