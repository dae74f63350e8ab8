#pragma once

// The host's own drawing commands (group "CADHOST"): OPEN, NEW, QSAVE,
// SAVEAS, REGEN, ZOOM; MODEL (model space), PSPACE (the paper-space sheet),
// MSPACE (into the current, else the first, viewport of the sheet), TILEMODE
// and CVPORT (the variables typed as values, see cadhost/SpaceSwitch.h); and
// the command strings that modules send to the current document ("_regen\n",
// "_.zoom _Center x,y 50").

class DrawingView;

// Registers the commands and the document command-string handler; the view
// is redrawn and zoomed by them.
void registerHostDrawingCommands(DrawingView* view);

// PICKFIRST: reads points until an empty answer; the entities at those points
// become the pick-first set (an immediate empty answer clears it).
void cmdPickfirst();
void unregisterHostDrawingCommands();
