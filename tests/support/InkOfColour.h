#pragma once

// Whether a pixel of a picture drawn on white is ink of a colour.

#include <QColor>

#include <cmath>

// What the pixel takes from the white background is in the proportions the colour takes (a line
// half over a pixel is half as strong); any ink where the colour is invalid.
inline bool inkOfColour(const QColor& pixel, const QColor& color)
{
    const double d[3] = {255.0 - pixel.red(), 255.0 - pixel.green(), 255.0 - pixel.blue()};
    const double strength = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (strength < 40)
        return false;
    if (!color.isValid())
        return true;
    const double c[3] = {255.0 - color.red(), 255.0 - color.green(), 255.0 - color.blue()};
    const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    return (d[0] * c[0] + d[1] * c[1] + d[2] * c[2]) / (strength * length) > 0.95;
}
