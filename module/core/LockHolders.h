#pragma once

#include "core/Sql.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <libpq-fe.h>

// A session of the server that holds what another waits for: its role, which
// the server vouches for, and the application name its program gave.
struct LockSession
{
    QString role;
    QString application;
};

// Who holds what a user waits for, said alike at every door (a drawing, a
// position's elements, a cycle's measurements, a table, the upgrade):
// "пользователь velka (по словам его программы: ivanov, компьютер pc-1)",
// several joined as "пользователи a; b", each once; "другой пользователь"
// when the server could not say whose it is.
QString lockHoldersText(const QVector<LockSession>& sessions);

// Who holds a lock on a table of the connection's database (only an
// ACCESS EXCLUSIVE one, which keeps even readers out, when exclusiveOnly), as
// lockHoldersText says it.
QString tableLockHoldersText(PGconn* conn, bool exclusiveOnly);

// Who keeps tables of the project (of public) of the connection's database
// locked whole, even against readers (ACCESS EXCLUSIVE: LOCK TABLE, a
// maintenance statement): "таблицу dm_meas держит пользователь …", several
// joined by "; "; empty when nobody does (or the connection cannot ask).
// Only the tables named in `tables`, when given.
QString wholeTableHoldersText(PGconn* conn, const QStringList& tables = QStringList());

// Who keeps what a statement of the connection waited for beyond the bound,
// asked after the wait ended: the tables of the project locked whole (as
// wholeTableHoldersText says them), else those locked against writers
// ("таблицу positions держит …"), else the sessions holding rows of project
// tables in open transactions ("строки таблицы dm_elements держит …"); empty
// when nobody does now or nobody can be asked. A connection whose transaction
// failed with the wait is answered through a short session of the same user
// (the failed session's own locks left out).
QString lockWaitHoldersText(PGconn* conn);
