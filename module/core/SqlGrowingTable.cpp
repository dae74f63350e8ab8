#include "core/SqlGrowingTable.h"

#include "core/Sql.h"

#include <QHash>
#include <QPair>

namespace sql {

namespace {

// The first rows added replan once so many are in: a plan made before holds
// for a table of a page or two at most. Past the last, the plans are made for
// a table of many pages (a lookup by key), which stay right as it grows: no
// more replanning, nothing more to pay for the session's next rows.
constexpr long long kFirstReplan = 64;
constexpr long long kLastReplan = 4096;

struct Growth {
    int backend = 0;  // the session counted: a new one at the same address starts anew
    long long added = 0;
    long long replanAt = kFirstReplan;
};

QHash<QPair<PGconn*, QString>, Growth>& growths()
{
    static QHash<QPair<PGconn*, QString>, Growth> all;
    return all;
}

} // namespace

void rowsAddedTo(PGconn* conn, const QString& table, long long rows)
{
    if (!conn || rows <= 0)
        return;
    Growth& g = growths()[qMakePair(conn, table)];
    const int backend = PQbackendPID(conn);
    if (g.backend != backend)
        g = Growth{backend};
    g.added += rows;
    if (g.added < g.replanAt || g.replanAt > kLastReplan)
        return;
    g.replanAt = 2 * g.added;
    exec(conn, QStringLiteral("DISCARD PLANS"));
}

} // namespace sql
