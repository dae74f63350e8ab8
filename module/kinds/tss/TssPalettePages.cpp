/*
 * Registers the inspector and passport pages for the table name "tss_elements".
 */
#include "kinds/tss/TSSElementInspector.h"
#include "kinds/tss/TSSElementPassport.h"
#include "palettes/KindPages.h"

void registerTssPalettePages()
{
    kindpages::registerPages<TSSElementInspector, TSSElementPassport>(QStringLiteral("tss_elements"));
}
