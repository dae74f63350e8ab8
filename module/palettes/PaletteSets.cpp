/*
 * Holds the steps that the palette sets of the module share: creating and docking a set, laying
 * out a page, sizing and showing. A command goes through toggle, which calls its create function
 * once and afterwards only refreshes and flips visibility.
 */
#include "palettes/PaletteSets.h"

#include "nrxhostgate/mainwnd.h"

#include <QVBoxLayout>
#include <QWidget>

namespace palettesets {

hostUiPaletteSet* createDocked(hostUiPaletteSet* set, CNcExtensionModule& resources, const wchar_t* title,
                               DWORD style, const std::function<void(hostUiPaletteSet*)>& addPages,
                               const wchar_t* caption)
{
    // Restores the previous resources when the function returns, so it also covers addPages below.
    CNcModuleResourceOverride override(resources.ModuleResourceInstance());
    set->Create(title, style, CRect(30, 50, 270, 300), ndsw_ncadMainWnd(), 46);
    if (caption)
        set->SetName(caption);
    set->EnableDocking(CBRS_ALIGN_ANY);
    set->RestoreControlBar(AFX_IDW_DOCKBAR_LEFT, nullptr);
    addPages(set);
    return set;
}

QWidget* placePage(hostQtPalette* palette, QWidget* page)
{
    QWidget* widget = palette->paletteWidget();
    auto* layout = new QVBoxLayout(widget);
    if (page)
        layout->addWidget(page);
    return widget;
}

void fitToSet(hostUiPaletteSet* set, hostUiPalette* palette)
{
    CRect client;
    set->GetClientRect(client);
    // SWP_NOZORDER makes the null insert-after argument ignored, so only position and size change.
    palette->SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(), SWP_NOZORDER);
}

void showFirst(hostUiPaletteSet* set, hostUiPalette* sized)
{
    set->SetActivePalette(0);
    fitToSet(set, sized);
    set->Show(true);
}

void toggle(hostUiPaletteSet*& set, const std::function<hostUiPaletteSet*()>& create,
            const std::function<void()>& refresh)
{
    if (!set) {
        // Creation already shows the set; going on to the flip below would hide it at once.
        set = create();
        return;
    }
    refresh();
    const bool show = !set->IsWindowVisible();
    set->Show(show);
    // Shown again, the set comes to the front: docked in tabs with other palettes it would
    // otherwise come back behind another's tab, out of sight.
    if (show)
        set->BringWindowToTop();
}

} // namespace palettesets
