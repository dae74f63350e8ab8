#pragma once

// Where the entities of a space lie, so that a view finds those it meets in what it holds, not in
// what the space holds: a grid of cells over their boxes, each cell listing the entities whose box
// meets it. Built once for the entities as they are; an edit calls for a new one.

#include <cstdint>
#include <vector>

class SpaceIndex {
public:
    // A box in world coordinates; empty as made (it meets nothing). An infinite box meets every view.
    struct Box {
        double x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        bool meets(const Box& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    };

    // One box an entity, in the order they are drawn, added as the entities' boxes are found (a
    // space holds them by the million: they are not gathered first); a box that is not a number
    // meets every view. Then made ready to ask by build().
    void reserve(std::size_t boxes) { m_boxes.reserve(boxes); }
    void add(Box box);
    void build();

    // The places (in that order, ascending) of the entities whose box meets the view: each meets it,
    // or lies within a unit of single precision of it (at its distance from the first entity).
    std::vector<std::uint32_t> meeting(const Box& view) const;

private:
    // A box held in single precision from the first finite coordinates met, rounded outward: half
    // the room of one in world coordinates, and as near as the space's own extent allows.
    struct Held {
        float x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    };
    Box relative(const Box& world) const;
    bool meets(const Held& held, const Box& relativeView) const;
    int column(double x) const;
    int row(double y) const;

    std::vector<Held> m_boxes;
    bool m_haveOriginX = false, m_haveOriginY = false;
    double m_originX = 0, m_originY = 0;
    Box m_bounds;                        // of the boxes in the grid, from the origin
    int m_columns = 0, m_rows = 0;
    double m_cellWidth = 1, m_cellHeight = 1;
    std::vector<std::uint32_t> m_cellStart;   // per cell, where its entities begin in m_cellItems
    std::vector<std::uint32_t> m_cellItems;
    std::vector<std::uint32_t> m_wide;   // boxes over many cells, infinite or far out: tested one by one
};
