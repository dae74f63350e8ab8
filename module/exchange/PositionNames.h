#pragma once

#include "core/RowsRead.h"

#include <QHash>
#include <QString>
#include <libpq-fe.h>

// Positions found by name ("select position_id from positions where
// position=$1", the first row) and created under a subobject, each name asked
// once per preview or run.
class PositionNames
{
public:
    explicit PositionNames(PGconn* conn) : m_conn(conn) {}

    // The position's id, -1 when there is none; why when it could not be
    // read (never taken for a position that is not there).
    RowsRead<int> idOf(const QString& name);
    // The name as the lookup keeps it once idOf has found it (else as given): one text that every
    // row naming the position can share.
    QString sharedName(const QString& name) const;
    // Inserts the position after the last one shown; true with its id, else
    // false with the server's message.
    bool create(const QString& name, int subobjectId, int* id, QString* error);

private:
    PGconn* m_conn;
    QHash<QString, int> m_ids;
};
