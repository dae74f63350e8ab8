/*
 * Parses date and time cells and remembers each outcome, so that a repeated cell costs one hash
 * lookup. The public methods share one helper and differ in the map and the parser they hand it.
 */
#include "measures/FileDateCache.h"

namespace {

template <class T, class Parse>
T remembered(QHash<QString, T>& known, const QString& text, const QString& formats, Parse parse)
{
    // The formats belong to the key because one text can read differently under others; the
    // separator character keeps the two parts apart.
    const QString key = formats + QChar(0x1f) + text;
    auto found = known.constFind(key);
    // A text that no format reads is remembered too, as its invalid result.
    if (found == known.constEnd())
        found = known.insert(key, parse(text, formats));
    return found.value();
}

} // namespace

datetext::Reading FileDateCache::fileDate(const QString& text, const QString& formats)
{
    return remembered(m_dates, text, formats,
                      [](const QString& t, const QString& f) { return datetext::read(t, f); });
}

QTime FileDateCache::fileTime(const QString& text, const QString& formats)
{
    return remembered(m_times, text, formats,
                      [](const QString& t, const QString& f) { return datetext::readTime(t, f); });
}

QDateTime FileDateCache::fileDateTime(const QString& text, const QString& formats)
{
    return remembered(m_dateTimes, text, formats, [](const QString& t, const QString& f) {
        const datetext::DateAndTime read = datetext::readDateAndTime(t, f);
        return read.isValid() ? datetext::wallClock(read.date, read.time) : QDateTime();
    });
}
