#include "measures/FileDateCache.h"

namespace {

template <class T, class Parse>
T remembered(QHash<QString, T>& known, const QString& text, const QString& format, Parse parse)
{
    const QString key = format + QChar(0x1f) + text;
    auto found = known.constFind(key);
    if (found == known.constEnd())
        found = known.insert(key, parse(text, format));
    return found.value();
}

} // namespace

QDate FileDateCache::date(const QString& text, const QString& format)
{
    return remembered(m_dates, text, format, [](const QString& t, const QString& f) { return QDate::fromString(t, f); });
}

QTime FileDateCache::time(const QString& text, const QString& format)
{
    return remembered(m_times, text, format, [](const QString& t, const QString& f) { return QTime::fromString(t, f); });
}

QDateTime FileDateCache::dateTime(const QString& text, const QString& format)
{
    return remembered(m_dateTimes, text, format,
                      [](const QString& t, const QString& f) { return QDateTime::fromString(t, f); });
}

QDate FileDateCache::fileDate(const QString& text, const QString& formats)
{
    for (const QString& format : formats.split(QStringLiteral(";;"))) {
        const QDate value = date(text, format);
        if (value.isValid())
            return format.contains(QLatin1String("yyyy")) ? value : value.addYears(100);
    }
    return QDate();
}

QTime FileDateCache::fileTime(const QString& text, const QString& formats)
{
    for (const QString& format : formats.split(QStringLiteral(";;"))) {
        const QTime value = time(text, format);
        if (value.isValid())
            return value;
    }
    return QTime();
}

QDateTime FileDateCache::fileDateTime(const QString& text, const QString& format)
{
    const QDateTime value = dateTime(text, format);
    return format.contains(QLatin1String("yyyy")) ? value : value.addYears(100);
}
