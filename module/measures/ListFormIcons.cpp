/*
 * Loads the three list icons together and sets them on the tool buttons; the loaded flag from the
 * first step decides whether the second touches them.
 */
#include "measures/ListFormIcons.h"

#include "core/ModuleIcons.h"

#include <QToolButton>

ListFormIcons loadListFormIcons()
{
    ListFormIcons icons;
    icons.loaded = loadModuleIcons({{&icons.create, 103}, {&icons.remove, 101}, {&icons.edit, 106}});
    return icons;
}

void applyListFormIcons(const ListFormIcons& icons, QToolButton* create, QToolButton* edit, QToolButton* remove)
{
    if (!icons.loaded)
        return;
    create->setIcon(icons.create);
    create->setIconSize(QSize(16, 16));
    remove->setIcon(icons.remove);
    edit->setIcon(icons.edit);
}
