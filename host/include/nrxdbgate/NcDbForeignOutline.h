#pragma once

// What the view draws of kept entities that are lines, faces and leaders: LEADER (its line, an
// arrowhead at its first point), MULTILEADER (its leaders with their arrowheads, in their colour,
// and its text or block, in theirs, the block with the attribute values the multileader holds; a
// leader of either whose path is a spline drawn as the curve through its points), RAY and
// XLINE (from their point along their direction: the view clips them), TRACE, SOLID and 3DFACE
// (their outline, traces and solids filled while the drawing's fill mode is on), polyface
// meshes (the visible edges of their faces), 3D polylines, polygon meshes (their rows and
// columns), subdivision meshes (their faces' edges), multilines (their elements), images (their
// frame) and wipeouts (an area painted in the background's colour). In the world.

#include "NcGePoint.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class NcDbForeignEntity;

struct NcDbForeignOutline {
    // A colour as a multileader and its style write it, its kind in the high byte: 0xC0 by layer,
    // 0xC1 by block (the entity's own colour), 0xC2 red, green and blue below it, 0xC3 an index.
    static constexpr std::int32_t kByBlock = std::int32_t(0xC1000000u);
    std::int32_t lineColor = kByBlock;              // of the lines and filled areas
    std::vector<std::vector<NcGePoint3d>> lines;    // open polylines, closed ones end at their start
    std::vector<std::vector<NcGePoint3d>> filled;   // closed areas drawn filled
    std::vector<std::vector<NcGePoint3d>> masked;   // closed areas that hide what was drawn before (wipeouts)
    // A ray (one way) or construction line (both ways) through `at` along `direction`.
    struct Unbounded {
        NcGePoint3d at;
        NcGeVector3d direction;
        bool bothWays = false;
    };
    std::vector<Unbounded> unbounded;
    // A multi-line text a multileader holds (its contents with their format codes).
    struct Text {
        std::wstring contents;
        NcGePoint3d at;
        double height = 0, width = 0, rotation = 0;
        int attachment = 1;
        std::int32_t color = kByBlock;
    };
    std::vector<Text> texts;
    // A block a multileader holds, placed as a reference would place it (the block record's handle).
    struct Block {
        std::int64_t handle = 0;
        NcGePoint3d at;
        double scale[3] = {1, 1, 1};
        double rotation = 0;
        std::int32_t color = kByBlock;
        // The values of its attributes: each attribute definition's handle, the value shown.
        std::vector<std::pair<std::int64_t, std::wstring>> attributes;
    };
    std::vector<Block> blocks;
    bool empty() const
    {
        return lines.empty() && filled.empty() && masked.empty() && unbounded.empty() && texts.empty() && blocks.empty();
    }
};

// The outline of a kept entity of those kinds, empty for any other: a leader's arrowhead as its
// dimension style sizes it ($DIMASZ, $DIMSCALE), traces and solids filled while the drawing's
// $FILLMODE is on (as it is in a drawing without one).
NcDbForeignOutline foreignOutline(const NcDbForeignEntity& entity);

class NcDbBlockReference;

// The arrowhead a reference to a block of no entities stands for, by the block's name as CAD
// programs name the standard ones ("_OPEN", "_BOXFILLED", "_CLOSEDFILLED"...; files often define
// them empty): its tip at the block's origin, pointing along its x axis, as long as the reference's
// scale, as a dimension's block inserting it shows it. Empty for a block that holds entities (it
// draws them) or of another name.
NcDbForeignOutline ncdbArrowOfEmptyBlock(const NcDbBlockReference* reference);

class NcDbDatabase;
class NcDbObject;
class NcDbViewport;
struct NcDbForeignPair;

// Whether a viewport is its sheet's own (number 1 as read, group 69): the paper, no window on the
// model, which CAD programs neither draw nor count among the sheet's viewports.
bool ncdbIsSheetsOwnViewport(const NcDbViewport* viewport);

// The number a header variable the drawing keeps as read holds ("$PDMODE"), `otherwise` when the
// drawing has none.
double ncdbHeaderNumber(const NcDbDatabase* db, const wchar_t* name, double otherwise);

// The font file a text style the drawing keeps as read names (its group 3, "OpenSans-Regular.ttf"),
// empty for a style it does not keep or that names none.
std::wstring ncdbTextStyleFont(const NcDbDatabase* db, const std::wstring& style);

// The groups an interpreted object keeps beside what the host makes of it (a hatch's pattern, a
// viewport's number), as read; none for an object of no drawing or that keeps none.
std::vector<NcDbForeignPair> ncdbKeptGroups(const NcDbObject* object);
