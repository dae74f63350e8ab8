/*
 * Registers the element inspector and the element passport under "ts_elements".
 */
#include "kinds/ts/TSElementInspector.h"
#include "kinds/ts/TSElementPassport.h"
#include "palettes/KindPages.h"

void registerTsPalettePages()
{
    kindpages::registerPages<TSElementInspector, TSElementPassport>(QStringLiteral("ts_elements"));
}
