#pragma once

#include "hostqt/hostqtpalette.h"
#include "nrxhostgate/editorreactor.h"

class QWidget;

// The palette "Объект" of the set "Элемент КВЗ"; a resize sizes its Qt widget
// to the new size at (0, 0). The element list palette resizes the same way.
class OI_Palette : public hostQtPalette
{
public:
    void OnSize(UINT type, int cx, int cy) override;
};

// Follows the pick-first set: shows the inspector page of the first selected
// element block, "NONE" for anything else, and "Не выбран элемент КВЗ" when
// the selection became empty while the set is visible.
class AcPFMReactor : public NcEditorReactor2
{
public:
    ~AcPFMReactor() override;
    void pickfirstModified() override;
};

// Makes the widget the only page of the object inspector (creating the set
// "Элемент КВЗ" on first use) and shows the set. The palette owns the widget;
// the page it replaces leaves the palette at once and is deleted once control
// is back in the event loop, so a page whose own action changed the selection
// is never deleted under it.
void showInObjectInspector(QWidget* page);

// Replaces a page that shows an element by "Не выбран элемент КВЗ": after a
// project was loaded, and when the drawing of the element's block was closed
// (the inspector follows the open documents from its first page on).
void clearInspectedElement();

// VELKA_OBJECT_INSPECTOR: switches the inspector on or off.
void ObjectInspectorToggle();
