// Every place in module/ and host/ where a text becomes a number is listed
// with its class (tests/core/NumberSweep.txt): a new place fails until it is
// said what it reads.

#include "support/SourceSweep.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The calls that make a number of a text or a held value.
const QRegularExpression& numberCall()
{
    static const QRegularExpression re(QStringLiteral(
        R"(\.to(Double|Float|Int|UInt|Long|LongLong|ULongLong|Short|UShort)\(|)"
        R"(\b(strtod|stod|stof|stoi|stol|stoll|atof|atoi|atol|strtol|strtoll|strtoul|sscanf)\b)"));
    return re;
}

} // namespace

TEST(NumberSweep, EveryPlaceATextBecomesANumberIsListedWithItsClass)
{
    const sourcesweep::List sweep = sourcesweep::readList(QStringLiteral("tests/core/NumberSweep.txt"));
    EXPECT_TRUE(sweep.faults.isEmpty()) << sweep.faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sweep.classes.contains(QStringLiteral("reader")));

    const QMap<QString, int> found = sourcesweep::countedCalls(numberCall(), {QStringLiteral("module"), QStringLiteral("host")});
    ASSERT_FALSE(found.isEmpty());
    const QStringList differences = sourcesweep::differences(found, sweep);
    EXPECT_TRUE(differences.isEmpty()) << "tests/core/NumberSweep.txt is behind the sources:\n"
                                       << differences.join(QLatin1Char('\n')).toStdString();
}

// The sweep finds what it is meant to find: each kind of call, several on a
// line, and no look-alike.
TEST(NumberSweep, TheSweepCountsEveryKindOfCall)
{
    const struct
    {
        const char* line;
        int calls;
    } cases[] = {
        {"const double v = text.toDouble(&ok);", 1},
        {"e.color = rgb(f[2].toInt(&ok[2]), f[3].toInt(&ok[3]), f[4].toUInt(&ok[4], 16));", 3},
        {"x = std::strtod(p, nullptr) + atof(q) + std::stoll(s);", 3},
        {"v = r.toLongLong(0, 1) + s.toFloat() + t.toULongLong() + u.toShort();", 4},
        {"sscanf(text, \"%d\", &n);", 1},
        {"const QString s = QString::number(v); toDouble(x); restod(y);", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sourcesweep::callsIn(numberCall(), QString::fromUtf8(c.line)), c.calls) << c.line;
    }
}
