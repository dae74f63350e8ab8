#include "core/PaletteRefreshHook.h"

#include <gtest/gtest.h>

namespace {

int refreshes = 0;

} // namespace

// Before the start-up sets the hook nothing is reloaded; after, every call reaches it; a cleared hook is silent again.
TEST(PaletteRefreshHook, ReachesOnlyTheInstalledRefresh)
{
    refreshes = 0;
    setPaletteRefresh(nullptr);
    refreshPalettes();
    EXPECT_EQ(refreshes, 0);
    setPaletteRefresh([] { ++refreshes; });
    refreshPalettes();
    refreshPalettes();
    EXPECT_EQ(refreshes, 2);
    setPaletteRefresh(nullptr);
    refreshPalettes();
    EXPECT_EQ(refreshes, 2);
}
