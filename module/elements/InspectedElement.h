#pragma once

#include "elements/ElementKey.h"
#include "nrxdbgate/NcDbObjectId.h"

#include <QString>

class QWidget;

// The element an inspector page writes must still be the one it shows: a
// page outlives neither the project it was made in nor its block's drawing.

// Marks the page as made in the open project (the object inspector marks the
// pages it shows).
void markPageProject(QWidget* page);

// Why the page may not write its element, in the user's words; empty when it
// may: a drawing is open, the page was made in the open project, and the
// page's block is in the working drawing (its drawing was not closed) and
// still draws that element (a block of the element's kind with its id).
QString inspectedElementRefusal(const QWidget* page, const NcDbObjectId& blockId, const ElementKey& element);

// Shows the refusal to the user (title "Внимание") and returns false; true
// when there is none.
bool inspectedElementWritable(QWidget* page, const NcDbObjectId& blockId, const ElementKey& element);
