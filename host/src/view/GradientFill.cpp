/*
 * Builds the Qt brush for a named hatch gradient. The name picks the shape and the order of the
 * colours, the angle and shift place it over the area's box, and the result is a radial or a
 * linear gradient whose stops run between the two colours.
 */
#include "GradientFill.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

QColor mix(const QColor& a, const QColor& b, double t)
{
    // The result is opaque, whatever alpha the two colours have.
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

} // namespace

QColor gradientTint(const QColor& color, double tint)
{
    const double t = std::clamp(tint, 0.0, 1.0);
    // A tint of 0.25 is halfway from black to the colour, 0.75 halfway from it to white.
    return t < 0.5 ? mix(Qt::black, color, t * 2) : mix(color, Qt::white, t * 2 - 1);
}

QBrush gradientFill(const QString& name, double angle, double shift, const QColor& first, const QColor& second,
                    const QRectF& area)
{
    const bool inverse = name.startsWith(QLatin1String("INV"));
    const QString kind = inverse ? name.mid(3) : name;
    const QColor& a = inverse ? second : first;
    const QColor& b = inverse ? first : second;
    const double c = std::cos(angle), s = std::sin(angle);
    // The area's axes turned by the angle, and its half extents along them.
    const QPointF along(c, s), up(-s, c);
    // A box 40 by 20 turned by 90 degrees has 10 along and 20 up.
    const double halfAlong = (std::fabs(area.width() * c) + std::fabs(area.height() * s)) / 2;
    const double halfUp = (std::fabs(area.width() * s) + std::fabs(area.height() * c)) / 2;
    // Unturned, that box at shift 1 has its middle moved by 10 to the left and 5 up.
    const QPointF middle = area.center() + (up * halfUp - along * halfAlong) * (shift / 2);
    if (kind == QLatin1String("SPHERICAL") || kind == QLatin1String("HEMISPHERICAL")) {
        const bool hemi = kind == QLatin1String("HEMISPHERICAL");
        const QPointF centre = hemi ? middle - up * halfUp : middle;
        // From the lower edge the radius must span the full height to reach the upper corners.
        const double radius = hemi ? std::hypot(halfAlong, 2 * halfUp) : std::hypot(halfAlong, halfUp);
        // An empty area still gets a radius above zero.
        QRadialGradient g(centre, std::max(radius, 1e-9));
        g.setColorAt(0, b);
        g.setColorAt(1, a);
        return QBrush(g);
    }
    if (kind == QLatin1String("CURVED")) {
        QLinearGradient g(middle - up * halfUp, middle + up * halfUp);
        // Quickly away from the first colour, slowly into the second.
        for (int k = 0; k <= 8; ++k)
            g.setColorAt(k / 8.0, mix(a, b, 1 - (1 - k / 8.0) * (1 - k / 8.0)));
        return QBrush(g);
    }
    QLinearGradient g(middle - along * halfAlong, middle + along * halfAlong);
    if (kind == QLatin1String("CYLINDER")) {
        g.setColorAt(0, a);
        g.setColorAt(0.5, b);
        g.setColorAt(1, a);
    } else {
        g.setColorAt(0, a);
        g.setColorAt(1, b);
    }
    return QBrush(g);
}
