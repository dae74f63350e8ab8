#include "palettes/KindPages.h"

// Each kind's registration, defined in the kind's folder.
void registerDmPalettePages();
void registerGgsPalettePages();
void registerIgsPalettePages();

void registerKindPalettePages()
{
    registerDmPalettePages();
    registerGgsPalettePages();
    registerIgsPalettePages();
}
