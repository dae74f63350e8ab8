#include "core/DateText.h"

#include <QCalendar>
#include <QRegularExpression>
#include <QStringList>

namespace datetext {

namespace {

// A format with a two-digit year and no four-digit one.
bool twoDigitYear(const QString& format)
{
    return format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy"));
}

// Qt reads a two-digit year as 19yy. Read through the Julian calendar, whose
// 1900 is a leap year as 2000 is, and moved a hundred years on, every day of
// 20yy is read ("29.02.00" included); days and months are checked alike.
QDate centuryOn(const QDate& julian)
{
    if (!julian.isValid())
        return QDate();
    const QCalendar::YearMonthDay parts = QCalendar(QCalendar::System::Julian).partsFromDate(julian);
    return QDate(parts.year + 100, parts.month, parts.day);
}

QStringList formatsOf(const QString& formats)
{
    return formats.split(QStringLiteral(";;"));
}

// The date and time of one format, read without the local clock: the text
// is given the zone UTC.
DateAndTime byFormat(const QString& text, const QString& format)
{
    const bool shortYear = twoDigitYear(format);
    const QCalendar calendar = shortYear ? QCalendar(QCalendar::System::Julian) : QCalendar();
    const QDateTime read = QDateTime::fromString(text + QStringLiteral(" UTC"), format + QStringLiteral(" t"), calendar);
    if (!read.isValid())
        return {};
    return {shortYear ? centuryOn(read.date()) : read.date(), read.time()};
}

} // namespace

Reading read(const QString& text)
{
    static const QRegularExpression dayFirst(QStringLiteral("^(\\d{1,2})[.,/-](\\d{1,2})[.,/-](\\d{4}|\\d{2})$"));
    static const QRegularExpression server(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    QDate date;
    QRegularExpressionMatch m = server.match(trimmed);
    if (m.hasMatch()) {
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    } else if ((m = dayFirst.match(trimmed)).hasMatch()) {
        int year = m.captured(3).toInt();
        if (m.captured(3).size() == 2)
            year += 2000;
        date = QDate(year, m.captured(2).toInt(), m.captured(1).toInt());
    }
    if (!date.isValid())
        return {Reading::Refused, QDate()};
    return {Reading::Date, date};
}

Reading read(const QString& text, const QString& formats)
{
    if (text.trimmed().isEmpty())
        return {};
    for (const QString& format : formatsOf(formats)) {
        const DateAndTime value = byFormat(text, format);
        if (value.date.isValid())
            return {Reading::Date, value.date};
    }
    return read(text);
}

QTime readTime(const QString& text, const QString& formats)
{
    for (const QString& format : formatsOf(formats)) {
        const QTime value = QTime::fromString(text, format);
        if (value.isValid())
            return value;
    }
    return QTime();
}

DateAndTime readDateAndTime(const QString& text, const QString& formats)
{
    for (const QString& format : formatsOf(formats)) {
        const DateAndTime value = byFormat(text, format);
        if (value.isValid())
            return value;
    }
    return {};
}

QDate fromServer(const QString& text)
{
    const Reading stored = read(text.left(10));
    return stored.isDate() ? stored.date : QDate();
}

QDateTime wallClock(const QDate& date, const QTime& time)
{
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

QDateTime localDay(const QDate& date)
{
    if (!date.isValid())
        return QDateTime();
    // A skipped hour is at most a few: the first valid quarter after it.
    for (int minutes = 0; minutes < 24 * 60; minutes += 15) {
        const QDateTime moment(date, QTime(0, 0).addSecs(minutes * 60));
        if (moment.isValid())
            return moment;
    }
    return QDateTime(date, QTime(0, 0), Qt::UTC);
}

QString refusal(const QString& text)
{
    return QStringLiteral("дата «%1» не прочитана: нужна дата календаря в виде дд.мм.гггг").arg(text.trimmed());
}

} // namespace datetext
