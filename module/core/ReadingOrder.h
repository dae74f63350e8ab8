#pragma once

#include <QString>

// The order of an element's readings in time, for an "order by" of a
// measurement table: by date, then by measurement id, so that of two
// readings of one cycle the later in time is the last (and the one that
// counts in every report, dialog and analytics). A reading without a date
// comes before every dated one. `table` qualifies the columns ("ts." or
// empty); `idColumn` is the table's measurement id.
inline QString readingOrder(const QString& idColumn, const QString& table = QString())
{
    return table + QStringLiteral("date nulls first, ") + table + idColumn;
}

// The reverse order, the latest reading first (for "distinct on" or "limit 1").
inline QString latestReadingFirst(const QString& idColumn, const QString& table = QString())
{
    return table + QStringLiteral("date desc nulls last, ") + table + idColumn + QStringLiteral(" desc");
}
