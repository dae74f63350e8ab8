/*
 * Registers the inspector and passport pages that serve the ggs_elements table.
 */
#include "kinds/ggs/GGSElementInspector.h"
#include "kinds/ggs/GGSElementPassport.h"
#include "palettes/KindPages.h"

void registerGgsPalettePages()
{
    kindpages::registerPages<GGSElementInspector, GGSElementPassport>(QStringLiteral("ggs_elements"));
}
