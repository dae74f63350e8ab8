#include "measures/FileDateCache.h"

QDate FileDateCache::date(const QString& text, const QString& format)
{
    const QString key = keyOf(text, format);
    auto found = m_dates.constFind(key);
    if (found == m_dates.constEnd())
        found = m_dates.insert(key, QDate::fromString(text, format));
    return found.value();
}

QTime FileDateCache::time(const QString& text, const QString& format)
{
    const QString key = keyOf(text, format);
    auto found = m_times.constFind(key);
    if (found == m_times.constEnd())
        found = m_times.insert(key, QTime::fromString(text, format));
    return found.value();
}

QDateTime FileDateCache::dateTime(const QString& text, const QString& format)
{
    const QString key = keyOf(text, format);
    auto found = m_dateTimes.constFind(key);
    if (found == m_dateTimes.constEnd())
        found = m_dateTimes.insert(key, QDateTime::fromString(text, format));
    return found.value();
}
