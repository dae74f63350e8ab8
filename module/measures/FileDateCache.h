#pragma once

#include "core/DateText.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTime>

// The one date reader (core/DateText.h) over a file's cells, each text read
// once: the lines of a measurement file repeat their dates and times, and
// Qt's format parser costs more than the rest of a line. Holds what one
// file's reading met.
class FileDateCache
{
public:
    // A file's date and time in one cell by the first of the formats
    // (separated by ";;") that reads it, on the wall clock; invalid when none does.
    [[nodiscard]] QDateTime fileDateTime(const QString& text, const QString& formats);
    // A file's date by the first of the formats that reads it (then the
    // forms every door reads), a two-digit year in the 2000s.
    datetext::Reading fileDate(const QString& text, const QString& formats);
    // A file's time of day by the first of the formats that reads it.
    [[nodiscard]] QTime fileTime(const QString& text, const QString& formats);

private:
    QHash<QString, datetext::Reading> m_dates;
    QHash<QString, QTime> m_times;
    QHash<QString, QDateTime> m_dateTimes;
};
