#pragma once

#include "core/RowsRead.h"
#include "core/Sql.h"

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
    // The TLS settings are the dialog's: the open project's, or those asked
    // for when none is open.
    struct Credentials
    {
        QString host, port, user, password;
        sql::ConnectionSecurity security;
    };
    // One database as listed: tables, rows and audit hold "-" when the
    // database cannot be opened or the value cannot be read; rows and audit
    // are read only from a project database (its audit switch a table of
    // public owned by a superuser), any other shows "-". The owner is the
    // project's owners (see setOwner) joined by ", ", or the database's
    // owner when the project has none.
    // reach names who may connect to it: "все пользователи сервера (PUBLIC)",
    // or the login roles that may besides the administrators.
    // A project database whose rows could not be counted (a table another
    // session holds) shows kUnreadCount as its rows, and unread says why.
    struct Database
    {
        QString name, owner, reach;
        QString tables = QStringLiteral("-");
        QString rows = QStringLiteral("-");
        QString audit = QStringLiteral("-");
        QString unread;
    };
    static inline const QString kUnreadCount = QStringLiteral("не прочитано");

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

    // The login role names, in name order; the refusal when the server gave none.
    RowsRead<QStringList> roles() const;
    // The databases that are not templates, in name order; the refusal when
    // the server gave no list.
    RowsRead<QVector<Database>> databases() const;

    // Runs one statement; false with the server's message.
    bool exec(const QString& statement, QString* error) const;

    // The password is sent hashed (SCRAM-SHA-256), never in clear text. The
    // role may log in and nothing more (no CREATEDB).
    bool createRole(const QString& name, const QString& password, QString* error) const;
    // What deleting a role does, read from the catalogue of every database
    // it has anything in before anything changes. The role's tables (with
    // their rows), sequences and the schemas holding anything that stays are
    // handed to the administrator, as are the databases it owns; its code
    // (functions, views, types…) is dropped: a function of the role's own
    // given to a superuser, a SECURITY DEFINER one above all, would run with
    // the superuser's rights for whoever calls it. A superuser's objects all
    // go to the administrator (they already ran as a superuser). Rights that
    // others hold by the role's grants are given anew by the administrator.
    struct RoleDeletion
    {
        struct InDatabase
        {
            QString database;
            bool ownsDatabase = false;    // the database itself is the role's
            QString tables, rows;         // of a database the role owns
            QStringList tablesHanded;     // "public.t — 12 строк"
            QStringList handed;           // schemas, sequences… handed over
            QStringList dropped;          // as the server describes them
            QStringList dependants;       // users whose rights the role gave
            QStringList holds;            // drawings the role's sessions hold
            QString unreadable;           // why the database could not be read
        };
        QString role;
        bool exists = false;
        bool superuser = false;
        QStringList sessions;             // the role's live sessions
        QVector<InDatabase> databases;

        // The question's lines after "Удалить пользователя x?"; empty when
        // deleting the role touches nothing else.
        QStringList lines() const;
        // What is handed over, dropped or given anew, without row counts,
        // sessions and holds: the deletion goes on only while this is what
        // the question showed.
        QStringList objects() const;
    };
    RoleDeletion roleDeletion(const QString& name) const;
    // Deletes the role as asked (what roleDeletion read when the question
    // was put), all or nothing: every database is tried first in a
    // transaction rolled back; only when all of them and nothing changed
    // since the question, the role's sessions are ended (it may no longer log
    // in), each database is handed over and given anew, and the role is
    // dropped. False with the server's reasons, warnings included, and
    // nothing done (the role logs in again) when any database refuses; what
    // was done is said in notes.
    bool dropRole(const RoleDeletion& asked, QStringList* notes, QString* error) const;
    // Whether the dialog's user is an administrator of the server (a superuser).
    bool administrator() const;
    // The sessions connected to the database but the dialog's own, one line
    // each: the user, the program, the address and since when.
    QStringList sessionsIn(const QString& database) const;
    // The tables of the database (public's first) with their rows counted,
    // "public.t — 12 строк"; empty when it cannot be opened.
    QStringList tablesOf(const QString& database) const;
    // A database with sessions of others is not dropped: the refusal names
    // them (the server would only count them). Every refusal is said in the
    // system's words; one not known here carries the server's message as
    // details.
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
    // The tables, rows and audit of the database on conn, as databases() lists them.
    static void readCounts(PGconn* conn, Database* db);
    // One database's part of roleDeletion, read on conn.
    void readDeletion(PGconn* conn, const QString& role, bool superuser, RoleDeletion::InDatabase* in) const;
    // Runs the deletion's statements for one database in a transaction,
    // committed or rolled back; false with the server's reasons.
    bool applyDeletion(const RoleDeletion& asked, const RoleDeletion::InDatabase& in, bool commit,
                       QString* reasons) const;

    Credentials m_credentials;
    PGconn* m_conn = nullptr;
};
