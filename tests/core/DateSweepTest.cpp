// Every place in module/ and host/ where a text becomes a date is listed with
// its class (tests/core/DateSweep.txt): a new place fails until it is said
// what it reads, and Qt's date parsers are called by the one reader alone.

#include "support/SourceSweep.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The calls that make a date or a time of day of a text or a held value.
const QRegularExpression& dateCall()
{
    static const QRegularExpression re(QStringLiteral(
        R"(\bQ(Date|Time|DateTime)::fromString\b|\.to(Date|Time|DateTime)\(|)"
        R"(\bdatetext::(read|readTime|readDateAndTime|fromServer)\(|\breadTypedDate\()"));
    return re;
}

// Qt's own parsers, which only the one reader (and the host stand-in's
// script) may call.
const QRegularExpression& qtParser()
{
    static const QRegularExpression re(
        QStringLiteral(R"(\bQ(Date|Time|DateTime)::fromString\b|\.to(Date|Time|DateTime)\()"));
    return re;
}

} // namespace

TEST(DateSweep, EveryPlaceATextBecomesADateIsListedWithItsClass)
{
    const sourcesweep::List sweep = sourcesweep::readList(QStringLiteral("tests/core/DateSweep.txt"));
    EXPECT_TRUE(sweep.faults.isEmpty()) << sweep.faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sweep.classes.contains(QStringLiteral("reader")));

    const QMap<QString, int> found = sourcesweep::countedCalls(dateCall(), {QStringLiteral("module"), QStringLiteral("host")});
    ASSERT_FALSE(found.isEmpty());
    const QStringList differences = sourcesweep::differences(found, sweep);
    EXPECT_TRUE(differences.isEmpty()) << "tests/core/DateSweep.txt is behind the sources:\n"
                                       << differences.join(QLatin1Char('\n')).toStdString();

    QStringList ownReaders;
    const QMap<QString, int> parsers = sourcesweep::countedCalls(qtParser(), {QStringLiteral("module")});
    for (auto it = parsers.constBegin(); it != parsers.constEnd(); ++it)
        if (it.key() != QLatin1String("module/core/DateText.cpp"))
            ownReaders << it.key();
    EXPECT_TRUE(ownReaders.isEmpty()) << "dates read by a reader of their own, not core/DateText.h:\n"
                                      << ownReaders.join(QLatin1Char('\n')).toStdString();
}

// The sweep finds what it is meant to find: each kind of call, several on a
// line, and no look-alike.
TEST(DateSweep, TheSweepCountsEveryKindOfCall)
{
    const struct
    {
        const char* line;
        int calls;
    } cases[] = {
        {"QDate d = QDate::fromString(t, QStringLiteral(\"dd.MM.yy\"));", 1},
        {"a = QDateTime::fromString(s, f); b = QTime::fromString(s, f);", 2},
        {"v.toDate(); locale.toDateTime(s, f); q.toTime()", 3},
        {"datetext::read(t); datetext::read(t, f); datetext::fromServer(r.text(0, 1));", 3},
        {"datetext::readTime(t, f); datetext::readDateAndTime(t, f); readTypedDate(t, f, k);", 3},
        {"x.toTimeSpec(Qt::UTC); date.toString(); datetext::wallClock(d); toDateTime(x)", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sourcesweep::callsIn(dateCall(), QString::fromUtf8(c.line)), c.calls) << c.line;
}
