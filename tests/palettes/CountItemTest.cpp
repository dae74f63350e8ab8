/*
 * Checks that makeCountItem gives an enabled item that can be neither edited nor selected, and
 * that it writes zero as "-".
 */
#include "palettes/CountItem.h"

#include <QStandardItem>
#include <gtest/gtest.h>

#include <memory>

TEST(CountItem, ShowsADashForZeroAndCannotBeEditedOrSelected)
{
    const struct { int count; const char* text; } cases[] = {{0, "-"}, {1, "1"}, {12345, "12345"}};
    for (const auto& c : cases) {
        // The item joins no model that would own it, so the unique_ptr deletes it.
        std::unique_ptr<QStandardItem> item(makeCountItem(c.count));
        EXPECT_EQ(item->text(), QString(c.text));
        EXPECT_FALSE(item->flags() & Qt::ItemIsEditable);
        EXPECT_FALSE(item->flags() & Qt::ItemIsSelectable);
        EXPECT_TRUE(item->flags() & Qt::ItemIsEnabled);
        EXPECT_EQ(int(item->textAlignment()), 132);
    }
}
