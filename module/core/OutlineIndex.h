#pragma once

// A closed outline (a map's boundary or a band's outline) indexed by horizontal slabs, so that the
// inside test and the search for the nearest point on it visit the few edges near a position
// instead of all of them: a map's cost then grows with its nodes, not with the outline's vertices.

#include "NcArray.h"
#include "NcGePoint.h"

#include <vector>

class OutlineIndex
{
public:
    // The polygon is closed implicitly (its last vertex joins its first).
    explicit OutlineIndex(const NcGePoint3dArray& polygon);

    int vertexCount() const { return int(m_x.size()); }
    // Even-odd test by the crossings of a ray towards +x (a position on an edge may go either way).
    bool crosses(double x, double y) const;
    // Inside, or within the tolerance of an edge or a vertex.
    bool insideOrOn(double x, double y, double tolerance) const;

    struct Nearest {
        int edge = -1;        // from vertex edge to vertex edge + 1 (the last one back to 0)
        double t = 0;         // the position along that edge, 0 at its first vertex
        double x = 0, y = 0;  // the point on the outline
        double distance = -1; // -1 for an outline without edges
    };
    Nearest nearest(double x, double y) const;
    // Within the tolerance of the outline.
    bool near(double x, double y, double tolerance) const;

private:
    int slabOf(double y) const;
    template <class F>
    void forEdgesInSlab(int slab, F&& f) const;

    std::vector<double> m_x, m_y;
    double m_y0 = 0, m_height = 1;
    int m_slabs = 0;
    std::vector<int> m_start;   // the edges of slab s are m_edges[m_start[s] .. m_start[s + 1])
    std::vector<int> m_edges;
};

// The indexes of the outline's corners: its vertices where it turns, a repeated vertex or one on a
// straight run (added along an edge) left out. An outline without three corners gives all its
// vertices.
std::vector<int> outlineCorners(const NcGePoint3dArray& polygon, double tolerance);
