// A hatch's gradient as its kept groups give it.

#include "NcDbHatchGradient.h"

#include "ForeignGroups.h"
#include "NcDbForeignOutline.h"
#include "NcDbHatch.h"

#include <QString>

#include <algorithm>
#include <cmath>

using namespace foreigngroups;

// Reads the groups in order, so a colour's 63 and 421 belong to the latest 463 before them, and a
// value given twice keeps its last reading.
NcDbHatchGradient ncdbHatchGradient(const NcDbHatch* hatch)
{
    NcDbHatchGradient g;
    int color = -1;   // the colour being read, after its 463
    for (const NcDbForeignPair& p : ncdbKeptGroups(hatch)) {
        if (p.code == 470 && p.kind == NcDbForeignPair::Text) {
            g.name = QString::fromStdWString(p.text).trimmed().toUpper().toStdWString();
            continue;
        }
        // Lets through 63 and 421 to 463 only, so other groups are never converted to numbers.
        if (p.kind != NcDbForeignPair::Value || p.code < 63 || (p.code > 63 && p.code < 421) || p.code > 463)
            continue;
        bool ok = false;
        const double v = valueOf(p, &ok);
        if (!ok || !std::isfinite(v))
            continue;
        switch (p.code) {
        case 450: g.on = v == 1; break;
        case 452: g.oneColor = v == 1; break;
        case 460: g.angle = v; break;
        // Shift and tint are held within 0 to 1: a read 1.7 becomes 1.0, while the angle is taken
        // as it is.
        case 461: g.shift = std::clamp(v, 0.0, 1.0); break;
        case 462: g.tint = std::clamp(v, 0.0, 1.0); break;
        case 463: ++color; break;
        case 63:
            // Before the first 463 color is -1, and from a third on it is 2 or more; both are
            // passed over, which keeps the index inside the two colours.
            if (color >= 0 && color < 2 && v >= 0 && v <= 256)
                g.colors[color].index = int(v);
            break;
        case 421:
            if (color >= 0 && color < 2 && v >= 0 && v <= 0xFFFFFF)
                g.colors[color].rgb = std::int64_t(v);
            break;
        default: break;
        }
    }
    return g;
}
