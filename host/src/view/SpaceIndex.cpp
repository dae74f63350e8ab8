#include "SpaceIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A box over more cells than this is tested on its own at every query rather than listed in each.
constexpr long long kWideCells = 16;
constexpr int kMostCellsAcross = 4096;
// A few boxes a cell: a box of a space's entities by the million (a mark's circle, label and leader
// line) lies in one cell mostly, where with one a cell it lay in two, and the cells' starts take a
// quarter of the room; a view tests a few more boxes at its edges.
constexpr double kBoxesACell = 4;

bool finite(const SpaceIndex::Box& b)
{
    return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

bool empty(const SpaceIndex::Box& b) { return !(b.x0 <= b.x1 && b.y0 <= b.y1); }

bool notANumber(const SpaceIndex::Box& b)
{
    return std::isnan(b.x0) || std::isnan(b.y0) || std::isnan(b.x1) || std::isnan(b.y1);
}

// The float nearest the value on the side of `toward` (an infinity), or the value itself where a
// float holds it.
float floatToward(double v, float toward)
{
    constexpr double kMost = double(std::numeric_limits<float>::max());
    const bool up = toward > 0;
    if (v > kMost || v < -kMost) {
        const float beyond = v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        // Beyond every float: its infinity, or the largest float short of it.
        return (v > 0) == up ? beyond : std::nextafter(beyond, -beyond);
    }
    const float f = float(v);
    return (up ? double(f) < v : double(f) > v) ? std::nextafter(f, toward) : f;
}

} // namespace

void SpaceIndex::add(Box b)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    if (notANumber(b))
        b = Box{-kInf, -kInf, kInf, kInf};
    if (empty(b)) {
        m_boxes.emplace_back();   // kept empty, however near its ends lie
        return;
    }
    // The origin of each axis is the first finite end met on it: no coordinate held before is
    // finite on that axis, so none is held from another origin.
    const auto settle = [](bool& have, double& origin, double low, double high) {
        if (have)
            return;
        have = std::isfinite(low) || std::isfinite(high);
        origin = std::isfinite(low) ? low : std::isfinite(high) ? high : 0;
    };
    settle(m_haveOriginX, m_originX, b.x0, b.x1);
    settle(m_haveOriginY, m_originY, b.y0, b.y1);
    const Box r = relative(b);
    constexpr float kUp = std::numeric_limits<float>::infinity();
    m_boxes.push_back(
        Held{floatToward(r.x0, -kUp), floatToward(r.y0, -kUp), floatToward(r.x1, kUp), floatToward(r.y1, kUp)});
}

SpaceIndex::Box SpaceIndex::relative(const Box& world) const
{
    return Box{world.x0 - m_originX, world.y0 - m_originY, world.x1 - m_originX, world.y1 - m_originY};
}

bool SpaceIndex::meets(const Held& h, const Box& v) const
{
    return h.x0 <= v.x1 && v.x0 <= h.x1 && h.y0 <= v.y1 && v.y0 <= h.y1;
}

