#pragma once

// The boundary paths of a hatch as a DXF file holds them (from the loop count, group 91, up to the
// last loop's source links), made into the host's loops: a polyline path as it stands, an edge path
// as a polyline through its edges' ends, arcs as bulges (a whole circle as two half circles),
// elliptic arcs and splines as points along them. The reader reads a hatch's loops with it, and the
// writer the loops kept as read, to find those the drawing still has as read.

#include "DxfPairStream.h"
#include "NcDbHatch.h"

#include <cstddef>
#include <utility>
#include <vector>

// Seen only inside the host library: hidden, so that its calls within the library bind directly
// (no call through the procedure linkage table) and may be inlined.
namespace [[gnu::visibility("hidden")]] dxfread {

// The marker the boundary paths of a hatch are kept as read under, with the groups it does not
// interpret: a loop the hatch still has as read is written back as read.
constexpr const wchar_t* kHatchPathsMarker = L"AcDbHatch boundary paths";
// The marker a table's groups from its block reference subclass on are kept under, as read: a
// table that is still as read is written back so (its block, style, cell values and the rest).
constexpr const wchar_t* kTableBodyMarker = L"AcDbTable as read";

struct HatchPaths {
    std::vector<NcDbHatch::Loop> loops;
    // Each loop's pairs: from its type (92) up to after its last source link (330).
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    // Each loop's source links: from their count (97) up to after the last.
    std::vector<std::pair<std::size_t, std::size_t>> sources;
    std::size_t end = 0;   // the first pair after the paths
    // False when a loop makes no outline the host can fill (fewer than two points).
    bool fillable = true;
};

// The paths in pairs[0, count): pairs[0] is the loop count. A path that breaks off or holds other
// groups than its kind has is damage (fail(), naming the line; `line` is the record's, for a path
// cut short).
HatchPaths readHatchPaths(const Pair* pairs, std::size_t count, int line);

// Whether two loops are the same, to the bit.
bool sameLoop(const NcDbHatch::Loop& a, const NcDbHatch::Loop& b);

} // namespace dxfread
