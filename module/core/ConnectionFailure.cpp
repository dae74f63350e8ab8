/*
 * Turns a failed libpq connection into a message in Russian. The error text is matched against
 * known English fragments, the TLS ones first, and the first match decides the cause. When libpq
 * reports that a password was needed, a second connection to the same server may replace that
 * cause with a missing database. A text that matches nothing gets a general sentence with the raw
 * message after it.
 */
#include "core/ConnectionFailure.h"

#include "core/PgPassFile.h"
#include "core/Sql.h"

namespace {

// Whether the server has the database: 1 yes, 0 no, -1 cannot tell.
int databaseExists(const QString& host, const QString& port, const QString& database, const QString& user,
                   const QString& password)
{
    // Goes to the postgres database, since the one asked about may not be there to connect to.
    PGconn* probe = sql::connect(host, port, QStringLiteral("postgres"), user, password, 3);
    // Stays -1 when the probe cannot connect or its query fails, so that neither is taken for a
    // missing database.
    int found = -1;
    if (PQstatus(probe) == CONNECTION_OK) {
        const sql::Result r = sql::execParams(probe, QStringLiteral("select 1 from pg_database where datname = $1"),
                                              {database});
        if (r.tuplesOk())
            found = r.rows() > 0 ? 1 : 0;
    }
    // A connection that failed has to be finished too: libpq allocates the PGconn either way.
    PQfinish(probe);
    return found;
}

// The TLS settings the connection took: the project's, else libpq's environment.
QString settingOr(const QString& projects, const char* variable)
{
    // An unset variable gives an empty string, so a mode set nowhere shows as empty quotes in the
    // messages.
    return projects.isEmpty() ? qEnvironmentVariable(variable) : projects;
}

// Why a connection's TLS was refused, in the system's words; empty when it was not.
QString securityCauseOf(const QString& message, const sql::ConnectionSecurity& security, const QString& host,
                        const QString& port)
{
    const auto has = [&message](const char* text) { return message.contains(QLatin1String(text), Qt::CaseInsensitive); };
    const QString mode = settingOr(security.mode, "PGSSLMODE");
    const QString rootCertificate = settingOr(security.rootCertificate, "PGSSLROOTCERT");
    if (has("invalid sslmode value"))
        return QStringLiteral("Неизвестный режим защиты соединения \"%1\". Допустимы: %2.")
            .arg(mode, sql::sslModes().join(QStringLiteral(", ")));
    if (has("server does not support SSL"))
        return QStringLiteral("Сервер %1 (порт %2) не поддерживает защищенное соединение (TLS), а проект его требует "
                              "(режим \"%3\").")
            .arg(host, port, mode);
    // Both fragments are needed: "does not exist" alone also ends the server's messages about a
    // missing role or database. With no path set, the text names libpq's default file in the home
    // directory.
    if (has("root certificate file") && has("does not exist"))
        return QStringLiteral("Нет файла корневого сертификата \"%1\", которым проверяется сертификат сервера "
                              "(режим \"%2\"). Укажите файл в параметрах подключения проекта.")
            .arg(rootCertificate.isEmpty() ? QStringLiteral("~/.postgresql/root.crt") : rootCertificate, mode);
    if (has("could not read root certificate file"))
        return QStringLiteral("Файл \"%1\" не читается как корневой сертификат.").arg(rootCertificate);
    if (has("certificate verify failed"))
        return QStringLiteral("Сертификат сервера %1 не подтвержден корневым сертификатом \"%2\": соединение не "
                              "установлено.")
            .arg(host, rootCertificate);
    if (has("does not match host name"))
        return QStringLiteral("Сертификат сервера выдан не на имя \"%1\": соединение не установлено (режим "
                              "verify-full проверяет имя сервера).")
            .arg(host);
    // Empty tells causeOf to go on with the failures that have nothing to do with TLS.
    return QString();
}

// The cause in the system's words, from libpq's or the server's text (these
// are in English unless the server was set up otherwise); empty when the text
// is not one of the known failures.
QString causeOf(const QString& message, const sql::ConnectionSecurity& security, const QString& host,
                const QString& port, const QString& database, const QString& user)
{
    const auto has = [&message](const char* text) { return message.contains(QLatin1String(text), Qt::CaseInsensitive); };
    // Checked first, so a message that holds both a TLS refusal and another failure is reported as
    // the TLS one.
    const QString cause = securityCauseOf(message, security, host, port);
    if (!cause.isEmpty())
        return cause;
    // PostgreSQL answers the same for a wrong password and for an unknown user under password
    // authentication, so the text has to name both possibilities.
    if (has("password authentication failed"))
        return QStringLiteral("Неверный пароль пользователя \"%1\" (или такого пользователя нет на сервере). Проверьте "
                              "имя пользователя и пароль или узнайте их у администратора сервера.")
            .arg(user);
    if (has("no password supplied"))
        return QStringLiteral("Сервер требует пароль пользователя \"%1\": введите пароль.").arg(user);
    // The name stands between the two fragments: role "anna" does not exist matches here, while
    // database "plan" does not exist falls through to the next check.
    if (has("role \"") && has("does not exist"))
        return QStringLiteral("Пользователь \"%1\" не существует на сервере %2:%3. Проверьте имя пользователя.")
            .arg(user, host, port);
    if (has("database \"") && has("does not exist"))
        return QStringLiteral("База данных \"%1\" не существует на сервере %2:%3.").arg(database, host, port);
    if (has("no pg_hba.conf entry") || has("permission denied") || has("not permitted to log in")
        || has("too many connections"))
        return QStringLiteral("Пользователю \"%1\" не разрешено подключение к базе данных \"%2\". Обратитесь к "
                              "администратору сервера.")
            .arg(user, database);
    // A refusal means that the address answered but nothing accepts connections on the port, so it
    // is kept apart from the unreachable hosts below.
    if (has("Connection refused"))
        return QStringLiteral("На сервере %1 нет ответа на порту %2. Проверьте адрес и порт сервера и что сервер "
                              "PostgreSQL запущен.")
            .arg(host, port);
    // The last two fragments come from libpq itself, for an address or a port number it cannot
    // parse; no server was contacted then.
    if (has("timeout expired") || has("No route to host") || has("Network is unreachable")
        || has("could not translate host name") || has("could not parse network address")
        || has("invalid integer value"))
        return QStringLiteral("Сервер %1 (порт %2) недоступен. Проверьте адрес и порт сервера и подключение к сети.")
            .arg(host, port);
    return QString();
}

} // namespace

