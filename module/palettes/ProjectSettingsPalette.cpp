#include "palettes/ProjectSettingsPalette.h"

#include "core/ModuleSlots.h"
#include "core/SQLForm.h"
#include "palettes/PalettePages.h"
#include "palettes/ProjectPathForm.h"
#include "palettes/ProjectPlacementProps.h"
#include "palettes/ProjectPropsForm.h"

#include "docbar/hostuipaletteset.h"
#include "hostqt/afxhost.h"
#include "nrxhostgate/mainwnd.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

enum Page { PropsPage = 0, SqlPage = 1, PathPage = 2, PlacementPage = 3 };

CNcExtensionModule& settingsResources()
{
    static CNcExtensionModule module;
    return module;
}

template <class Palette>
Palette* addPalette(hostUiPaletteSet* set, const wchar_t* name)
{
    auto* palette = new Palette;
    palette->Create(WS_CHILD | WS_VISIBLE, name, set);
    set->AddPalette(palette);
    return palette;
}

void placePage(hostQtPalette* palette, QWidget* page)
{
    QWidget* widget = palette->paletteWidget();
    auto* layout = new QVBoxLayout(widget);
    if (page)
        layout->addWidget(page);
    widget->show();
}

hostUiPaletteSet* createSettingsSet()
{
    CNcModuleResourceOverride resources(settingsResources().ModuleResourceInstance());
    auto* set = new hostUiPaletteSet;
    set->Create(L"Параметры проекта", WS_CHILD | WS_VISIBLE | WS_DLGFRAME, CRect(30, 50, 270, 300),
                ndsw_ncadMainWnd(), 46);
    set->EnableDocking(CBRS_ALIGN_ANY);
    set->RestoreControlBar(AFX_IDW_DOCKBAR_LEFT, nullptr);

    auto* props = addPalette<ProjectPropsPalette>(set, L"Проект");
    auto* propsForm = new ProjectPropsForm(props->paletteWidget());
    placePage(props, propsForm);
    propsForm->refresh();
    QObject::connect(propsForm->findChild<QPushButton*>(QStringLiteral("pushButton")), &QPushButton::clicked,
                     propsForm, &ProjectPropsForm::btnApplyClick);

    auto* sqlPalette = addPalette<sqlConPalette>(set, L"SQL");
    placePage(sqlPalette, new SQLForm(sqlPalette->paletteWidget()));
    auto* paths = addPalette<ProjectPathPalette>(set, L"Пути");
    placePage(paths, new ProjectPathForm(paths->paletteWidget()));
    auto* placement = addPalette<ProjectPlacementPropsPalette>(set, L"Расстановка");
    placePage(placement, new ProjectPlacementProps(placement->paletteWidget()));

    set->SetActivePalette(PropsPage);
    CRect client;
    set->GetClientRect(client);
    sqlPalette->SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(), SWP_NOZORDER);
    set->Show(true);
    return set;
}

} // namespace

void refreshSettingsPages()
{
    hostUiPaletteSet* set = moduleSlots().settingsPaletteSet;
    if (auto* form = pageForm<ProjectPropsForm>(set, PropsPage))
        form->refresh();
    if (auto* form = pageForm<SQLForm>(set, SqlPage))
        form->loadFromContext();
    if (auto* form = pageForm<ProjectPathForm>(set, PathPage))
        form->refresh();
    if (auto* form = pageForm<ProjectPlacementProps>(set, PlacementPage))
        form->loadStatesTable();
}

void cmdProjectSettings()
{
    hostUiPaletteSet*& set = moduleSlots().settingsPaletteSet;
    if (!set) {
        set = createSettingsSet();
        return;
    }
    refreshSettingsPages();
    set->Show(!set->IsWindowVisible());
}
