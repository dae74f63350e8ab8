#pragma once

// What the host makes of each group of a record it interprets: the groups it reads into its own
// fields (and writes from them) and those it writes with a fixed value; every other group is kept
// as read with the object and written back (NcDbForeignDrawingData::otherPairs).

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

// Seen only inside the host library: hidden, so that its calls within the library bind directly
// (no call through the procedure linkage table) and may be inlined.
namespace [[gnu::visibility("hidden")]] dxfgroups {

enum Role : std::uint8_t {
    Kept,          // not interpreted: kept as read
    Interpreted,   // read into the object's fields
    EntityKept,    // not interpreted, of the entity subclass (line weight, line type scale...)
    Marker,        // 100, a subclass marker
    Group,         // 102, "{...}" groups (kept apart, see keepGroups)
    Embedded,      // 101, an embedded object: it and all after it are kept
    Fixed,         // written by the host with a fixed value: kept when read with another
};

struct Roles {
    std::array<Role, 1072> role{};
    std::vector<std::pair<int, std::string_view>> fixed;   // the values of Fixed groups the host writes, as it writes them
    bool entity = false;
    // The kept groups the writer writes in their place among the interpreted ones (a line's
    // thickness, a text's rotation, the extrusion); other kept groups it writes after them.
    std::array<bool, 1072> inPlace{};
    // Where the writer writes the groups it writes in a place of their own: the subclass (1 the
    // first after the entity's) times kPlaces and the place in it, in the order written; 0 for a
    // group of no such place. A record whose groups stand otherwise keeps its order (see
    // Reader::inHostOrder).
    static constexpr int kPlaces = 32;
    std::array<std::uint8_t, 1072> writtenAt{};

    // Of any group code read, negative or beyond the format's range too.
    Role of(int code) const { return unsigned(code) < 1072u ? role[std::size_t(code)] : Kept; }
    bool isInPlace(int code) const { return unsigned(code) < 1072u && inPlace[std::size_t(code)]; }
    // True when a Fixed group holds one of the host's own values.
    bool isHostValue(int code, std::string_view value) const;
};

// Roles of an entity type; the codes given are interpreted, "fixed" the host's own values.
Roles entityRoles(std::initializer_list<int> interpreted, std::vector<std::pair<int, std::string_view>> fixed = {});
// Roles of a table record type.
Roles recordRoles(std::initializer_list<int> interpreted, std::vector<std::pair<int, std::string_view>> fixed = {});

// The roles of the records the host interprets.
const Roles& line();
const Roles& circle();
const Roles& arc();
const Roles& point();
const Roles& lwPolyline();
const Roles& polyline();
const Roles& text();
const Roles& mtext();
const Roles& mtextTurnedByDirection();   // its rotation given by its direction, its angle beside it
const Roles& attributeDefinition();
const Roles& attribute();
const Roles& insert();
const Roles& viewport();
const Roles& hatch();       // up to the boundary paths
const Roles& hatchTail();   // after them
const Roles& tableEntity();   // up to its own subclasses
const Roles& block();       // the BLOCK record of a block's definition
const Roles& layer();
const Roles& linetype();
const Roles& viewportRecord();
const Roles& ucs();
const Roles& blockRecord();

} // namespace dxfgroups