void SpaceIndex::build()
{
    const auto boxOf = [](const Held& h) { return Box{h.x0, h.y0, h.x1, h.y1}; };
    std::size_t gridded = 0;
    for (const Held& h : m_boxes) {
        const Box b = boxOf(h);
        if (finite(b) && !empty(b)) {
            if (gridded++ == 0)
                m_bounds = b;
            m_bounds = Box{std::min(m_bounds.x0, b.x0), std::min(m_bounds.y0, b.y0), std::max(m_bounds.x1, b.x1),
                           std::max(m_bounds.y1, b.y1)};
        }
    }
    const double width = m_bounds.x1 - m_bounds.x0, height = m_bounds.y1 - m_bounds.y0;
    // About kBoxesACell boxes a cell; a grid over spans no number holds (coordinates of 1e308) is none.
    if (gridded > 0 && std::isfinite(width) && std::isfinite(height)) {
        const double area = width * height;
        const double cellsWanted = std::max(1.0, double(gridded) / kBoxesACell);
        double side = area > 0 && std::isfinite(area) ? std::sqrt(area / cellsWanted)
                                                       : std::max(width, height) / cellsWanted;
        if (!(side > 0))
            side = 1;
        m_columns = int(std::clamp(std::ceil(width / side), 1.0, double(kMostCellsAcross)));
        m_rows = int(std::clamp(std::ceil(height / side), 1.0, double(kMostCellsAcross)));
        m_cellWidth = width > 0 ? width / m_columns : 1;
        m_cellHeight = height > 0 ? height / m_rows : 1;
    }
    const std::size_t cells = std::size_t(m_columns) * std::size_t(m_rows);
    m_cellStart.assign(cells + 1, 0);
    const auto gridCells = [&](const Box& b, int* c0, int* c1, int* r0, int* r1) {
        if (cells == 0 || !finite(b) || empty(b))
            return false;
        *c0 = column(b.x0);
        *c1 = column(b.x1);
        *r0 = row(b.y0);
        *r1 = row(b.y1);
        return (long long)(*c1 - *c0 + 1) * (*r1 - *r0 + 1) <= kWideCells;
    };
    // Counted, each cell's count then its end, and listed from the end back: each cell's end moves
    // to its start as its entities are listed.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            for (std::size_t i = 0; i < cells; ++i)
                m_cellStart[i + 1] += m_cellStart[i];
            m_cellItems.resize(m_cellStart[cells]);
            for (std::size_t i = 0; i < cells; ++i)
                m_cellStart[i] = m_cellStart[i + 1];
        }
        for (std::uint32_t i = 0; i < m_boxes.size(); ++i) {
            const Box b = boxOf(m_boxes[i]);
            int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
            if (!gridCells(b, &c0, &c1, &r0, &r1)) {
                if (pass == 0 && !empty(b))
                    m_wide.push_back(i);
                continue;
            }
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c) {
                    const std::size_t cell = std::size_t(r) * std::size_t(m_columns) + std::size_t(c);
                    if (pass == 0)
                        ++m_cellStart[cell + 1];
                    else
                        m_cellItems[--m_cellStart[cell]] = i;
                }
        }
    }
}

int SpaceIndex::column(double x) const
{
    return int(std::clamp(std::floor((x - m_bounds.x0) / m_cellWidth), 0.0, double(m_columns - 1)));
}

int SpaceIndex::row(double y) const
{
    return int(std::clamp(std::floor((y - m_bounds.y0) / m_cellHeight), 0.0, double(m_rows - 1)));
}

std::vector<std::uint32_t> SpaceIndex::meeting(const Box& world) const
{
    std::vector<std::uint32_t> found;
    if (notANumber(world) || empty(world))
        return found;
    const Box view = relative(world);
    // Marked a bit each, so that a box over several cells counts once, and the places come out
    // ascending in a list of their own size (a view of the whole space meets every entity).
    std::vector<std::uint64_t> marked((m_boxes.size() + 63) / 64);
    std::size_t count = 0;
    const auto mark = [&](std::uint32_t i) {
        std::uint64_t& word = marked[i / 64];
        const std::uint64_t bit = std::uint64_t(1) << (i % 64);
        count += (word & bit) == 0;
        word |= bit;
    };
    if (m_columns > 0 && view.meets(m_bounds)) {
        const int c0 = column(view.x0), c1 = column(view.x1), r0 = row(view.y0), r1 = row(view.y1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                const std::size_t cell = std::size_t(r) * std::size_t(m_columns) + std::size_t(c);
                for (std::uint32_t k = m_cellStart[cell]; k < m_cellStart[cell + 1]; ++k)
                    if (meets(m_boxes[m_cellItems[k]], view))
                        mark(m_cellItems[k]);
            }
    }
    for (std::uint32_t i : m_wide)
        if (meets(m_boxes[i], view))
            mark(i);
    found.reserve(count);
    for (std::size_t w = 0; w < marked.size(); ++w)
        for (std::uint64_t bits = marked[w]; bits != 0; bits &= bits - 1)
            found.push_back(std::uint32_t(w * 64 + std::size_t(__builtin_ctzll(bits))));
    return found;
}
