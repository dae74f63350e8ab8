#pragma once

#include "palettes/ObjectInspector.h"

// The palette "Проект" of the set "Элементы КВЗ", holding the element list
// page; it resizes as the object inspector's palette does.
class ElementListPallete : public OI_Palette
{
};

// VELKA_ELEMENT_LIST: creates, loads and shows the set on first use; later
// runs reload the page and flip the set's visibility.
void cmdElementList();

// Reloads the element list page; nothing while the set does not exist.
void reloadElementListPage();
