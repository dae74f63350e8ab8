#include "palettes/ElementListPalette.h"

#include "core/ModuleSlots.h"
#include "palettes/ElementList.h"
#include "palettes/PalettePages.h"
#include "palettes/PaletteSets.h"

namespace {

CNcExtensionModule& elementListResources()
{
    static CNcExtensionModule module;
    return module;
}

hostUiPaletteSet* createElementListSet()
{
    return palettesets::createDocked(
        new hostUiPaletteSet, elementListResources(), L"Элементы КВЗ", WS_CHILD | WS_VISIBLE | WS_DLGFRAME,
        [](hostUiPaletteSet* set) {
            auto* palette = palettesets::addPalette<ElementListPallete>(set, L"Проект");
            auto* page = new ElementList(palette->paletteWidget());
            page->reload();
            palettesets::placePage(palette, page)->show();
            palettesets::showFirst(set, palette);
        },
        L"Элементы мониторинга"); // the saved place stays under the old title
}

} // namespace

void reloadElementListPage()
{
    if (ElementList* page = pageForm<ElementList>(moduleSlots().elementListPaletteSet, 0))
        page->reload();
}

void cmdElementList()
{
    palettesets::toggle(moduleSlots().elementListPaletteSet, &createElementListSet, &reloadElementListPage);
}
