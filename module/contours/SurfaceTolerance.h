#pragma once

// The triangulated surface's tolerance: 1e-6 held in single precision. Points, segment ends and
// values closer than it are the same.
constexpr double kSurfaceTolerance = double(1e-6f);
