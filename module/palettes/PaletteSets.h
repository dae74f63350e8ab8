#pragma once

#include "docbar/hostuipaletteset.h"
#include "hostqt/afxhost.h"
#include "hostqt/hostqtpalette.h"

#include <functional>

class QWidget;

// How the module's palette sets are made and shown. Every set floats at
// (30, 50, 270, 300) under the main window with the id 46, may dock on any
// side and is docked on the left; its module's resources are current while
// its palettes and pages are made.
namespace palettesets {

// Creates `set` with the title and window style and lets addPages add its
// palettes and pages; returns the set. A caption, when given, is shown in
// place of the title, which stays the name the set's saved place is kept
// under: a set whose caption now says more keeps the place the user gave it.
hostUiPaletteSet* createDocked(hostUiPaletteSet* set, CNcExtensionModule& resources, const wchar_t* title,
                               DWORD style, const std::function<void(hostUiPaletteSet*)>& addPages,
                               const wchar_t* caption = nullptr);

// A new palette of the class added as the set's last tab.
template <class Palette>
Palette* addPalette(hostUiPaletteSet* set, const wchar_t* name)
{
    auto* palette = new Palette;
    palette->Create(WS_CHILD | WS_VISIBLE, name, set);
    set->AddPalette(palette);
    return palette;
}

// Lays the page (when there is one) out alone on the palette's Qt widget;
// returns that widget.
QWidget* placePage(hostQtPalette* palette, QWidget* page);

// Sizes the palette to the set's client area.
void fitToSet(hostUiPaletteSet* set, hostUiPalette* palette);

// Activates the first palette, sizes `sized` to the client area and shows
// the set.
void showFirst(hostUiPaletteSet* set, hostUiPalette* sized);

// A set's command: the first run makes the set (which shows it); later runs
// refresh its pages and show it when hidden, hide it when shown.
void toggle(hostUiPaletteSet*& set, const std::function<hostUiPaletteSet*()>& create,
            const std::function<void()>& refresh);

} // namespace palettesets
