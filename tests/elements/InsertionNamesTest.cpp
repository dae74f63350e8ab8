#include "elements/ElementEnumerator.h"
#include "elements/InsertionNames.h"

#include <gtest/gtest.h>
#include <cmath>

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
        EXPECT_EQ(freeTypedName(QString::fromUtf8(c.name), heldIn(held)), QString::fromUtf8(c.expected)) << c.name;

    // The enumerator skips what is held and moves past the name it gives.
    EnumeratorSettings e(QStringLiteral("ДМ."), 100, 3);
    EXPECT_EQ(takeFreeName(e, heldIn(held)), QStringLiteral("ДМ.102"));
    EXPECT_EQ(e.counter, 103);
    EXPECT_EQ(takeFreeName(e, heldIn(held)), QStringLiteral("ДМ.104"));
    EXPECT_EQ(e.counter, 105);
    EnumeratorSettings free(QStringLiteral("ТС."), 7, 2);
    EXPECT_EQ(takeFreeName(free, heldIn(held)), QStringLiteral("ТС.07"));
    EXPECT_EQ(free.counter, 8);
}

// A run of held names longer than one question: the first free name past it
// is found however the questions cut the run, each candidate asked once, and a
// refused question gives no name and leaves the counter alone.
TEST(InsertionNames, ALongRunOfHeldNamesIsAskedAboutInGrowingBatches)
{
    for (const int run : {1, 7, 8, 9, 24, 25, 1000}) {
        SCOPED_TRACE(run);
        QSet<QString> held;
        for (int i = 0; i < run; ++i)
            held << QStringLiteral("ДМ.%1").arg(100 + i);
        QStringList asked;
        int questions = 0;
        const HeldNames counted = [&](const QStringList& candidates, QSet<QString>* taken) {
            ++questions;
            asked += candidates;
            return heldIn(held)(candidates, taken);
        };
        EnumeratorSettings e(QStringLiteral("ДМ."), 100, 3);
        EXPECT_EQ(takeFreeName(e, counted), QStringLiteral("ДМ.%1").arg(100 + run));
        EXPECT_EQ(e.counter, 101 + run);
        EXPECT_EQ(asked.removeDuplicates(), 0);
        EXPECT_EQ(asked.first(), QStringLiteral("ДМ.100"));
        // Never much more than the run itself is asked, and in few questions.
        EXPECT_LE(asked.size(), 2 * run + 8);
        EXPECT_LE(questions, 2 + int(std::log2(run + 1)));

        asked.clear();
        EXPECT_EQ(freeTypedName(QStringLiteral("ДМ.100"), counted), QStringLiteral("ДМ.%1").arg(100 + run));
        EXPECT_EQ(asked.removeDuplicates(), 0);
    }
    EnumeratorSettings e(QStringLiteral("ДМ."), 100, 3);
    const HeldNames refused = [](const QStringList&, QSet<QString>*) { return false; };
    EXPECT_EQ(takeFreeName(e, refused), std::nullopt);
    EXPECT_EQ(e.counter, 100);
    EXPECT_EQ(freeTypedName(QStringLiteral("ДМ.100"), refused), std::nullopt);
}
