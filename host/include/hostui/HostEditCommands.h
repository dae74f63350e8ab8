#pragma once

// The host's own editing commands (group "CADHOST_EDIT"), with the prompts and keywords CAD users
// know:
// - PLINE: a start point, then next points; "Замкнуть"/"Close" closes the polyline (from three
//   points on), "Отменить"/"Undo" takes the last point back; Enter (or ESC) ends.
// - LINE: lines from point to point, with the same keywords.
// - ERASE and MOVE: the selected entities (the pick-first set, else "Выберите объекты:": a point
//   on an entity picks it, a point on nothing starts a window whose opposite corner selects the
//   entities wholly inside; Enter ends the selection); MOVE then asks a base and a second point.
// - UNDO (how many) and U (one): take back the host's own edits of the current drawing.
// A point typed or clicked at an entity prompt picks the entity there; a click at a point prompt
// snaps to the end point or insertion point near it.

class DrawingView;

void registerHostEditCommands(DrawingView* view);
void unregisterHostEditCommands();

// A click in the view while a command runs: answers the waiting point prompt (snapped) or entity
// prompt (the entity there). False when no such prompt waits.
bool hostAnswerPromptWithClick(double x, double y);
