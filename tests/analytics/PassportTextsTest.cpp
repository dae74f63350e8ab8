#include "analytics/NormSP.h"
#include "analytics/PassportFields.h"
#include "analytics/PassportTexts.h"
#include "support/QtPrinting.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace passporttexts;

namespace {

const double kUnset = std::numeric_limits<double>::infinity();

// n names of the given length, each made of its own letter.
QStringList names(int n, int length)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString(length, QChar('a' + i % 26));
    return out;
}

} // namespace

TEST(PassportElementListText, ShortensOnlyPastTheLimit)
{
    // 30 names of 9 characters and 29 blanks: exactly 299, then 300 and 301.
    QStringList exact = names(30, 9);
    exact[0] += QStringLiteral("x");
    ASSERT_EQ(exact.join(' ').size(), 300);
    EXPECT_EQ(elementListText(30, exact, 300), QStringLiteral("30 (%1) ").arg(exact.join(' ')));

    QStringList over = exact;
    over[1] += QStringLiteral("y");
    ASSERT_EQ(over.join(' ').size(), 301);
    const QString text = elementListText(30, over, 300);
    EXPECT_TRUE(text.startsWith(QStringLiteral("30 (") + over.first() + ' ')) << text.toStdString();
    EXPECT_TRUE(text.endsWith(over.last() + QStringLiteral(") "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" ... ")));
    EXPECT_LT(text.size(), 300 + 8);
}

TEST(PassportElementListText, LongNamesCollapseToTheEllipsis)
{
    const struct {
        QStringList list;
        QString expected;
    } cases[] = {
        {{QString(301, 'x')}, QStringLiteral("1 ( ... ) ")},
        {{QString(200, 'x'), QString(200, 'y')}, QStringLiteral("2 ( ... ) ")},
        {{}, QStringLiteral("0")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(elementListText(c.list.size(), c.list, 300), c.expected);
}

TEST(PassportElementListText, MiddleNameOfAnOddCountIsNeverKept)
{
    // Both sides fit beside the ellipsis, yet the middle name stays out.
    const QStringList list{QString(100, 'a'), QString(10, 'b'), QStringLiteral("MIDDLE") + QString(194, 'm'),
                           QString(10, 'd'), QString(10, 'e')};
    const QString text = elementListText(5, list, 300);
    EXPECT_EQ(text, QStringLiteral("5 (%1 %2 ... %3 %4) ").arg(list[0], list[1], list[3], list[4]));
    EXPECT_FALSE(text.contains(QStringLiteral("MIDDLE")));
}

// The legends print the bounds the verdicts are judged by, in the words of
// the state report's norm table: each bound on one side only, and the split
// of ОР I from ОР II.
TEST(PassportLimitTexts, LegendsOfTheStateTab)
{
    EXPECT_EQ(averageDiffLimitTexts(2),
              (QStringList{QStringLiteral("не более 2.00 см"), QStringLiteral("более 2.00 см, не более 2.20 см"),
                           QStringLiteral("более 2.20 см")}));
    EXPECT_EQ(relativeDiffLimitTexts(0.002),
              (QStringList{QStringLiteral("не более 0.000500"),
                           QStringLiteral("ОР I: более 0.000500, не более 0.001600; ОР II: более 0.001600, не более 0.002000"),
                           QStringLiteral("более 0.002000")}));
    EXPECT_EQ(temperatureLimitTexts(-0.5, -0.1, true),
              (QStringList{QStringLiteral("средняя не выше -0.5 °C"),
                           QStringLiteral("ОР I: средняя выше -0.5 °C, не выше -0.1 °C; ОР II: средняя выше -0.1 °C, "
                                          "у основания не выше -0.1 °C"),
                           QStringLiteral("средняя и у основания выше -0.1 °C")}));
    // A limit entered with more places is printed as entered.
    EXPECT_EQ(averageDiffLimitTexts(2.005).value(1), QStringLiteral("более 2.005 см, не более 2.2055 см"));
    const QStringList none{QStringLiteral("--"), QStringLiteral("--"), QStringLiteral("--")};
    EXPECT_EQ(averageDiffLimitTexts(kUnset), none);
    EXPECT_EQ(relativeDiffLimitTexts(kUnset), none);
    EXPECT_EQ(temperatureLimitTexts(-0.5, -0.1, false), none);
    // A stored row with an unset limit has no band to show.
    EXPECT_EQ(temperatureLimitTexts(kUnset, -0.1, true), none);
}

TEST(PassportLimitTexts, DepthInterval)
{
    EXPECT_EQ(deepIntervalText("1.00", "10.00"), QStringLiteral("Интервал от 1.00 м до 10.00 м"));
    EXPECT_EQ(deepIntervalText("5.00", "5.00"), QStringLiteral("Глубина 5.00 м"));
    EXPECT_EQ(deepIntervalText("", ""), QStringLiteral("Глубина  м"));
    EXPECT_EQ(deepIntervalText("", "10.00"), QStringLiteral("Интервал от  --  м до 10.00 м"));
}

TEST(PassportFields, ReadBackRules)
{
    const struct {
        const char* text;
        const char* shown;
        double stored;
        bool ok;
        double expected;
    } cases[] = {
        {"0.002000", "0.002000", 0.0020004, true, 0.0020004},  // untouched: stored value, unrounded
        {"12,5", "", kUnset, true, 12.5},                      // decimal comma
        {"0.5", "0.50", 0.5, true, 0.5},
        {"", "2.00", 2, true, kUnset},                         // emptied: not set
        {"  ", "", kUnset, true, kUnset},
        {"-", "", kUnset, false, 0},                           // no number: refused
    };
    for (const auto& c : cases) {
        double value = -99;
        EXPECT_EQ(readPassportField(QString::fromUtf8(c.text), QString::fromUtf8(c.shown), c.stored, &value), c.ok)
            << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.expected) << c.text;
        }
    }
    EXPECT_EQ(passportFieldText(kUnset, 2), QString());
    // Norms print as entered, with at least the field's places: never rounded.
    EXPECT_EQ(passportFieldText(0.0020004, 6), QStringLiteral("0.0020004"));
    EXPECT_EQ(passportFieldText(0.002, 6), QStringLiteral("0.002000"));
    EXPECT_EQ(passportFieldText(-1.725, 2), QStringLiteral("-1.725"));
    EXPECT_EQ(passportFieldText(-0.455, 2), QStringLiteral("-0.455"));
    EXPECT_EQ(passportFieldText(-2, 2), QStringLiteral("-2.00"));
}

TEST(PassportNorms, LimitTextsOfTheNormTable)
{
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"0.002", 0.002}, {"15", 15}, {"Infinity", kUnset}, {"INF", kUnset}, {"-inf", kUnset}, {"abc", 0}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normLimitFromText(QString::fromUtf8(c.text)), c.expected) << c.text;
}
