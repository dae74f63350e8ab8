// Every caller of the one date reader and the one number reader (and of the
// readers of typed fields built on them) is listed with what it does with a
// refusal (tests/core/ReaderRefusals.txt): a new caller fails until it is
// said how it keeps the stored value and says why.

#include "support/SourceSweep.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The calls of the readers: datetext::read, readTime, readDateAndTime and
// the typed and file dates built on them; measurenumber::readCell and the
// typed field numbers built on it.
const QRegularExpression& readerCall()
{
    static const QRegularExpression re(QStringLiteral(
        R"(\bdatetext::(read|readTime|readDateAndTime)\(|\b(readTypedDate|parseCycleDate|fileDate|fileTime|fileDateTime)\(|)"
        R"(\bmeasurenumber::readCell\(|\b(readFieldNumber|readFieldNumberOrWarn|readShownNumber)\()"));
    return re;
}

} // namespace

TEST(ReaderRefusals, EveryCallerOfTheReadersIsListedWithWhatItsRefusalDoes)
{
    const sourcesweep::List list = sourcesweep::readList(QStringLiteral("tests/core/ReaderRefusals.txt"));
    EXPECT_TRUE(list.faults.isEmpty()) << list.faults.join(QLatin1Char('\n')).toStdString();
    for (const char* name : {"reader", "field", "cell", "line", "server"})
        EXPECT_TRUE(list.classes.contains(QString::fromLatin1(name))) << name;

    const QMap<QString, int> found = sourcesweep::countedCalls(readerCall(), {QStringLiteral("module"), QStringLiteral("host")});
    ASSERT_FALSE(found.isEmpty());
    const QStringList differences = sourcesweep::differences(found, list);
    EXPECT_TRUE(differences.isEmpty()) << "tests/core/ReaderRefusals.txt is behind the sources:\n"
                                       << differences.join(QLatin1Char('\n')).toStdString();
}

// The walk finds what it is meant to find: each reader, several on a line,
// and no look-alike.
TEST(ReaderRefusals, TheWalkCountsEveryReader)
{
    const struct
    {
        const char* line;
        int calls;
    } cases[] = {
        {"const datetext::Reading d = datetext::read(text);", 1},
        {"datetext::read(t, f); datetext::readTime(t, f); datetext::readDateAndTime(t, f);", 3},
        {"readTypedDate(t, f, k); parseCycleDate(s); m_dateCache.fileDate(t, f); fileTime(t, f); fileDateTime(t, f)", 5},
        {"const measurenumber::Cell c = measurenumber::readCell(text, measurenumber::Unit::Metre);", 1},
        {"if (!readFieldNumber(t, s, v, &n) || !readFieldNumberOrWarn(this, e, s, v, &n) || !readShownNumber(e, v, &n))", 3},
        {"datetext::fromServer(r.text(0, 1)); datetext::refusal(t); readCells(x); myreadFieldNumber(y); read(t)", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sourcesweep::callsIn(readerCall(), QString::fromUtf8(c.line)), c.calls) << c.line;
}
