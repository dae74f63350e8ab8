#pragma once

#include "elements/SqlTransaction.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <libpq-fe.h>

#include <functional>
#include <optional>

struct EnumeratorSettings;

// Tells which of some candidate names are held already, adding them to
// `held`; false when it could not be told (the question was refused).
using HeldNames = std::function<bool(const QStringList& candidates, QSet<QString>* held)>;

// The same told by a set of names known whole.
HeldNames heldIn(const QSet<QString>& names);

// The enumerator's name, or when it is held already, the first later number
// not held; the counter moves past the name. None when `held` could not tell,
// the counter left as it was. The candidates are asked about a few at a time,
// more each time a whole batch was held: a name costs what the held names
// before it cost, never what the rest of the position holds.
[[nodiscard]] std::optional<QString> takeFreeName(EnumeratorSettings& enumerator, const HeldNames& held);

// The name as given, or when it is held already, the same name with its last
// number raised (zeros kept) to the first one not held; a name without a
// number gets one. None when `held` could not tell.
[[nodiscard]] std::optional<QString> freeTypedName(const QString& name, const HeldNames& held);

// The lock under which a new element of one element table is named and
// written: a lock of the position's row that lasts until commit, so two hosts
// inserting into one position wait for each other, each sees the names the
// other wrote and no name is written twice. Only the position's writers can
// take the lock; a wait is bounded and names who holds it. The rows written on
// the same connection before commit land in the same transaction.
class InsertionNameLock
{
public:
    InsertionNameLock(PGconn* conn, int kind, int positionId);
    InsertionNameLock(const InsertionNameLock&) = delete;
    InsertionNameLock& operator=(const InsertionNameLock&) = delete;

    // False when the lock could not be had: write nothing then.
    bool ok() const { return m_ok; }
    // The server's message when not ok or when heldAmong failed.
    QString error() const { return m_error; }
    // Which of the candidates the position holds in the table now, asked of
    // the server by name (the table's unique index of position and name): a
    // HeldNames. False with error() when the server refused.
    [[nodiscard]] bool heldAmong(const QStringList& candidates, QSet<QString>* held);
    // Ends the transaction with what was written; false with error() when it failed.
    bool commit();

private:
    PGconn* m_conn;
    SqlTransaction m_transaction;
    QString m_table;
    int m_positionId;
    bool m_ok = false;
    QString m_error;
};
