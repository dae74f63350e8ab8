#pragma once

// Where palette sets open in the main window: where the user left them in an earlier run (docked
// side, width and, above or below another palette, height; or the floating window's place and
// size), else docked at a width their pages can be used at. A palette docked above or below
// another never opens collapsed to its title. Kept in the host's settings (QSettings "cadhost"),
// by the palette set's title.

#include <Qt>

class QDockWidget;
class QMainWindow;

// Places a palette set's dock that was just added to the window.
void hostPlacePaletteDock(QMainWindow* main, QDockWidget* dock);
// Gives a palette set docked above or below the drawing the height its pages are usable at, when
// it has less (the window's room allowing): the row it joins may be as low as the command line.
void hostKeepDockedPaletteUsable(QMainWindow* main, QDockWidget* dock, Qt::DockWidgetArea area);
// Remembers the place and size of every palette set of the window (the command line aside).
void hostSavePalettePlacements(QMainWindow* main);
// The width a docked palette set opens at when nothing is remembered.
int hostDefaultPaletteWidth(QMainWindow* main, QDockWidget* dock);
