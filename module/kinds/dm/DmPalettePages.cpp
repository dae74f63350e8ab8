/*
 * Binds the DM inspector and passport pages to the key "dm_elements".
 */
#include "kinds/dm/DMElementInspector.h"
#include "kinds/dm/DMElementPassport.h"
#include "palettes/KindPages.h"

void registerDmPalettePages()
{
    kindpages::registerPages<DMElementInspector, DMElementPassport>(QStringLiteral("dm_elements"));
}
