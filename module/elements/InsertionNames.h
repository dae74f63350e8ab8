#pragma once

#include "elements/SqlTransaction.h"

#include <QSet>
#include <QString>
#include <libpq-fe.h>

struct EnumeratorSettings;

// The enumerator's name, or when the position holds it already, the first
// later number the position does not hold; the counter moves past the name.
QString takeFreeName(EnumeratorSettings& enumerator, const QSet<QString>& held);

// The name as given, or when the position holds it already, the same name
// with its last number raised (zeros kept) to the first one not held; a name
// without a number gets one.
QString freeTypedName(const QString& name, const QSet<QString>& held);

// The names a position holds in one element table, read at insertion time
// under a lock of the position's row that lasts until commit: two hosts
// inserting into one position wait for each other, so each reads the names
// the other wrote and no name is written twice. Only the position's writers
// can take the lock; a wait is bounded and names who holds it. The rows written on the same
// connection before commit land in the same transaction.
class InsertionNameLock
{
public:
    InsertionNameLock(PGconn* conn, int kind, int positionId);
    InsertionNameLock(const InsertionNameLock&) = delete;
    InsertionNameLock& operator=(const InsertionNameLock&) = delete;

    // False when the lock or the names could not be had: write nothing then.
    bool ok() const { return m_ok; }
    // The server's message when not ok.
    QString error() const { return m_error; }
    const QSet<QString>& names() const { return m_names; }
    // Ends the transaction with what was written; false with error() when it failed.
    bool commit();

private:
    PGconn* m_conn;
    SqlTransaction m_transaction;
    QSet<QString> m_names;
    bool m_ok = false;
    QString m_error;
};
