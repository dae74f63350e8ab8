#include "measures/LookalikeName.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct Case
{
    const char* a;
    const char* b;
    bool expected;
};

// The edge cases of the matching rule, with both argument orders where the
// order decides.
const Case kCases[] = {
    {"ДМ.001", "ДМ.001", true},
    {"ДМ.001", "ДM.001", true},   // Latin M
    {"ДМ.001", "DM-001", true},   // Latin D and M, hyphen
    {"ДМ.001", "ДМ.01", false},   // lengths differ
    {"dm_12", "ДМ 12", true},
    {"PK1", "РК1", false},        // Latin P pairs with П, not Р
    {"RP1", "РП1", true},
    {"W5", "В5", true},
    {"В5", "W5", true},
    {"V5", "W5", true},
    {"W5", "V5", true},
    {"Х1", "X1", true},           // the Latin name gives the pattern
    {"X1", "Х1", false},          // Cyrillic Х selects the group without Latin X
    {"T 1", "T#1", true},         // "#" lies outside every group
    {"T#1", "T 1", false},
    {"A1", "A2", false},
    {"", "", true},
    {"", "A", false},
    {"A", "", false},
    {"a\\b", "a\\b", true},       // identical texts
    {"a\\b", "a.b", false},       // the backslash selects the separators' class, which lacks it
    {"a.b", "a\\b", false},
    {"ёж", "ЁЖ", true},
    {"дм.001", "ДМ.001", true},
};

// The rule as written: a class per character of the pattern name, searched
// with a regular expression in both names.
bool byDefinition(const QString& a, const QString& b)
{
    static const QStringList groups = {
        "AaАа", "BbБб", "CcSsСс", "DdДд", "EeЕе", "FfФф", "GgГг", "HhХх", "IiИи", "Jj", "KkКк", "LlЛл", "MmМм",
        "NnНн", "OoОо", "PpПп", "Qq", "RrРр", "TtТт", "UuУу", "VvWwВв", "WwВв", "XxХх", "Yy", "ZzЗз", "Ёё",
        "Жж", "Йй", "Цц", "Чч", "Шш", "Щщ", "Ъъ", "Ыы", "Ьь", "Ээ", "Юю", "Яя", "1", "2", "3", "4", "5", "6",
        "7", "8", "9", "0", " \\.\\-\\_"};
    if (a == b)
        return true;
    const QString& source = a.size() > b.size() ? a : b;
    QString pattern;
    for (const QChar c : source) {
        QString cls = ".";
        for (const QString& g : groups) {
            if (g.contains(c)) {
                cls = "[" + g + "]";
                break;
            }
        }
        pattern += cls;
    }
    const QRegularExpression re(pattern);
    return re.match(a).hasMatch() && re.match(b).hasMatch();
}

} // namespace

TEST(LookalikeName, EdgeCases)
{
    for (const Case& c : kCases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        EXPECT_EQ(matchLookalikeName(a, b), c.expected) << c.a << " / " << c.b;
        EXPECT_EQ(byDefinition(a, b), c.expected) << "definition: " << c.a << " / " << c.b;
    }
}

// The table-driven matcher gives the regular expression's answer on random
// pairs of group characters, separators, digits, other characters, line
// breaks and surrogate pairs, of equal and of nearby lengths.
TEST(LookalikeName, SameAsTheDefinitionOnRandomPairs)
{
    const QString alphabet = QStringLiteral("AaSsCcСсРрPpПпVvWwВвXxХхHhЁёЖжЯя0123456789 .-_\\#[]^$*+?()|{}QqYyJjzZзЗ") +
                             QChar(0x0a) + QChar(0x0d) + QChar(0x2028) + QChar(0x85) + QChar(0) + QChar(0x4e2d) +
                             QChar(0xd83d) + QChar(0xde00);
    QRandomGenerator random(20240301);
    const auto randomName = [&](int length) {
        QString s;
        for (int i = 0; i < length; ++i)
            s += alphabet.at(random.bounded(alphabet.size()));
        return s;
    };
    // A variant of a name: each character kept or swapped for a look-alike or
    // any character, so that equal-length pairs often match.
    const auto variant = [&](const QString& name) {
        QString s = name;
        for (QChar& c : s) {
            if (random.bounded(3) == 0)
                c = alphabet.at(random.bounded(alphabet.size()));
        }
        return s;
    };
    int matches = 0;
    for (int i = 0; i < 5000; ++i) {
        const QString a = randomName(random.bounded(7));
        const QString b = random.bounded(4) == 0 ? randomName(random.bounded(7)) : variant(a);
        const bool expected = byDefinition(a, b);
        matches += expected;
        ASSERT_EQ(matchLookalikeName(a, b), expected) << a.toStdString() << " / " << b.toStdString();
        ASSERT_EQ(matchLookalikeNameByPattern(a, b), expected) << a.toStdString() << " / " << b.toStdString();
    }
    EXPECT_GT(matches, 500);  // the pairs exercise matching, not only refusal
}
