#include "elements/ElementEnumerator.h"
#include "elements/InsertionNames.h"

#include <gtest/gtest.h>

TEST(InsertionNames, AHeldNameGivesWayToTheNextFreeOne)
{
    const QSet<QString> held{QStringLiteral("ДМ.100"), QStringLiteral("ДМ.101"), QStringLiteral("ДМ.103"),
                             QStringLiteral("Марка"), QStringLiteral("Марка1"), QStringLiteral("К-09")};
    const struct {
        const char* name;
        const char* expected;
    } typed[] = {
        {"ДМ.102", "ДМ.102"},  // free: kept as given
        {"ДМ.100", "ДМ.102"},  // the first free number after it, not after the largest
        {"ДМ.103", "ДМ.104"},
        {"Марка", "Марка2"},    // no number: one is added
        {"К-09", "К-10"},       // zeros kept, the width grows when it must
    };
    for (const auto& c : typed)
        EXPECT_EQ(freeTypedName(QString::fromUtf8(c.name), held), QString::fromUtf8(c.expected)) << c.name;

    // The enumerator skips what is held and moves past the name it gives.
    EnumeratorSettings e(QStringLiteral("ДМ."), 100, 3);
    EXPECT_EQ(takeFreeName(e, held), QStringLiteral("ДМ.102"));
    EXPECT_EQ(e.counter, 103);
    EXPECT_EQ(takeFreeName(e, held), QStringLiteral("ДМ.104"));
    EXPECT_EQ(e.counter, 105);
    EnumeratorSettings free(QStringLiteral("ТС."), 7, 2);
    EXPECT_EQ(takeFreeName(free, held), QStringLiteral("ТС.07"));
    EXPECT_EQ(free.counter, 8);
}
