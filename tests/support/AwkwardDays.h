#pragma once

#include <QDate>
#include <QTime>
#include <QVector>

#include "support/ScopedTimeZone.h"

namespace localzone {

// A day that is awkward for the local clock of a zone, and a time on it that
// the clock skips (or, on the autumn day, goes through twice).
struct Day
{
    const char* zone;
    QDate day;
    QTime time;
};

// Zones whose midnight is skipped on the day, and the European DST days.
inline QVector<Day> awkwardDays()
{
    return {
        {"Asia/Beirut", QDate(2024, 3, 31), QTime(0, 30)},
        {"America/Santiago", QDate(2024, 9, 8), QTime(0, 30)},
        {"Europe/Berlin", QDate(2025, 3, 30), QTime(2, 30)},
        {"Europe/Berlin", QDate(2025, 10, 26), QTime(2, 30)},
        {"Europe/London", QDate(2025, 3, 30), QTime(1, 30)},
        {"Europe/Moscow", QDate(2025, 10, 26), QTime(2, 30)},
    };
}

} // namespace localzone
