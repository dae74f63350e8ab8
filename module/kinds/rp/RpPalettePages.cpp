/*
 * Registers the inspector and the passport as the pages for rp_elements.
 */
#include "kinds/rp/RPElementInspector.h"
#include "kinds/rp/RPElementPassport.h"
#include "palettes/KindPages.h"

void registerRpPalettePages()
{
    kindpages::registerPages<RPElementInspector, RPElementPassport>(QStringLiteral("rp_elements"));
}
