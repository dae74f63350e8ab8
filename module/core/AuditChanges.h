#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <libpq-fe.h>

// Who changed a row last and when, as the audit log recorded it.
struct AuditChange
{
    QString user;
    QDateTime at;
    // The session's application name: the person and computer behind the role
    // (empty in rows logged before it was kept).
    QString from;
    // personText of the two.
    QString who() const;
};

// The latest logged change of each row of `table` whose `keyColumn` (in the
// logged row: the new one, or the old one of a deletion) holds one of `keys`,
// by key; with `operations` ("INSERT", "UPDATE", "DELETE") only those. Only
// the recent part of the log is read, so that a long log costs nothing. A key
// the log does not know is missing, and so is every key when the log is
// switched off or closed to this user; a transaction the caller has open goes
// on either way.
QHash<QString, AuditChange> lastAuditChanges(PGconn* conn, const QString& table, const QString& keyColumn,
                                             const QStringList& keys, const QStringList& operations = {});
