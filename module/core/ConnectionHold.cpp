/*
 * Counts nested holds per connection in one static hash; a connection is held while it has an
 * entry, which the last release removes.
 */
#include "core/ConnectionHold.h"

#include <QHash>

namespace {

QHash<PGconn*, int>& holds()
{
    static QHash<PGconn*, int> counts;
    return counts;
}

} // namespace

void holdConnection(PGconn* conn)
{
    if (conn)
        ++holds()[conn];
}

void releaseConnection(PGconn* conn)
{
    // Releasing a connection without an entry does nothing, so no count goes negative.
    auto found = holds().find(conn);
    if (found != holds().end() && --found.value() <= 0)
        holds().erase(found);
}

bool connectionHeld(PGconn* conn) { return conn && holds().contains(conn); }
