#pragma once

#include <QString>

#include <optional>
#include <tuple>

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

// The same order for readings put in order here rather than by the server:
// `day` is the reading's date as the server sends a date in binary (days
// from 2000-01-01, its infinities the least and the greatest), none for a
// reading without one; `id` its measurement id.
struct ReadingTime
{
    std::optional<qint64> day;
    qint64 id = 0;

    friend bool operator<(const ReadingTime& a, const ReadingTime& b)
    {
        // An empty optional is less than any day: undated readings first.
        return std::tie(a.day, a.id) < std::tie(b.day, b.id);
    }
};

// The reverse order, the latest reading first (for "distinct on" or "limit 1").
inline QString latestReadingFirst(const QString& idColumn, const QString& table = QString())
{
    return table + QStringLiteral("date desc nulls last, ") + table + idColumn + QStringLiteral(" desc");
}
