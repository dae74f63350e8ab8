#pragma once

// The gradients CAD programs fill hatches with, by name: LINEAR (the first colour to the second
// along the angle), CYLINDER (the second colour along the middle, the first at both sides),
// SPHERICAL (the second about the middle), HEMISPHERICAL (the second about the middle of the
// lower edge), CURVED (the first along the lower edge, turning to the second up a curve), each
// INV... with its colours the other way round. The angle turns the gradient about the area's
// middle; a shift (0 centred, 1 shifted) moves its light up and to the left by a quarter of the
// area.

#include <QBrush>
#include <QColor>
#include <QRectF>
#include <QString>

// In the coordinates `area` (the box of the area filled) is given in; an unknown name is LINEAR.
QBrush gradientFill(const QString& name, double angle, double shift, const QColor& first, const QColor& second,
                    const QRectF& area);

// The second colour of a gradient of one colour: the colour shaded towards black (tint 0) or
// tinted towards white (tint 1), itself at 0.5.
QColor gradientTint(const QColor& color, double tint);
