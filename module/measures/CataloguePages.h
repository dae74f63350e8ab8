#pragma once

// The catalogues of cycles, devices and performers are also shown on pages of
// the project explorer, which stands above this room. A list form that changed
// its catalogue reloads those pages through this hook: the explorer sets it
// when it is made, and before that there is nothing to reload.
enum class CataloguePage { Cycles, Devices, Performers };

using CataloguePageReload = void (*)(CataloguePage page);

void setCataloguePageReload(CataloguePageReload reload);

// Reloads the explorer's page of the catalogue; nothing while no hook is set.
void reloadCataloguePage(CataloguePage page);
