#pragma once

// The host's own editing commands (group "CADHOST_EDIT"), with the prompts and keywords CAD users
// know:
// - PLINE: a start point, then next points; "Замкнуть"/"Close" closes the polyline (from three
//   points on), "Отменить"/"Undo" takes the last point back; Enter (or ESC) ends.
// - LINE: lines from point to point, with the same keywords.
// - ERASE and MOVE: the selected entities (the pick-first set, else "Выберите объекты:": a point
//   on an entity picks it, a point on nothing starts a window whose opposite corner selects the
//   entities wholly inside; Enter ends the selection); MOVE then asks a base and a second point.
// - UNDO (how many) and U (one): take back the host's own edits of the current drawing, and the
//   entities a module's command registered as only adding to the drawing (NCRX_CMD_UNDO_ADDITIONS)
//   added, all of them as one step. Any other command of another program (a module) that changed a
//   drawing is a barrier there: U stops at it and says that it cannot be undone with U, never taking
//   back an edit made before it.
// A point typed or clicked at an entity prompt picks the entity there; a click at a point prompt
// snaps to the end point or insertion point near it.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

class DrawingView;
class NcDbDatabase;

void registerHostEditCommands(DrawingView* view);
void unregisterHostEditCommands();

// A click in the view while a command runs: answers the waiting point prompt (snapped) or entity
// prompt (the entity there). False when no such prompt waits.
bool hostAnswerPromptWithClick(double x, double y);

// The edit counts of the open drawings and how many objects each holds, taken by the command runner
// before a command runs.
struct DrawingEditCount {
    const NcDbDatabase* db = nullptr;
    std::uint64_t edits = 0;
    std::size_t objects = 0;
};
using DrawingEditCounts = std::vector<DrawingEditCount>;
DrawingEditCounts hostDrawingEditCounts();
// Before a command: each drawing changed since the last command ended (by a palette or a
// module's window, outside any command) gets a barrier in the undo journal, so that U never
// takes back an edit made before such a change.
void hostNoteEditsOutsideCommands();
// After the command: each drawing a command outside the host's own groups changed gets a barrier
// in the undo journal, or, for a command registered as only adding to the drawing, a step that
// erases the entities it added.
void hostNoteCommandEdits(const DrawingEditCounts& before, const QString& command);
