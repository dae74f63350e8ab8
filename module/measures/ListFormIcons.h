#pragma once

#include <QIcon>

class QToolButton;

// The create (103), edit (106) and delete (101) icons of the catalogue lists,
// from the icon library "PE_RESOURCES.dll" in the module folder; all empty
// when the library is missing.
struct ListFormIcons
{
    QIcon create;
    QIcon edit;
    QIcon remove;
    bool loaded = false;
};

ListFormIcons loadListFormIcons();

// Puts the icons on the three tool buttons (the create button's icon size
// becomes 16 × 16); without the library the buttons keep their text "...".
void applyListFormIcons(const ListFormIcons& icons, QToolButton* create, QToolButton* edit, QToolButton* remove);
