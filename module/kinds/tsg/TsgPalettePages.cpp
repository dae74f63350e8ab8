/*
 * Registers the stabiliser's inspector page and passport for the tsg_elements table.
 */
#include "kinds/tsg/TSGElementInspector.h"
#include "kinds/tsg/TSGElementPassport.h"
#include "palettes/KindPages.h"

void registerTsgPalettePages()
{
    kindpages::registerPages<TSGElementInspector, TSGElementPassport>(QStringLiteral("tsg_elements"));
}
