#pragma once

#include <QByteArray>
#include <QDate>
#include <QTime>
#include <QVector>

#include <ctime>

// The local time zone of the process set to `zone` (a TZ name) while the
// object lives.
class LocalZone
{
public:
    explicit LocalZone(const char* zone) : m_kept(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        if (m_had)
            qputenv("TZ", m_kept);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    QByteArray m_kept;
    bool m_had;
};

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
