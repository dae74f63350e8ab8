/*
 * Builds the project explorer's palette set of four tabbed pages and reloads them on request. The
 * command goes through palettesets::toggle, which creates the set on first use and reloads the
 * pages on later ones. Reloads find a form through the set in the module slots and its page index,
 * so they do nothing until the set is stored there. Catalogue code can ask for a reload through
 * the callback registered at creation.
 */
#include "palettes/ProjectExplorer.h"

#include "core/ModuleSlots.h"
#include "measures/CataloguePages.h"
#include "measures/CyclesListForm.h"
#include "measures/DevicesListForm.h"
#include "measures/PerformersListForm.h"
#include "palettes/PalettePages.h"
#include "palettes/PaletteSets.h"
#include "palettes/ProjectExplorerWidget.h"

namespace {

// The values are palette indexes in the set, so they must match the order of the table in
// createExplorerSet: CyclesPage = 1 finds the second entry.
enum Page { TreePage = 0, CyclesPage = 1, DevicesPage = 2, PerformersPage = 3 };

CNcExtensionModule& explorerResources()
{
    static CNcExtensionModule module;
    return module;
}

// The form of a page, made on the page's Qt widget.
template <class Form>
QWidget* makeForm(QWidget* page)
{
    return new Form(page);
}

void reloadPage(CataloguePage page)
{
    switch (page) {
    case CataloguePage::Cycles: refreshCyclesPage(); break;
    case CataloguePage::Devices: refreshDevicesPage(); break;
    case CataloguePage::Performers: refreshPerformersPage(); break;
    }
}

hostUiPaletteSet* createExplorerSet()
{
    setCataloguePageReload(&reloadPage);
    // In page order.
    const struct
    {
        const wchar_t* title;
        QWidget* (*make)(QWidget*);
    } pages[] = {{L"Состав", &makeForm<ProjectExplorerWidget>},
                 {L"Циклы измерений", &makeForm<CyclesListForm>},
                 {L"Оборудование", &makeForm<DevicesListForm>},
                 {L"Исполнители", &makeForm<PerformersListForm>}};
    // The lambda holds the local table by reference, which works because createDocked calls it
    // before returning.
    return palettesets::createDocked(
        new hostUiQtPaletteSet, explorerResources(), L"Состав проекта",
        WS_CHILD | WS_VISIBLE | WS_DLGFRAME | WS_TABSTOP, [&pages](hostUiPaletteSet* set) {
            for (const auto& page : pages) {
                auto* palette = palettesets::addPalette<PE_Palette>(set, page.title);
                // The form is created as a child of the palette's widget first; placePage then
                // puts it in the layout, where pageForm later finds it as item 0.
                QWidget* widget = palettesets::placePage(palette, page.make(palette->paletteWidget()));
                widget->setWindowState(widget->windowState() | Qt::WindowActive);
                widget->show();
            }
            palettesets::showFirst(set, set->GetPalette(TreePage));
        });
}

} // namespace

void reloadExplorerPages()
{
    hostUiPaletteSet* set = moduleSlots().explorerPaletteSet;
    if (!set)
        return;
    if (auto* tree = pageForm<ProjectExplorerWidget>(set, TreePage))
        tree->loadTree();
    refreshCyclesPage();
    refreshDevicesPage();
    refreshPerformersPage();
}

// Hiding the set also reloads its pages, since toggle refreshes before it flips the visibility.
void cmdProjectExplorer()
{
    palettesets::toggle(moduleSlots().explorerPaletteSet, &createExplorerSet, &reloadExplorerPages);
}

void refreshCyclesPage()
{
    if (auto* form = pageForm<CyclesListForm>(moduleSlots().explorerPaletteSet, CyclesPage))
        form->reload();
}

void refreshDevicesPage()
{
    if (auto* form = pageForm<DevicesListForm>(moduleSlots().explorerPaletteSet, DevicesPage))
        form->reload();
}

void refreshPerformersPage()
{
    if (auto* form = pageForm<PerformersListForm>(moduleSlots().explorerPaletteSet, PerformersPage))
        form->reload();
}
