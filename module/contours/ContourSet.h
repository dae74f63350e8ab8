#pragma once

// The iso-lines of one plan-map build: thinning, splitting and smoothing of the traced lines, the
// probe values between the levels, and the closing of the lines into level-band outlines.

#include "NcArray.h"
#include "NcGePoint.h"

#include <functional>
#include <utility>
#include <vector>

// One end of an open line on the boundary, or a boundary vertex, on the way round the boundary.
struct ContourEvent {
    NcGePoint3d point;
    double parameter = 0;
    int line = -1;
    int partner = -1;
    int ring = 0;   // the boundary's ring it lies on (its parameter runs round that ring)
};

// A cardinal spline through the points of one line.
class CardinalSpline
{
public:
    // A span gets segmentsPerSpan pieces, or fewer where the span is shorter than that many times
    // the spacing (0: no such limit): the points added follow the line's length, not its vertices.
    CardinalSpline(const NcGePoint3dArray& line, double tension, int segmentsPerSpan, double spacing = 0);
    // False (out untouched) for a line of 3 points or fewer.
    bool compute(NcGePoint3dArray& out) const;
    NcGePoint3dArray span(const NcGePoint3d& p0, const NcGePoint3d& p1, const NcGePoint3d& p2, const NcGePoint3d& p3) const;

    NcGePoint3dArray points;
    double z = 0;
    bool closed = false;
    double tension = 0.5;
    int segments = 10;
    double spacing = 0;
};

class ContourSet
{
public:
    ContourSet(const std::vector<NcGePoint3dArray>& traced, const NcGePoint3dArray& boundaryPoints);

    void setLevels(const std::vector<double>& values);
    // The palette's own levels, before the tracing moved any of them off the sample values: a
    // value at the highest of them lies in the top band.
    void setPaletteLevels(const std::vector<double>& values);
    std::vector<double> probeValues() const;
    bool filterLines(double distance);
    // Splits each segment longer than maxLength into at most `parts` pieces, none shorter than the
    // finest spacing (see smoothLines).
    bool refineLines(double maxLength, int parts);
    // Smooths the lines with at most segmentsPerSpan pieces a span, and pieces no shorter than the
    // map's larger side over kSmoothingPointsAcross: finer than a screen or a plot shows, so the
    // picture stops changing there and the cost follows the lines' length whatever the form asks.
    bool smoothLines(double tension, int segmentsPerSpan);
    static constexpr double kSmoothingPointsAcross = 10000;
    // The map's larger side (the boundary's, else the lines') over kSmoothingPointsAcross.
    double finestSpacing() const;
    bool applySmoothing();
    // Moves every point of lines that lies outside the boundary onto its nearest point of the
    // boundary, so that the lines and the outlines made of them stay inside the map.
    void clipLinesToBoundary();
    // A smoothed line that crosses another line or itself would put a strip of the map under two
    // bands: each such line goes back to its course before the smoothing (plain[i], clipped to the
    // boundary), and at last to its traced course, until no two lines cross. Returns how many went
    // back.
    int unsmoothCrossingLines(const std::vector<NcGePoint3dArray>& plain);
    // The pairs (line, line) whose segments cross (a line with itself where it loops); touching at
    // an end is no crossing.
    std::vector<std::pair<int, int>> crossingLines() const;

    bool closeContours();
    bool islandContoursFromClosedLines();
    // The outlines per level interval [Li, Li+1), largest first; empty before the closing.
    std::vector<std::vector<NcGePoint3dArray>> bandGroups() const;

    // The interval k with Lk <= v < Lk+1, or -1.
    int intervalOf(double v) const;
    // The band holding the value: its interval, or the top band for a value at the palette's
    // highest level; -1 beyond the palette.
    int paletteBandOf(double v) const;

    std::vector<std::pair<NcGePoint3dArray, NcGePoint3dArray>> lineVersions;
    std::vector<NcGePoint3dArray> lines;
    std::vector<NcGePoint3dArray> smoothedLines;
    std::vector<NcGePoint3dArray> closedContours;
    std::vector<NcGePoint3dArray> islandContours;
    NcGePoint3dArray boundary;
    NcGePoint3dArray probePoints;
    NcGePoint3dArray surfacePoints;
    bool closedReady = false;
    bool smoothedReady = false;
    bool levelsSet = false;
    std::vector<double> levels;
    std::vector<double> paletteLevels;

    // The surface's values at plan positions (not a number where it has none). Without it a region
    // takes the value of the surface point nearest to its inner position among those inside it.
    std::function<std::vector<double>(const std::vector<NcGePoint2d>&)> fieldValues;

    // The index of the level at that value (within the tolerance), or -1.
    int levelIndexOf(double value) const;
    // The band of a region whose inside has the value and whose outline runs along lines of the
    // bounding levels: the value's band where the lines allow it.
    int regionBand(double value, std::vector<double> bounding) const;

private:
    std::vector<double> valuesInside(const std::vector<NcGePoint3dArray>& outlines, const std::vector<char>& found,
                                     const std::vector<NcGePoint2d>& positions,
                                     const std::vector<const NcGePoint3dArray*>& holes) const;
    // The value an outline takes for a level index outside the list: below every level or at the
    // highest one, so that it lies in no band.
    double levelOrOutside(int index) const;
    // Adds the outline round each courtyard (a region marked round) to the band that fills it.
    void cutOutCourtyards(std::vector<NcGePoint3dArray>& regions, const std::vector<char>& round,
                          const std::vector<NcGePoint2d>& positions, const std::vector<char>& found);
};

// The plan area of the closed polygon of a line's x, y.
double planArea(const NcGePoint3dArray& line);
