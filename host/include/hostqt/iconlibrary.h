#pragma once

// The icon library of a module ("PE_RESOURCES.dll" on the original platform,
// a resource-only library loaded as a data file). Here the file keeps its name
// and is a Qt binary resource bundle (rcc -binary) holding one picture per
// resource id ("101.png") or name ("VELKA_TREE_COLLAPSE.png"); no code of it
// runs. A library once loaded stays loaded for the life of the process.

#include <QPixmap>
#include <QString>

struct HostIconLibrary;

// Opens the bundle at the path; null when it is missing or no bundle (or
// while the test switch below says libraries are missing). Loading the same
// path again gives the same handle.
HostIconLibrary* loadIconLibrary(const QString& path);

// The picture of a resource id or name; a null pixmap for a null handle or
// an unknown id.
QPixmap icon(HostIconLibrary* library, int id);
QPixmap icon(HostIconLibrary* library, const QString& name);

// Test switch: while set, loadIconLibrary finds no library (as on a machine
// where the file is missing). Libraries loaded before stay usable.
void setIconLibrariesMissing(bool missing);
