#pragma once

#include "core/Sql.h"

#include <QDateTime>
#include <QString>

// The rows of the audit log the viewer shows, read at the server: the rows
// of a period whose table name and operation match two patterns, in the
// order they were logged, page by page.
namespace auditlog {

// A period as two editors show it, half-open: from the start of the begin's
// shown minute up to the end of the end's shown minute (or second, where the
// editor shows seconds), so that a change in the last minute shown is in.
struct Period
{
    QDateTime from;
    QDateTime until;
};

// The period two editors of `displayFormat` show for `begin` and `end`.
Period shownPeriod(const QDateTime& begin, const QDateTime& end, const QString& displayFormat);

// The pages of one read. Patterns are searched unanchored and case-sensitively
// in the table name and in the operation (".*" matches every row), as the
// viewer's groups give them.
class Pages
{
public:
    Pages(PGconn* conn, const Period& period, const QString& tablePattern, const QString& operationPattern);

    // How many rows the period and the patterns hold; -1 when the server
    // refused (why in error()).
    long long count();

    // The next page of at most `limit` rows, in the order they were logged:
    // table name, operation, user, the change time in whole seconds since
    // the epoch, the old and the new data as texts (empty for none) and the
    // row's key. A page shorter than `limit` is the last; a refused read
    // gives a result that is not tuplesOk and ends the pages.
    sql::Result next(int limit);

    bool atEnd() const { return m_atEnd; }
    // Why the last read was refused, in the system's words (no right to
    // read the log, a lost connection); a refusal not known here carries the
    // server's message as details.
    QString error() const { return m_error; }

private:
    QVector<QVariant> parameters() const;

    PGconn* m_conn;
    Period m_period;
    QString m_tablePattern;
    QString m_operationPattern;
    // The key of the last row read; none before the first page.
    qint64 m_lastId = -1;
    bool m_atEnd = false;
    QString m_error;
};

} // namespace auditlog
