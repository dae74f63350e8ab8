#pragma once

#include <QString>
#include <QVector>
#include <libpq-fe.h>

// Writers of one thing (the names of a position's elements, the measurements
// of a cycle) take turns by locking its rows FOR NO KEY UPDATE: a lock that
// needs the right to change the table, so that a user who may only read
// cannot stall them (anyone may take an advisory lock). The wait is bounded,
// and who is waited for is named.
struct WriterRowLock
{
    bool locked = false;
    // The sessions that held the rows when the wait ended or could not begin,
    // as lockHoldersText says them (core/LockHolders.h).
    QString holders;
    // The rows found held then (empty when unknown).
    QVector<int> heldIds;
    // Why the lock failed for another reason: no right to write, in the
    // system's words, or the server's message.
    QString error;
};

// A wait as long as the connection allows every statement to wait (its
// lock_timeout, sql::kLockWaitMs unless the session set another).
constexpr int kConnectionLockBound = -1;

// Locks the rows of `table` whose `idColumn` is one of `ids`, in the open
// transaction of `conn`, waiting at most `waitMs` (0: not at all;
// kConnectionLockBound: the connection's bound). Names
// reach the statement quoted. A failed wait leaves the transaction usable.
WriterRowLock lockRowsForWriting(PGconn* conn, const QString& table, const QString& idColumn, const QVector<int>& ids,
                                 int waitMs);

// Who holds the rows of `table` (of public) whose `idColumn` is one of `ids`
// locked, as lockHoldersText says them ("другой пользователь" when the
// server cannot tell); the rows found held into heldIds. Asked without
// waiting, inside or outside a transaction (which it leaves usable).
QString rowHoldersText(PGconn* conn, const QString& table, const QString& idColumn, const QVector<int>& ids,
                       QVector<int>* heldIds = nullptr);

// Who holds any row of `table` (of public) locked, changed or removed and not
// yet committed, as lockHoldersText says them; empty when nobody does or the
// server cannot tell. Reads the whole table: asked once a wait has failed,
// not before.
QString tableRowHoldersText(PGconn* conn, const QString& table);

// The sessions other than this one that hold rows of `table` (of public)
// whose `idColumn` is one of `ids` locked (a row kept only for its key by a
// reference to it is not counted when several hold it): the row's id and the
// session's process id, asked as rowHoldersText asks.
struct RowHolder
{
    int id = 0;
    int pid = 0;
};
QVector<RowHolder> rowHolders(PGconn* conn, const QString& table, const QString& idColumn, const QVector<int>& ids);

// Who keeps `table` (of public) locked against writers, as lockHoldersText
// says them; empty when nobody does. Asked without waiting, in a transaction
// of its own when the connection has none.
QString tableHoldersText(PGconn* conn, const QString& table);

// Takes `table` (of public) for writing rows in the open transaction of
// `conn`, waiting at most `waitMs`: a table another session locked against
// writers (LOCK TABLE, a maintenance statement) then names who keeps it
// instead of holding the writer back without end. Answers as
// lockRowsForWriting, `heldIds` left empty.
WriterRowLock lockTableForWriting(PGconn* conn, const QString& table, int waitMs);

// Who keeps `tables` (of public) from a writer beyond the bound, after a
// statement of its open transaction waited for them in vain: "таблицу X
// занимает …; строки таблицы Y держит … дольше допустимого ожидания"; empty
// when nobody is found. The transaction stays usable; asked only when the
// connection is free (not in a pipeline, not in a failed transaction).
QString heldBeyondBoundText(PGconn* conn, const QStringList& tables);
