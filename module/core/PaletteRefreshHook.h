#pragma once

// The palettes stand above the core. What changes the data they show from
// below them (a new connection, a created project) asks for them to be
// reloaded through this hook, which the module's start-up sets.
using PaletteRefresh = void (*)();

void setPaletteRefresh(PaletteRefresh refresh);

// Reloads the palettes through the hook; nothing while none is set.
void refreshPalettes();
