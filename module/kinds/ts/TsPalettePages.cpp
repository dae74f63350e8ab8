#include "kinds/ts/TSElementInspector.h"
#include "kinds/ts/TSElementPassport.h"
#include "palettes/KindPages.h"

void registerTsPalettePages()
{
    kindpages::registerPages<TSElementInspector, TSElementPassport>(QStringLiteral("TS"), QStringLiteral("ts_elements"));
}
