/*
 * Checks how a name is put together from prefix and padded counter, and that taking a name moves
 * the counter while formatting doesn't.
 */
#include "elements/ElementEnumerator.h"

#include <gtest/gtest.h>

TEST(ElementEnumerator, NameFormat)
{
    struct Case { QString prefix; int counter, trailing; QString name; };
    // Padding counts the minus sign: "-5" has two characters, so width 3 adds one zero in front.
    const Case cases[] = {
        {"ДМ.", 7, 3, "ДМ.007"},
        {"ДМ.", 1234, 3, "ДМ.1234"},
        {"ДМ.", 7, 0, "ДМ.7"},
        {"ДМ.", 7, 1, "ДМ.7"},
        {"ДМ.", -5, 3, "ДМ.0-5"},
        {" ГГС", 12, 2, " ГГС12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatElementName(EnumeratorSettings(c.prefix, c.counter, c.trailing)), c.name) << c.name.toStdString();
}

TEST(ElementEnumerator, TakeNameAdvances)
{
    EnumeratorSettings e("ТС.", 99, 3);
    EXPECT_EQ(takeElementName(e), "ТС.099");
    EXPECT_EQ(takeElementName(e), "ТС.100");
    EXPECT_EQ(e.counter, 101);
    EXPECT_EQ(formatElementName(e), "ТС.101");
    EXPECT_EQ(e.counter, 101);
}
