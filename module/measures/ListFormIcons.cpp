#include "measures/ListFormIcons.h"

#include "core/ProjectContext.h"
#include "hostqt/iconlibrary.h"

#include <QToolButton>

ListFormIcons loadListFormIcons()
{
    ListFormIcons icons;
    HostIconLibrary* library = loadIconLibrary(projectContext().moduleFolder() + QStringLiteral("PE_RESOURCES.dll"));
    if (!library)
        return icons;
    icons.create = QIcon(icon(library, 103));
    icons.remove = QIcon(icon(library, 101));
    icons.edit = QIcon(icon(library, 106));
    icons.loaded = true;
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
