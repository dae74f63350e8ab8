/*
 * Loads the module's icon library and fills a caller's list of icons from it by resource name or
 * number.
 */
#include "core/ModuleIcons.h"

#include "core/ProjectContext.h"

#include "hostqt/iconlibrary.h"

HostIconLibrary* moduleIconLibrary()
{
    return loadIconLibrary(projectContext().moduleFolder() + QStringLiteral("PE_RESOURCES.dll"));
}

bool loadModuleIcons(std::initializer_list<std::pair<QIcon*, QVariant>> icons)
{
    HostIconLibrary* library = moduleIconLibrary();
    if (!library)
        return false;
    // A string id selects the lookup by name; other types go through toInt().
    for (const auto& [target, id] : icons)
        *target = QIcon(id.type() == QVariant::String ? icon(library, id.toString()) : icon(library, id.toInt()));
    return true;
}
