#include "kinds/tsg/TSGElementInspector.h"
#include "kinds/tsg/TSGElementPassport.h"
#include "palettes/KindPages.h"

void registerTsgPalettePages()
{
    kindpages::registerPages<TSGElementInspector, TSGElementPassport>(QStringLiteral("TSG"), QStringLiteral("tsg_elements"));
}
