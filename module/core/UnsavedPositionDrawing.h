#pragma once

class ProjectContext;

// Before a project load or a position switch closes the current position's
// drawing, its unsaved edits are asked about as the host's OPEN asks:
// "Сохранить изменения в чертеже позиции «…»?" with "Да" (saved into the
// working file, which the load then finds edited and offers to store), "Нет"
// (the drawing's own edits are given up, the drawing closed) and "Отмена"
// (false: nothing changes). The question says what no answer undoes: what
// the element list, the inspector and an insertion changed is stored in the
// database already, and after "Нет" the drawing is brought to it when it is
// opened again in this session (refreshGivenUpPositionDrawing), so that its
// blocks never show what the rows no longer hold. True at once when the
// drawing is not open or holds no edits.
bool settleUnsavedPositionDrawing(const ProjectContext& ctx);

// How a position's drawing open as the current document is brought to the
// position's rows as stored (blocks of changed rows updated, of new rows
// inserted); installed by the module's top room, which owns the elements.
using PositionDrawingRefresh = void (*)(int positionId);
void setPositionDrawingRefresh(PositionDrawingRefresh refresh);

// Called once the current position's drawing is opened: when its edits were
// given up ("Нет" above) in this session, it is brought to the rows now.
void refreshGivenUpPositionDrawing(const ProjectContext& ctx);
