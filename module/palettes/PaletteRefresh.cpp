#include "palettes/PaletteRefresh.h"

#include "core/ModuleSlots.h"
#include "core/ProjectContext.h"
#include "core/SQLForm.h"
#include "palettes/ElementListPalette.h"
#include "palettes/PalettePages.h"
#include "palettes/ProjectExplorer.h"

#include "docbar/hostuipaletteset.h"
#include "hostqt/hostqtpalette.h"

void refreshAllPalettes()
{
    const ModuleSlots& sets = moduleSlots();
    // Project settings: page 1 is the connection page. Pages 0, 2 and 3
    // (project properties, folders, placement), the explorer's tree and the
    // element list set join here as their forms are built.
    if (SQLForm* form = pageForm<SQLForm>(sets.settingsPaletteSet, 1))
        form->loadFromContext();
    reloadExplorerPages();
    reloadElementListPage();
}

void cmdLoadProject()
{
    projectContext().openProjectFileDialog();
    refreshAllPalettes();
}
