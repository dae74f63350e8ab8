#include "palettes/PaletteRefresh.h"

#include "core/ModuleSlots.h"
#include "core/ProjectContext.h"
#include "core/SQLForm.h"

#include "docbar/hostuipaletteset.h"
#include "hostqt/hostqtpalette.h"

#include <QLayout>

namespace {

// The form of a page: the widget of the first item of its palette widget's layout.
template <class Form>
Form* pageForm(hostUiPaletteSet* set, int index)
{
    if (!set || index >= set->GetPaletteCount())
        return nullptr;
    auto* palette = dynamic_cast<hostQtPalette*>(set->GetPalette(index));
    QWidget* page = palette ? palette->paletteWidget() : nullptr;
    QLayout* layout = page ? page->layout() : nullptr;
    QLayoutItem* item = layout && layout->count() > 0 ? layout->itemAt(0) : nullptr;
    return item ? qobject_cast<Form*>(item->widget()) : nullptr;
}

} // namespace

void refreshAllPalettes()
{
    const ModuleSlots& sets = moduleSlots();
    // Project settings: page 1 is the connection page. Pages 0, 2 and 3
    // (project properties, folders, placement) and the explorer and element
    // list sets join here as their forms are built.
    if (SQLForm* form = pageForm<SQLForm>(sets.settingsPaletteSet, 1))
        form->loadFromContext();
}

void cmdLoadProject()
{
    projectContext().openProjectFileDialog();
    refreshAllPalettes();
}
