#pragma once

#include <QIcon>
#include <QVariant>

#include <initializer_list>
#include <utility>

struct HostIconLibrary;

// The module's icon library "PE_RESOURCES.dll" in the module folder; null
// when it is missing.
HostIconLibrary* moduleIconLibrary();

// Sets each icon to the library's picture of its resource id (a number) or
// name (a text); false, with none set, without the library.
bool loadModuleIcons(std::initializer_list<std::pair<QIcon*, QVariant>> icons);
