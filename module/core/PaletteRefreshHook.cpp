#include "core/PaletteRefreshHook.h"

namespace {

PaletteRefresh& installedRefresh()
{
    static PaletteRefresh refresh = nullptr;
    return refresh;
}

} // namespace

void setPaletteRefresh(PaletteRefresh refresh)
{
    installedRefresh() = refresh;
}

void refreshPalettes()
{
    if (PaletteRefresh refresh = installedRefresh())
        refresh();
}
