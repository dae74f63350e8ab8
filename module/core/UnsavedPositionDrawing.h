#pragma once

class ProjectContext;

// Before a project load or a position switch closes the current position's
// drawing, its unsaved edits are asked about as the host's OPEN asks:
// "Сохранить изменения в чертеже позиции «…»?" with "Да" (saved into the
// working file, which the load then finds edited and offers to store), "Нет"
// (the edits are given up, the drawing closed) and "Отмена" (false: nothing
// changes). True at once when the drawing is not open or holds no edits.
bool settleUnsavedPositionDrawing(const ProjectContext& ctx);
