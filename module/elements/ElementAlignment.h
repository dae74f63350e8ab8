#pragma once

#include "core/RowsRead.h"

#include "nrxdbgate/NcDbObjectId.h"
#include "mcgel/NcGePoint.h"

#include <QSet>
#include <QString>
#include <array>

class ElementRecord;

// Turning element blocks to the direction of a coordinate system.
enum class AlignMode {
    WholeBlock,  // the block turns, symbol and labels ("Угол1" becomes 0)
    LabelsOnly,  // only the labels turn: the block keeps its rotation, the symbol its direction
    Viewport,    // as LabelsOnly, and the label offsets take the viewport's scale
};

// What the turn to the angle a (radians) changes in a record read from its block. The whole
// block: its rotation becomes a, "Угол1" 0, and the label offsets "Положение2 X/Y" and
// "Заглубление X/Y" are recomputed for the new rotation. The labels-only modes leave the
// record as it is (the viewport mode multiplies the offsets by scale): the commands turn the
// block's labels themselves.
void alignRecord(ElementRecord& record, double a, AlignMode mode, double scale = 1.0);

// The element ids of the current position, per element table, kept from the
// last run in position mode: dm, ts, rp, tss, ggs, tsg.
std::array<QSet<int>, 6>& positionElementIds();
// The ids of the current position's rows of the table; the refusal when they cannot be read.
RowsRead<QSet<int>> elementIdsOfPosition(const QString& table);
bool isElementOfCurrentPosition(const ElementRecord& record);

// The boundary of a paper-space viewport in world coordinates. 0 on success,
// 3 for a clipping entity that is not a light polyline, 5 for no points, or
// the host's status when the viewport or its clipping entity cannot be opened.
int getViewportBoundary(const NcDbObjectId& viewportId, NcGePoint3dArray& boundary);
// Inside or on the closed boundary (x and y only).
bool isPointInBoundary(const NcGePoint3d& point, const NcGePoint3dArray& boundary);

// The three commands.
void alignByUcs();
void alignLabelsByUcs();
void alignByViewport();
