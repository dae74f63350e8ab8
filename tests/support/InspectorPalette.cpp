/*
 * Creates a palette set with one Qt palette, publishes it in the module's slot and keeps the
 * layout that receives pages.
 */
#include "support/InspectorPalette.h"

#include "core/ModuleSlots.h"
#include "docbar/hostuipaletteset.h"
#include "hostqt/hostqtpalette.h"

InspectorPalette::InspectorPalette()
{
    // A reference to the slot itself, so the assignment makes the set visible to the module.
    hostUiPaletteSet*& set = moduleSlots().inspectorPaletteSet;
    set = new hostUiPaletteSet;
    set->Create(L"Элемент КВЗ", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 300), nullptr, 47);
    auto* palette = new hostQtPalette;
    palette->Create(WS_CHILD | WS_VISIBLE, L"Элемент", set);
    set->AddPalette(palette);
    m_layout = new QVBoxLayout(palette->paletteWidget());
}

InspectorPalette::~InspectorPalette()
{
    hostUiPaletteSet*& set = moduleSlots().inspectorPaletteSet;
    delete set;
    // Cleared so that the slot does not keep a pointer to the deleted set.
    set = nullptr;
}
