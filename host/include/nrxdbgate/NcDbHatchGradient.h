#pragma once

// A hatch's gradient fill as read (its groups 450 to 470, kept beside what the host makes of the
// hatch): the view draws it as the gradient it names, not as a flat fill.

#include <cstdint>
#include <string>

class NcDbHatch;

struct NcDbHatchGradient {
    bool on = false;            // 450
    std::wstring name;          // 470, in capitals: LINEAR, CYLINDER, SPHERICAL, ...
    double angle = 0;           // 460, radians
    double shift = 0;           // 461: 0 centred, 1 shifted
    bool oneColor = false;      // 452: the second colour the first tinted
    double tint = 0;            // 462: towards black (0) or white (1)
    // Each colour: true (red, green and blue, red in bits 16 to 23) where given (421), else an
    // index (63); -1 for none.
    struct Color {
        std::int64_t rgb = -1;
        int index = -1;
    };
    Color colors[2];
};

NcDbHatchGradient ncdbHatchGradient(const NcDbHatch* hatch);
