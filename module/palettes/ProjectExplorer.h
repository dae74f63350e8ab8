#pragma once

#include "hostqt/hostqtpalette.h"

// A page of the project explorer palette set "Состав проекта".
class PE_Palette : public hostQtPalette
{
};

// VELKA_PROJECT_EXPLORER: creates the set on first use with its pages
// "Состав", "Циклы измерений", "Оборудование" and "Исполнители"; later uses
// reload the pages and toggle the set.
void cmdProjectExplorer();

// Reload the explorer's page of cycles (1), devices (2) or performers (3);
// nothing while the set does not exist or the page holds another form.
void refreshCyclesPage();
void refreshDevicesPage();
void refreshPerformersPage();

// Reloads the explorer's pages in index order (the tree, cycles, devices,
// performers); nothing without the set.
void reloadExplorerPages();
