#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// The one reader of dates written as text: typed into a field, a cell of a
// measurement or geology file, a logger's column, a JSON member, a stored
// value. One rule for a two-digit year, the manual's: it is a year of the
// 2000s ("05.03.26" is 5 March 2026, "29.02.00" the leap day of 2000). A text
// that is no day of the calendar ("31.04.2026") is no date: the caller keeps
// what it had and says so in refusal()'s words. A calendar date is read as a
// QDate and a time of day as a QTime, never through the local clock, so a day
// whose local midnight is skipped (Asia/Beirut 31.03.2024) and a time the
// clock jumps over (02:30 on a European spring-forward day) are read as
// written.
namespace datetext {

// What a date text holds: a day of the calendar, nothing (a text of blanks
// only: a field emptied, a cell left blank), or a text that is no date. The
// caller must look at which: a refused text is never taken for "no date", so
// it can neither clear a stored date nor pass for one.
struct [[nodiscard]] Reading
{
    enum Kind {
        Date,     // `date` holds the day
        Empty,    // no text: what "no date" means is the caller's (clear, keep, the line before's)
        Refused,  // a text that is no day of the calendar: refusal(text) says why
    };
    Kind kind = Empty;
    QDate date;

    bool isDate() const { return kind == Date; }
    bool isRefused() const { return kind == Refused; }
};

// A date as a user types it or a file writes it: day, month and year (four
// digits or two) separated by ".", ",", "/" or "-", or as the server writes
// it ("2026-03-05").
Reading read(const QString& text);

// A date by a file template's Qt format ("dd.MM.yy", "yyyy-MM-dd", …), a
// two-digit year likewise in the 2000s; formats joined by ";;" are tried in
// turn, then the forms read() takes ("5.3.2026", "05/03/2026",
// "2026-03-05"), as every other door reads them.
Reading read(const QString& text, const QString& formats);

// A time of day by a Qt format (or several joined by ";;"); invalid when
// none reads it.
[[nodiscard]] QTime readTime(const QString& text, const QString& formats);

// A date and a time of day written in one text by a Qt format (or several
// joined by ";;"), the time as written even where the local clock skips it.
struct DateAndTime
{
    QDate date;
    QTime time;  // midnight for a format without one
    bool isValid() const { return date.isValid() && time.isValid(); }
};
[[nodiscard]] DateAndTime readDateAndTime(const QString& text, const QString& formats);

// A stored date as the server gives it ("yyyy-MM-dd", with or without a time
// after it); invalid for NULL's empty text.
[[nodiscard]] QDate fromServer(const QString& text);

// A day and a time of day as the program carries a date-time it read: the
// wall clock as written (Qt::UTC, so no local gap or overlap moves it).
QDateTime wallClock(const QDate& date, const QTime& time = QTime(0, 0));

// A day's first moment on the local clock: its midnight, or where the clock
// skips midnight (Asia/Beirut 31.03.2024) the first time it shows that day.
// Invalid for an invalid date.
QDateTime localDay(const QDate& date);

// Why a date text is not taken, in the program's words.
QString refusal(const QString& text);

} // namespace datetext
