#include "palettes/PaletteRefresh.h"

#include "core/ModuleSlots.h"
#include "core/ProjectContext.h"
#include "core/SQLForm.h"
#include "palettes/ElementListPalette.h"
#include "palettes/ObjectInspector.h"
#include "palettes/PalettePages.h"
#include "palettes/ProjectSettingsPalette.h"
#include "palettes/ProjectExplorer.h"

#include "docbar/hostuipaletteset.h"
#include "hostqt/hostqtpalette.h"

void refreshAllPalettes()
{
    // Project settings (properties, connection, folders, placement), the
    // explorer, the element list.
    refreshSettingsPages();
    reloadExplorerPages();
    reloadElementListPage();
    // An element page belongs to the project it was made in.
    clearInspectedElement();
}

void cmdLoadProject()
{
    projectContext().openProjectFileDialog();
    refreshAllPalettes();
}
