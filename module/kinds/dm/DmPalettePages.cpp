#include "kinds/dm/DMElementInspector.h"
#include "kinds/dm/DMElementPassport.h"
#include "palettes/KindPages.h"

void registerDmPalettePages()
{
    kindpages::registerPages<DMElementInspector, DMElementPassport>(QStringLiteral("DM"), QStringLiteral("dm_elements"));
}
