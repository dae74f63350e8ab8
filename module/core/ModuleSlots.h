#pragma once

class hostUiPaletteSet;
class NcEditorReactor2;

// Module-wide palette sets, created by their commands on first use and
// destroyed at unload in the order of this list, and the object inspector's
// selection reactor with the object inspector's observer of the open
// documents (0: none).
struct ModuleSlots
{
    hostUiPaletteSet* helloQtPaletteSet = nullptr;   // "Test Qt Palette Set"
    hostUiPaletteSet* helloUiPaletteSet = nullptr;   // "UI pal set"
    hostUiPaletteSet* settingsPaletteSet = nullptr;  // "Параметры проекта"
    hostUiPaletteSet* explorerPaletteSet = nullptr;  // "Состав проекта"
    hostUiPaletteSet* inspectorPaletteSet = nullptr; // "Элемент КВЗ"
    hostUiPaletteSet* elementListPaletteSet = nullptr; // "Элементы КВЗ"
    NcEditorReactor2* selectionReactor = nullptr;
    int inspectorDocumentObserver = 0;
};

ModuleSlots& moduleSlots();
