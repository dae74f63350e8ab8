#include "palettes/ElementListPalette.h"

#include "core/ModuleSlots.h"
#include "palettes/ElementList.h"
#include "palettes/PalettePages.h"

#include "docbar/hostuipaletteset.h"
#include "hostqt/afxhost.h"
#include "nrxhostgate/mainwnd.h"

#include <QVBoxLayout>

namespace {

CNcExtensionModule& elementListResources()
{
    static CNcExtensionModule module;
    return module;
}

hostUiPaletteSet* createElementListSet()
{
    CNcModuleResourceOverride resources(elementListResources().ModuleResourceInstance());
    auto* set = new hostUiPaletteSet;
    set->Create(L"Элементы КВЗ", WS_CHILD | WS_VISIBLE | WS_DLGFRAME, CRect(30, 50, 270, 300), ndsw_ncadMainWnd(), 46);
    set->EnableDocking(CBRS_ALIGN_ANY);
    set->RestoreControlBar(AFX_IDW_DOCKBAR_LEFT, nullptr);
    auto* palette = new ElementListPallete;
    palette->Create(WS_CHILD | WS_VISIBLE, L"Проект", set);
    set->AddPalette(palette);
    QWidget* widget = palette->paletteWidget();
    auto* page = new ElementList(widget);
    page->reload();
    auto* layout = new QVBoxLayout(widget);
    layout->addWidget(page);
    widget->show();
    set->SetActivePalette(0);
    CRect client;
    set->GetClientRect(client);
    palette->SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(), SWP_NOZORDER);
    set->Show(true);
    return set;
}

} // namespace

void reloadElementListPage()
{
    if (ElementList* page = pageForm<ElementList>(moduleSlots().elementListPaletteSet, 0))
        page->reload();
}

void cmdElementList()
{
    hostUiPaletteSet*& set = moduleSlots().elementListPaletteSet;
    if (!set) {
        set = createElementListSet();
        return;
    }
    reloadElementListPage();
    set->Show(!set->IsWindowVisible());
}
