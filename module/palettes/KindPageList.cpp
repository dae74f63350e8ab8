/*
 * Runs the page registrations of the kinds in one place; a new kind needs both a declaration and a
 * call here, or this step leaves it out.
 */
#include "palettes/KindPages.h"

// Each kind's registration, defined in the kind's folder.
void registerDmPalettePages();
void registerGgsPalettePages();
void registerIgsPalettePages();
void registerRpPalettePages();
void registerTsPalettePages();
void registerTsgPalettePages();
void registerTssPalettePages();

void registerKindPalettePages()
{
    registerDmPalettePages();
    registerGgsPalettePages();
    registerIgsPalettePages();
    registerRpPalettePages();
    registerTsPalettePages();
    registerTsgPalettePages();
    registerTssPalettePages();
}