QString connectionTargetText(const QString& host, const QString& port, const QString& database, const QString& user)
{
    // The arg overload with several strings fills the places in one pass, so a "%1" inside a
    // database or user name is left as it is.
    return database.isEmpty()
               ? QStringLiteral("Сервер %1, порт %2, пользователь \"%3\"").arg(host, port, user)
               : QStringLiteral("Сервер %1, порт %2, база данных \"%3\", пользователь \"%4\"").arg(host, port, database, user);
}

QString connectionFailureText(PGconn* failed, const QString& host, const QString& port, const QString& database,
                              const QString& user, const QString& password)
{
    return connectionFailureText(failed, sql::connectionSecurity(), host, port, database, user, password);
}

// Only reads the failed connection and never finishes it: that stays with the caller. May block
// while it opens the second connection.
QString connectionFailureText(PGconn* failed, const sql::ConnectionSecurity& security, const QString& host,
                              const QString& port, const QString& database, const QString& user,
                              const QString& password)
{
    const QString message = sql::connectionError(failed);
    QString cause = causeOf(message, security, host, port, database, user);
    // True when the server asked for a password and the connection had none, which is also what
    // happens when the password file has no entry for this database.
    if (failed && PQconnectionNeedsPassword(failed)) {
        const QString known = password.isEmpty() ? pgpass::lookupOnServer(host, port, user) : password;
        // Only a definite 0 replaces the cause. If "plan" was dropped and a password for the same
        // user is found, the probe returns 0 and the request for a password becomes "no such
        // database"; with 1 or -1 the request stays. Without a known password there is no probe.
        if (!known.isEmpty() && databaseExists(host, port, database, user, known) == 0)
            cause = QStringLiteral("База данных \"%1\" не существует на сервере %2:%3.").arg(database, host, port);
    }
    if (!cause.isEmpty())
        return cause;
    // Only a failure not known here carries the server's or libpq's own words, for the administrator.
    const QString general = QStringLiteral("Не удалось подключиться к серверу %1:%2.").arg(host, port);
    return message.isEmpty() ? general : general + QStringLiteral("\nПодробности (сообщение сервера): ") + message;
}
