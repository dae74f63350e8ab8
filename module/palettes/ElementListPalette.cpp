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
            // The page reads its lists and every chosen element as it is made: read again here,
            // a list of 100,000 elements would be read from the server twice on opening.
            auto* page = new ElementList(palette->paletteWidget());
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
