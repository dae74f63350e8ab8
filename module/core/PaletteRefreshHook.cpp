/*
 * Keeps the one installed palette refresh and forwards reload requests to it.
 */
#include "core/PaletteRefreshHook.h"

#include "core/InstalledHook.h"

namespace {

InstalledHook<> paletteRefresh;

} // namespace

void setPaletteRefresh(PaletteRefresh refresh)
{
    paletteRefresh.install(refresh);
}

void refreshPalettes()
{
    paletteRefresh();
}
