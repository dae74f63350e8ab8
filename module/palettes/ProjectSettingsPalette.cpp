/*
 * Builds the docked palette set of the project settings once, then refreshes and toggles it.
 * cmdProjectSettings hands the set's slot to palettesets::toggle with two functions, one creating
 * the set and one refreshing it. The pages are found again by their position in the set, so the
 * Page numbers and the order of the addPage calls belong together.
 */
#include "palettes/ProjectSettingsPalette.h"

#include "core/ModuleSlots.h"
#include "core/SQLForm.h"
#include "palettes/PalettePages.h"
#include "palettes/PaletteSets.h"
#include "palettes/ProjectPathForm.h"
#include "palettes/ProjectPlacementProps.h"
#include "palettes/ProjectPropsForm.h"

#include <QPushButton>

namespace {

// These are positions in the set: a page added before "SQL" in createSettingsSet shifts every
// number after it.
enum Page { PropsPage = 0, SqlPage = 1, PathPage = 2, PlacementPage = 3 };

CNcExtensionModule& settingsResources()
{
    static CNcExtensionModule module;
    return module;
}

// A new palette of the class with its form, shown.
template <class Palette, class Form>
Form* addPage(hostUiPaletteSet* set, const wchar_t* name)
{
    auto* palette = palettesets::addPalette<Palette>(set, name);
    // The palette's widget is the form's Qt parent and so deletes it.
    auto* form = new Form(palette->paletteWidget());
    palettesets::placePage(palette, form)->show();
    return form;
}

hostUiPaletteSet* createSettingsSet()
{
    return palettesets::createDocked(
        new hostUiPaletteSet, settingsResources(), L"Параметры проекта", WS_CHILD | WS_VISIBLE | WS_DLGFRAME,
        [](hostUiPaletteSet* set) {
            auto* propsForm = addPage<ProjectPropsPalette, ProjectPropsForm>(set, L"Проект");
            // The first showing needs this call, since refreshSettingsPages serves later runs.
            propsForm->refresh();
            // The button is found by its object name in the form, and connected here once per set.
            QObject::connect(propsForm->findChild<QPushButton*>(QStringLiteral("pushButton")),
                             &QPushButton::clicked, propsForm, &ProjectPropsForm::btnApplyClick);
            addPage<sqlConPalette, SQLForm>(set, L"SQL");
            addPage<ProjectPathPalette, ProjectPathForm>(set, L"Пути");
            addPage<ProjectPlacementPropsPalette, ProjectPlacementProps>(set, L"Расстановка");
            // The SQL page is the one sized to the set.
            palettesets::showFirst(set, set->GetPalette(SqlPage));
        });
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
    palettesets::toggle(moduleSlots().settingsPaletteSet, &createSettingsSet, &refreshSettingsPages);
}
