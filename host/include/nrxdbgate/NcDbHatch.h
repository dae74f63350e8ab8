#pragma once

// A hatch: closed loops in the plane of its normal at its elevation, filled with a pattern. Loops
// are polylines of 2D vertices with bulges. The view fills a solid one and draws another as the
// lines of its pattern (the file's definition, kept with the hatch as read, else the host's of its
// name), in the hatch's colour, clipped to its loops; a pattern neither defines is filled solid.

#include "NcDbObject.h"

class NcDbHatch : public NcDbEntity {
public:
    NCRX_DECLARE_MEMBERS(NcDbHatch)
    NCDB_DECLARE_CLONE(NcDbHatch)

    enum HatchPatternType { kUserDefined = 0, kPreDefined = 1, kCustomDefined = 2 };
    enum HatchStyle { kNormal = 0, kOuter = 1, kIgnore = 2 };
    enum HatchLoopType { kDefault = 0, kExternal = 1, kPolyline = 2, kDerived = 4, kTextbox = 8, kOutermost = 0x10 };

    NcDbHatch() = default;

    NcGeVector3d normal() const { return m_normal; }
    Nc::ErrorStatus setNormal(const NcGeVector3d& normal);
    double elevation() const { return m_elevation; }
    Nc::ErrorStatus setElevation(double elevation) { m_elevation = elevation; return Nc::eOk; }
    bool associative() const { return m_associative; }
    Nc::ErrorStatus setAssociative(bool associative) { m_associative = associative; return Nc::eOk; }
    HatchPatternType patternType() const { return m_patternType; }
    std::wstring patternName() const { return m_patternName; }
    // A solid fill: the pattern SOLID, options after a comma ("SOLID,_O") included, or a hatch a
    // file marked as one.
    bool isSolidFill() const { return m_solid; }
    Nc::ErrorStatus setPattern(HatchPatternType type, const wchar_t* name);
    // Internal: the file reader sets what the file says (group 70).
    void setSolidFillInternal(bool solid) { m_solid = solid; }
    HatchStyle hatchStyle() const { return m_style; }
    Nc::ErrorStatus setHatchStyle(HatchStyle style) { m_style = style; return Nc::eOk; }

    // A polyline loop; bulges may be empty (all 0) or hold one value per vertex. Fewer than two
    // vertices are refused.
    Nc::ErrorStatus appendLoop(int loopType, const NcGePoint2dArray& vertices, const NcGeDoubleArray& bulges);
    // A loop made of circles (each becomes a closed two-arc polyline loop) or closed light polylines.
    Nc::ErrorStatus appendLoop(int loopType, const NcDbObjectIdArray& boundaryIds);
    int numLoops() const { return int(m_loops.size()); }
    Nc::ErrorStatus getLoopAt(int index, int& loopType, NcGePoint2dArray& vertices, NcGeDoubleArray& bulges) const;
    Nc::ErrorStatus removeLoopAt(int index);
    // Computes the fill from the loops (here: checks that there is something to fill).
    Nc::ErrorStatus evaluateHatch(bool underEstimateNumLines = false);
    bool isEvaluated() const { return m_evaluated; }

    Nc::ErrorStatus transformBy(const NcGeMatrix3d& xform) override;
    Nc::ErrorStatus getGeomExtents(NcDbExtents& extents) const override;

    struct Loop {
        int type = kDefault;
        std::vector<NcGePoint2d> vertices;
        std::vector<double> bulges;
    };
    const std::vector<Loop>& loops() const { return m_loops; }
    // A vertex of the plane in world coordinates.
    NcGePoint3d toWorld(const NcGePoint2d& p) const;

private:
    NcDbHatch(const NcDbHatch&) = default;
    NcGeVector3d m_normal = NcGeVector3d::kZAxis;
    double m_elevation = 0;
    bool m_associative = false;
    bool m_evaluated = false;
    HatchPatternType m_patternType = kPreDefined;
    std::wstring m_patternName = L"SOLID";
    bool m_solid = true;
    HatchStyle m_style = kNormal;
    std::vector<Loop> m_loops;
};
