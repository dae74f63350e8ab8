#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTime>

// QDate::fromString, QTime::fromString and QDateTime::fromString with a
// format, each text read once: the lines of a measurement file repeat their
// dates and times, and Qt's format parser costs more than the rest of a line.
// Holds what one file's reading met; the results are those of the Qt calls.
class FileDateCache
{
public:
    QDate date(const QString& text, const QString& format);
    QTime time(const QString& text, const QString& format);
    QDateTime dateTime(const QString& text, const QString& format);
    // A file's date and time in one cell: with a two-digit year in the format
    // (which Qt reads as 19yy) the year a hundred years on.
    QDateTime fileDateTime(const QString& text, const QString& format);
    // A file's date by the first of the formats (separated by ";;") that reads
    // it, a two-digit year likewise a hundred years on; invalid when none does.
    QDate fileDate(const QString& text, const QString& formats);
    // A file's time of day by the first of the formats (separated by ";;")
    // that reads it; invalid when none does.
    QTime fileTime(const QString& text, const QString& formats);

private:
    QHash<QString, QDate> m_dates;
    QHash<QString, QTime> m_times;
    QHash<QString, QDateTime> m_dateTimes;
};
