#include "HatchLines.h"

#include "NcDbForeign.h"
#include "NcDbForeignOutline.h"
#include "NcDbHatch.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The host's own patterns, for a hatch whose file names a pattern without defining its lines (one
// unit: the spacing of ANSI hatching, 1/8).
const char kHostPatterns[] = "*ANSI31, ANSI Iron, Brick, Stone masonry\n45, 0,0, 0,.125\n"
                             "*ANSI37, ANSI Lead, Zinc, Magnesium, Sound/Heat/Elec Insulation\n"
                             "45, 0,0, 0,.125\n135, 0,0, 0,.125\n"
                             "*LINE, Parallel horizontal lines\n0, 0,0, 0,.125\n"
                             "*NET, Horizontal / vertical grid\n0, 0,0, 0,.125\n90, 0,0, 0,.125\n";

double number(const NcDbForeignPair& p)
{
    return std::strtod(p.value.c_str(), nullptr);
}

// The line families the hatch's groups define: after the count of lines (78), each line's angle
// (53), base point (43, 44), offset to the next line (45, 46, in the plane) and dashes (79, 49).
std::vector<HatchLineFamily> definedFamilies(const std::vector<NcDbForeignPair>& pairs, double* angle, double* scale)
{
    std::vector<HatchLineFamily> families;
    bool inLines = false;
    double offsetX = 0;
    for (const NcDbForeignPair& p : pairs) {
        if (p.kind != NcDbForeignPair::Value)
            continue;
        switch (p.code) {
        case 52: *angle = number(p); break;
        case 41: *scale = number(p); break;
        case 78: inLines = true; break;
        case 53:
            if (inLines) {
                families.emplace_back();
                families.back().angle = number(p);
            }
            break;
        case 43: if (inLines && !families.empty()) families.back().originX = number(p); break;
        case 44: if (inLines && !families.empty()) families.back().originY = number(p); break;
        case 45: offsetX = number(p); break;
        case 46:
            if (inLines && !families.empty()) {
                // The offset as the file gives it is in the plane: along and across the line.
                HatchLineFamily& f = families.back();
                const double a = f.angle * M_PI / 180, offsetY = number(p);
                f.deltaX = offsetX * std::cos(a) + offsetY * std::sin(a);
                f.deltaY = -offsetX * std::sin(a) + offsetY * std::cos(a);
            }
            break;
        case 49: if (inLines && !families.empty()) families.back().dashes.append(number(p)); break;
        default: break;
        }
    }
    for (HatchLineFamily& f : families) {
        f.angle = std::fmod(f.angle, 360.0);
        if (f.angle < 0)
            f.angle += 360;
    }
    return families;
}

} // namespace

std::vector<HatchLineFamily> hatchLineFamilies(const NcDbHatch* hatch)
{
    if (!hatch || hatch->isSolidFill())
        return {};
    double angle = 0, scale = 1;
    std::vector<HatchLineFamily> families = definedFamilies(ncdbKeptGroups(hatch), &angle, &scale);
    if (!families.empty())
        return families;
    static const QVector<HatchPattern> host = parsePatText(QByteArray(kHostPatterns));
    const QString name = QString::fromStdWString(hatch->patternName());
    const auto pattern = std::find_if(host.begin(), host.end(),
                                      [&](const HatchPattern& p) { return p.name.compare(name, Qt::CaseInsensitive) == 0; });
    if (pattern == host.end() || !(scale > 0))
        return {};
    const double turn = angle * M_PI / 180;
    for (HatchLineFamily f : pattern->families) {
        const double x = f.originX * scale, y = f.originY * scale;
        f.originX = x * std::cos(turn) - y * std::sin(turn);
        f.originY = x * std::sin(turn) + y * std::cos(turn);
        f.angle = std::fmod(f.angle + angle + 360.0, 360.0);
        f.deltaX *= scale;
        f.deltaY *= scale;
        for (double& d : f.dashes)
            d *= scale;
        families.push_back(f);
    }
    return families;
}

void drawHatchLines(QPainter& painter, const std::vector<HatchLineFamily>& families, const QTransform& toDevice,
                    const QRectF& box, const QPainterPath& boundary, const QColor& color)
{
    const double pixels = std::sqrt(std::fabs(toDevice.determinant()));
    if (families.empty() || !(pixels > 0) || !std::isfinite(pixels) || !toDevice.isInvertible())
        return;
    // Only the part of the box the device shows.
    QRectF shown = box;
    if (painter.device()) {
        const QRectF device(0, 0, painter.device()->width(), painter.device()->height());
        shown = box & (painter.transform().inverted() * toDevice.inverted()).mapRect(device);
    }
    if (shown.isEmpty())
        return;
    // The previews' frame: pixels from the shown part's lower left corner, y down from its top,
    // one plane unit `pixels` wide; the families' origins taken from that corner.
    const int width = int(std::ceil(shown.width() * pixels)) + 1, height = int(std::ceil(shown.height() * pixels)) + 1;
    QTransform frame;   // previews' pixels to the plane
    frame.translate(shown.left(), shown.top());
    frame.scale(1 / pixels, -1 / pixels);
    frame.translate(0, -height);
    painter.save();
    painter.setClipPath(boundary, Qt::IntersectClip);
    painter.setTransform(frame * toDevice, true);
    HatchPreviewBudget budget(width, height);
    for (HatchLineFamily f : families) {
        if (budget.spent())
            break;
        f.originX -= shown.left();
        f.originY -= shown.top();
        drawHatchLineFamily(painter, f, QRect(0, 0, width, height), pixels / 100, color, &budget);
    }
    painter.restore();
}
