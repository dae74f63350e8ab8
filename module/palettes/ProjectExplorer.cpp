#include "palettes/ProjectExplorer.h"

#include "core/ModuleSlots.h"
#include "measures/CyclesListForm.h"
#include "measures/DevicesListForm.h"
#include "measures/PerformersListForm.h"
#include "palettes/PalettePages.h"
#include "palettes/ProjectExplorerWidget.h"

#include "hostqt/afxhost.h"
#include "nrxhostgate/mainwnd.h"

#include <QVBoxLayout>

namespace {

enum Page { TreePage = 0, CyclesPage = 1, DevicesPage = 2, PerformersPage = 3 };

CNcExtensionModule& explorerResources()
{
    static CNcExtensionModule module;
    return module;
}

// Puts the form on the page's Qt widget in a vertical layout.
template <class Form>
void placeForm(PE_Palette* palette)
{
    QWidget* page = palette->paletteWidget();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new Form(page));
}

hostUiPaletteSet* createExplorerSet()
{
    CNcModuleResourceOverride resources(explorerResources().ModuleResourceInstance());
    auto* set = new hostUiQtPaletteSet;
    set->Create(L"Состав проекта", WS_CHILD | WS_VISIBLE | WS_DLGFRAME | WS_TABSTOP, CRect(30, 50, 270, 300),
                ndsw_ncadMainWnd(), 46);
    set->EnableDocking(CBRS_ALIGN_ANY);
    set->RestoreControlBar(AFX_IDW_DOCKBAR_LEFT, nullptr);

    const wchar_t* titles[] = {L"Состав", L"Циклы измерений", L"Оборудование", L"Исполнители"};
    for (int index = TreePage; index <= PerformersPage; ++index) {
        auto* palette = new PE_Palette;
        palette->Create(WS_CHILD | WS_VISIBLE, titles[index], set);
        set->AddPalette(palette);
        switch (index) {
        case TreePage:
            placeForm<ProjectExplorerWidget>(palette);
            break;
        case CyclesPage:
            placeForm<CyclesListForm>(palette);
            break;
        case DevicesPage:
            placeForm<DevicesListForm>(palette);
            break;
        case PerformersPage:
            placeForm<PerformersListForm>(palette);
            break;
        }
        QWidget* widget = palette->paletteWidget();
        widget->setWindowState(widget->windowState() | Qt::WindowActive);
        widget->show();
    }
    set->SetActivePalette(0);
    CRect client;
    set->GetClientRect(client);
    set->GetPalette(0)->SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(), SWP_NOZORDER);
    set->Show(true);
    return set;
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

void cmdProjectExplorer()
{
    hostUiPaletteSet*& set = moduleSlots().explorerPaletteSet;
    if (!set) {
        set = createExplorerSet();
        return;
    }
    reloadExplorerPages();
    set->Show(!set->IsWindowVisible());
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
