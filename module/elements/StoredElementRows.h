#pragma once

#include "core/RowsRead.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <libpq-fe.h>

// The rows of elements as the database holds them now, read when a write made
// from an older copy (a drawing, the element list, an inspector page) found
// them changed by another user: what the user reads instead of a silent
// overwrite.
struct StoredElementRow
{
    int id = 0;
    QString name;
    QString typeId;
    QString stateId;
    int positionId = -1;
    double x = 0, y = 0, z = 0, h = 0;
    bool hasZ = false, hasH = false;
    qint64 version = 0;
    // From the audit, when it knows the last change and this user may read it.
    QString changedBy;
    QString changedAt;
};

// The rows of those ids of one element table that still exist; the server's
// refusal when they cannot be read (never taken for rows deleted).
RowsRead<QHash<int, StoredElementRow>> readStoredElementRows(PGconn* conn, const QString& table, const QVector<int>& ids);

// "(изменил user 13.12.2026 18:05)", or "" when the audit does not say.
QString changedByText(const StoredElementRow& row);

// The values a user reads: "имя ДМ.X1, X 999, Y 2, Z 3, H 1".
QString storedValuesText(const StoredElementRow& row);

// The message of a write refused because the row was changed (or deleted) by
// another user since it was read; with the current values.
QString changedByAnotherUserText(const QString& name, const StoredElementRow* row);
