#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

// One entry of a lookup list: a display text (several columns joined with
// kLookupSeparator) and the row's database id.
struct LookupItem
{
    QString text;
    int id = -1;
};

inline bool operator==(const LookupItem& a, const LookupItem& b)
{
    return a.id == b.id && a.text == b.text;
}

using LookupList = QVector<LookupItem>;

// The separator of the columns inside a lookup text; pick lists show " - ".
inline const QString kLookupSeparator = QStringLiteral(" | ");

// A lookup text as pick lists show it: its non-empty columns joined with
// " - " (a device without description ends in no dash).
inline QString lookupDisplayText(const QString& text)
{
    QStringList parts = text.split(kLookupSeparator);
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" - "));
}

// The cached date range of one cycle.
struct CycleRange
{
    int cycle_id = -1;
    int number = 0;      // 0 when rebuilt from a lookup text
    QDate date_start;
    QDate date_end;      // inclusive
    QString description;
};

// Results of the record's loaders and setters.
enum MeasureLookupStatus : int {
    MeasureLookupDone = 0,
    MeasureLookupNoConnection = 5,   // no connection, or the query failed
    MeasureLookupNoElement = 7,
    MeasureLookupNoCycle = 8,
    MeasureLookupNoDevice = 9,
    MeasureLookupNoId = 11,          // also the failure of every kind's load
};

// A cycle date "dd.mm.yy" as the database gives it: the two-digit year means
// 2000 to 2099 («31.12.99» is 31 December 2099).
[[nodiscard]] QDate parseCycleDate(const QString& text);
