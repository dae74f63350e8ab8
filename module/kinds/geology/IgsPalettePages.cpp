/*
 * Registers the inspector and passport pages that serve the igs_elements table.
 */
#include "kinds/geology/IGSElementInspector.h"
#include "kinds/geology/IGSElementPassport.h"
#include "palettes/KindPages.h"

void registerIgsPalettePages()
{
    kindpages::registerPages<IGSElementInspector, IGSElementPassport>(QStringLiteral("igs_elements"));
}
