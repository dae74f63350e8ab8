#pragma once

// Reloads every page of the palette sets that exist, in a fixed order: the
// project settings, the project explorer, the element list. A set that was
// not created is skipped, and so is a page whose form is not the expected one.
// An object inspector page that shows an element is cleared.
void refreshAllPalettes();

// VELKA_LOADPROJECT: asks for a project file, loads it, then refreshes the
// palettes (also when the dialog was cancelled).
void cmdLoadProject();
