#include "core/ConnectionFailure.h"

#include "core/PgPassFile.h"
#include "core/Sql.h"

namespace {

// Whether the server has the database: 1 yes, 0 no, -1 cannot tell.
int databaseExists(const QString& host, const QString& port, const QString& database, const QString& user,
                   const QString& password)
{
    PGconn* probe = sql::connect(host, port, QStringLiteral("postgres"), user, password, 3);
    int found = -1;
    if (PQstatus(probe) == CONNECTION_OK) {
        const sql::Result r = sql::execParams(probe, QStringLiteral("select 1 from pg_database where datname = $1"),
                                              {database});
        if (r.tuplesOk())
            found = r.rows() > 0 ? 1 : 0;
    }
    PQfinish(probe);
    return found;
}

} // namespace

QString connectionFailureText(PGconn* failed, const QString& host, const QString& port, const QString& database,
                              const QString& user, const QString& password)
{
    const QString message = sql::connectionError(failed);
    if (!failed || !PQconnectionNeedsPassword(failed))
        return message;
    const QString known = password.isEmpty() ? pgpass::lookupOnServer(host, port, user) : password;
    if (known.isEmpty() || databaseExists(host, port, database, user, known) != 0)
        return message;
    return QStringLiteral("База данных \"%1\" не существует на сервере %2:%3.").arg(database, host, port);
}
