#pragma once

// Coordinates are stored to 0.1 mm, so a mark's stored place, and each vertex of a line or an
// outline drawn through marks, may lie 0.05 mm off the true place along each axis: on a turned line
// or wall a mark may sit up to 0.1 mm × √2 off the drawn one. A mark closer than this to a line
// lies on it ("Точно" of the sections), and one closer than this to a map's outline belongs to the
// map even where it lies outside.
constexpr double kStoredPrecision = 1.5e-4;
