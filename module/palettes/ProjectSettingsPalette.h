#pragma once

#include "hostqt/hostqtpalette.h"

// The pages of the set "Параметры проекта".
class ProjectPropsPalette : public hostQtPalette
{
};
class sqlConPalette : public hostQtPalette
{
};
class ProjectPathPalette : public hostQtPalette
{
};
class ProjectPlacementPropsPalette : public hostQtPalette
{
};

// VELKA_PROJECT_SETTINGS: creates the set on first use with the pages
// "Проект", "SQL", "Пути" and "Расстановка"; later runs refresh the pages and
// flip the set's visibility.
void cmdProjectSettings();

// Refreshes the settings pages in page order; nothing without the set.
void refreshSettingsPages();
