#include "palettes/KindPages.h"

// Each kind's registration, defined in the kind's folder.
void registerDmPalettePages();
void registerGgsPalettePages();
void registerIgsPalettePages();
void registerTsgPalettePages();

void registerKindPalettePages()
{
    registerDmPalettePages();
    registerGgsPalettePages();
    registerIgsPalettePages();
    registerTsgPalettePages();
}
