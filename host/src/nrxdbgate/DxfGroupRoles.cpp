#include "DxfGroupRoles.h"

namespace dxfgroups {

namespace {

// Roles every record has: its own handle, owner, markers and groups, and the extended data the
// reader takes apart.
Roles base(std::initializer_list<int> interpreted, std::vector<std::pair<int, std::string_view>> fixed)
{
    Roles r;
    for (int code : {5, 105, 330})
        r.role[std::size_t(code)] = Interpreted;
    r.role[100] = Marker;
    r.role[101] = Embedded;
    r.role[102] = Group;
    for (int code = 1000; code < 1072; ++code)
        r.role[std::size_t(code)] = Interpreted;
    for (int code : interpreted)
        r.role[std::size_t(code)] = Interpreted;
    for (const auto& [code, value] : fixed)
        r.role[std::size_t(code)] = Fixed;
    r.fixed = std::move(fixed);
    return r;
}

// The roles with the kept groups the writer writes in place.
Roles writtenInPlace(Roles r, std::initializer_list<int> codes)
{
    for (int code : codes)
        r.inPlace[std::size_t(code)] = true;
    return r;
}

// The roles with the places the writer writes groups in, in one subclass (see Roles::writtenAt):
// the groups of one place (a point's coordinates) in any order.
Roles writtenInOrder(Roles r, int subclass, std::initializer_list<std::initializer_list<int>> places)
{
    int place = 1;
    for (const auto& codes : places) {
        for (int code : codes)
            r.writtenAt[std::size_t(code)] = std::uint8_t(subclass * Roles::kPlaces + place);
        ++place;
    }
    return r;
}

// The places of a text's first subclass, as the writer writes it (see Writer::textBody). An
// attribute's 280 has none: the writer writes its version first and the lock of its position last.
Roles textPlaces(Roles r)
{
    return writtenInOrder(std::move(r), 1, {{10, 20, 30}, {40}, {1}, {50}, {41}, {51}, {7}, {72}, {11, 21, 31}, {210, 220, 230}});
}

} // namespace

bool Roles::isHostValue(int code, std::string_view value) const
{
    // A number's blanks are the writer's padding, a text's are its own ("1" of " " is a path).
    const bool text = code >= 0 && code <= 9;
    while (!value.empty() && value.front() == ' ' && !text)
        value.remove_prefix(1);
    while (!value.empty() && ((value.back() == ' ' && !text) || value.back() == '\r'))
        value.remove_suffix(1);
    for (const auto& [c, v] : fixed)
        if (c == code && v == value)
            return true;
    return false;
}

Roles entityRoles(std::initializer_list<int> interpreted, std::vector<std::pair<int, std::string_view>> fixed)
{
    Roles r = base(interpreted, std::move(fixed));
    r.entity = true;
    // Layer, colour, line type, visibility and space.
    for (int code : {8, 62, 420, 6, 60, 67})
        r.role[std::size_t(code)] = Interpreted;
    // The entity subclass's other groups: line type scale, line weight, transparency, colour name,
    // material, shadows, plot style, proxy graphics.
    for (int code : {48, 370, 440, 430, 347, 284, 380, 390, 92, 160, 310})
        if (r.role[std::size_t(code)] == Kept)
            r.role[std::size_t(code)] = EntityKept;
    return r;
}

Roles recordRoles(std::initializer_list<int> interpreted, std::vector<std::pair<int, std::string_view>> fixed)
{
    return base(interpreted, std::move(fixed));
}

#define DXF_ROLES(name, ...)                        \
    const Roles& name()                             \
    {                                               \
        static const Roles roles = __VA_ARGS__;     \
        return roles;                               \
    }

// The thickness and extrusion are kept as read, written back while the line has the ones read:
// programs write the defaults out.
DXF_ROLES(line, writtenInOrder(writtenInPlace(entityRoles({10, 20, 30, 11, 21, 31}), {39, 210, 220, 230}), 1,
                                {{39}, {10, 20, 30}, {11, 21, 31}, {210, 220, 230}}))
// The centre and extrusion are kept as read, written back while the drawing has the ones read (see
// planePoint): programs write the default extrusion out.
DXF_ROLES(circle, writtenInPlace(entityRoles({40}), {10, 20, 30, 210, 220, 230}))
DXF_ROLES(arc, writtenInPlace(entityRoles({40, 50, 51}), {10, 20, 30, 210, 220, 230}))
DXF_ROLES(point, entityRoles({10, 20, 30}))
// The elevation and thickness are kept as read, written back while the polyline has the ones read.
DXF_ROLES(lwPolyline, writtenInPlace(entityRoles({90, 43, 10, 20, 40, 41, 42, 210, 220, 230}, {{70, "0"}, {70, "1"}}), {70, 38, 39}))
DXF_ROLES(polyline, entityRoles({66, 10, 20, 30, 70, 210, 220, 230}))
// A text's points, rotation, width factor, oblique angle and extrusion are kept as read, written
// back while the text has the values read: programs write the defaults out, and a point in the
// text's own plane would change in its last digits on its way into the world and back.
DXF_ROLES(text, writtenInOrder(textPlaces(writtenInPlace(entityRoles({40, 1, 7, 72, 73}),
                                                          {10, 20, 30, 11, 21, 31, 50, 41, 51, 210, 220, 230})),
                                2, {{73}}))
// The extrusion is kept as read, written back while the text has the one read: programs write the
// default out.
DXF_ROLES(mtext, entityRoles({10, 20, 30, 40, 41, 71, 3, 1, 7, 50, 45},
                             {{72, "1"}, {63, "256"}, {441, "0"}, {90, "0"}, {90, "1"}, {90, "3"}}))
// One turned by its direction (11), which gives its rotation: its angle (50) beside it is kept as
// read, written back while the direction gives the rotation.
DXF_ROLES(mtextTurnedByDirection, entityRoles({10, 20, 30, 40, 41, 71, 3, 1, 7, 45},
                                              {{72, "1"}, {63, "256"}, {441, "0"}, {90, "0"}, {90, "1"}, {90, "3"}}))
DXF_ROLES(attributeDefinition, writtenInOrder(textPlaces(writtenInPlace(entityRoles({40, 1, 7, 72, 2, 3, 70, 73, 74}),
                                                                         {10, 20, 30, 11, 21, 31, 50, 41, 51, 210, 220, 230, 280})),
                                               2, {{3}, {2}, {70}, {73}, {74}}))
DXF_ROLES(attribute, writtenInOrder(textPlaces(writtenInPlace(entityRoles({40, 1, 7, 72, 2, 70, 73, 74}),
                                                               {10, 20, 30, 11, 21, 31, 50, 41, 51, 210, 220, 230, 280})),
                                     2, {{2}, {70}, {73}, {74}}))
// The insertion point, scales, rotation and extrusion are kept as read, written back while the
// reference has the ones read (the defaults written out, a turn of 360° or -135°).
DXF_ROLES(insert, writtenInPlace(entityRoles({66, 2}), {10, 20, 30, 41, 42, 43, 50, 210, 220, 230}))
DXF_ROLES(viewport, writtenInPlace(entityRoles({10, 20, 30, 40, 41, 12, 22, 16, 26, 36, 17, 27, 37, 45, 51, 340, 110, 120,
                                                130, 111, 121, 131, 112, 122, 132}),
                                   {68, 69, 13, 23, 14, 24, 15, 25, 42, 43, 44, 50, 72, 90, 281, 71, 74, 79, 146}))
// The extrusion is kept as read, written back while the hatch has the one read.
DXF_ROLES(hatch, entityRoles({10, 20, 30, 2, 70, 71, 91}))
// A table's own groups (from its block reference subclass on) are kept apart, as read (see
// kTableBodyMarker): these are those of its entity subclass.
DXF_ROLES(tableEntity, entityRoles({}))
DXF_ROLES(hatchTail, recordRoles({75, 76}, {{52, "0.0"}, {41, "1.0"}, {77, "0"}, {78, "0"}, {98, "0"}}))
// The layer of a block's BLOCK record is kept when not "0", which the host writes.
DXF_ROLES(block, [] {
    Roles r = entityRoles({2, 3, 4, 10, 20, 30}, {{70, "0"}, {70, "1"}, {70, "2"}, {70, "3"}, {1, ""}, {8, "0"}});
    r.role[8] = Fixed;
    return r;
}())
DXF_ROLES(layer, recordRoles({2, 62, 420, 6}, {{70, "0"}, {70, "1"}, {70, "4"}, {70, "5"}}))
DXF_ROLES(linetype, recordRoles({2, 3}, {{70, "0"}}))
DXF_ROLES(viewportRecord, recordRoles({2, 12, 22, 40, 41, 16, 26, 36, 17, 27, 37, 110, 120, 130, 111, 121, 131, 112, 122,
                                       132, 345}, {{70, "0"}}))
DXF_ROLES(ucs, recordRoles({2, 10, 20, 30, 11, 21, 31, 12, 22, 32}, {{70, "0"}}))
DXF_ROLES(blockRecord, recordRoles({2}, {{70, "0"}}))

#undef DXF_ROLES

} // namespace dxfgroups
