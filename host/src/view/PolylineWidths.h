#pragma once

// The widths a 2D polyline read from a file is drawn with: its host shape holds none.

class NcDb2dPolyline;
class NcDbPolyline;

// The polyline's shape with each vertex's widths as read (its 40 and 41), a vertex read without
// them taking the polyline's defaults (its own 40 and 41, as R12 writes them); false, `widened`
// untouched, where the polyline has no width at all.
bool widenedShape(const NcDb2dPolyline* polyline, NcDbPolyline& widened);
