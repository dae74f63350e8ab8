#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <libpq-fe.h>

// Administration of the PostgreSQL server that holds the project databases,
// on a connection of its own to the maintenance database "postgres": login
// roles, databases with their owner, size and audit switch, privileges.
// Names reach the server as quoted identifiers, passwords as literals.
class ServerAdmin
{
public:
    struct Credentials
    {
        QString host, port, user, password;
    };
    // One database as listed: tables, rows and audit hold "-" when the
    // database cannot be opened or the value cannot be read.
    struct Database
    {
        QString name, owner;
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

    bool createRole(const QString& name, const QString& password, QString* error) const;
    // Hands the role's objects in every database that can be opened to the
    // administrator, drops what is left of them there, then drops the role.
    // Databases where that fails are listed in warnings.
    bool dropRole(const QString& name, QStringList* warnings, QString* error) const;
    bool dropDatabase(const QString& name, QString* error) const;
    // Grants everything on the database, then on its public schema, tables,
    // sequences and functions (also those made later). False with the message
    // when the database-level grant fails or the database cannot be opened;
    // the schema-level failures go to errors.
    bool grantAll(const QString& database, const QString& role, QStringList* errors, QString* error) const;
    bool setOwner(const QString& database, const QString& role, QString* error) const;
    // Sets app.audit_enabled of the database ("on" or "off") and lists the
    // other connections to it, which keep the old value until they reconnect.
    bool setAudit(const QString& database, bool on, QStringList* otherConnections, QString* error) const;

    // The audit value shown for a database: an unset or empty setting means on.
    static QString auditQuery();

private:
    // A connection to one database with the administrator's credentials;
    // the caller finishes it.
    PGconn* openDatabase(const QString& database) const;

    Credentials m_credentials;
    PGconn* m_conn = nullptr;
};
