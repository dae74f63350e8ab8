#pragma once

// The lines a pattern hatch is drawn with: the families of its pattern in the hatch's plane, and
// their drawing clipped to its boundary.

#include "cadhost/HatchPatternLines.h"

#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <vector>

class NcDbHatch;

// The hatch's own definition as its file gave it (angle, base point, offset and dashes of each
// line, already turned and scaled), else the host's pattern of its name (ANSI31, ANSI37, LINE,
// NET) turned by the hatch's angle and scaled by its scale. None for a solid fill or a pattern
// neither defines.
std::vector<HatchLineFamily> hatchLineFamilies(const NcDbHatch* hatch);

// Draws the families over `box` (the hatch's loops' box in its plane) where it meets the
// painter's device, clipped to `boundary` (device pixels, by the even-odd rule), `toDevice`
// mapping the hatch's plane to device pixels. Lines closer than a pixel are thinned as the
// pattern previews thin them, and what is drawn stays within the previews' budget of ink for
// the pixels covered.
void drawHatchLines(QPainter& painter, const std::vector<HatchLineFamily>& families, const QTransform& toDevice,
                    const QRectF& box, const QPainterPath& boundary, const QColor& color);
