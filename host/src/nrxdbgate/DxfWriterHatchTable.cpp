// Hatches and tables.

#include "DxfWriting.h"

namespace dxfwrite {

// Writes the header, the loops, then the pattern and seed points. The loops have to be complete
// before the style in 75, since a reader takes them by the count in 91.
void Writer::hatch(const NcDbHatch* h, NcDbObjectId owner, bool paper)
{
    common(h, "HATCH", owner, paper);
    e.str(100, "AcDbHatch");
    e.point(10, NcGePoint3d(0, 0, h->elevation()));
    extrusion(h->normal(), true);
    e.str(2, h->patternName());
    e.integer(70, h->isSolidFill() ? 1 : 0);
    e.integer(71, h->associative() ? 1 : 0);
    e.integer(91, h->numLoops());
    // A loop the hatch still has as read is written as read (an edge path stays one, its source
    // links with it); another as a polyline path, with the source links of the loop it took the
    // place of.
    std::vector<NcDbForeignPair> read = takeKeptUnder(dxfread::kHatchPathsMarker);
    // Gives no loops when the groups kept cannot be read as paths; each loop is then written as a
    // polyline path.
    const dxfread::HatchPaths asRead = readPaths(read);
    const auto& loops = h->loops();
    const bool sameCount = asRead.loops.size() == loops.size();
    auto asWritten = [&](const std::pair<std::size_t, std::size_t>& span) {
        // The span's second index is one past its last pair.
        keptPairs(std::vector<NcDbForeignPair>(read.begin() + std::ptrdiff_t(span.first), read.begin() + std::ptrdiff_t(span.second)));
    };
    for (std::size_t k = 0; k < loops.size(); ++k) {
        const NcDbHatch::Loop& loop = loops[k];
        if (k < asRead.loops.size() && dxfread::sameLoop(loop, asRead.loops[k])) {
            asWritten(asRead.spans[k]);
            continue;
        }
        const bool bulged = std::any_of(loop.bulges.begin(), loop.bulges.end(), [](double b) { return b != 0; });
        // The polyline bit is set even for a loop read as edges, because a list of vertices
        // follows.
        e.integer(92, (loop.type | NcDbHatch::kPolyline) & 0xFF);
        e.integer(72, bulged ? 1 : 0);
        e.integer(73, 1);
        e.integer(93, int(loop.vertices.size()));
        for (std::size_t i = 0; i < loop.vertices.size(); ++i) {
            e.real(10, loop.vertices[i].x);
            e.real(20, loop.vertices[i].y);
            // Once 72 announces bulges, each vertex has to carry one, zeros included.
            if (bulged)
                e.real(42, loop.bulges[i]);
        }
        // With equal counts, loop k is taken to stand in the place of loop k as read and inherits
        // its source links; otherwise it gets none.
        if (sameCount)
            asWritten(asRead.sources[k]);
        else
            e.integer(97, 0);
    }
    e.integer(75, h->hatchStyle());
    e.integer(76, h->patternType());
    // The pattern's angle, scale and lines, the seed points and the rest as read, else the
    // host's values.
    if (!h->isSolidFill()) {
        realUnlessKept(52, 0);
        realUnlessKept(41, 1);
        integerUnlessKept(77, 0);
        integerUnlessKept(78, 0);
    }
    // Asked before others() writes the kept groups, so that the count of seed points is neither
    // missing nor given twice.
    const bool seeds = keeps(98);
    others({L"AcDbHatch", L""});
    if (!seeds)
        e.integer(98, 0);
}

// Collects the unwritten kept pairs between the given marker and the next one, without the marker
// itself. They are marked as written at once, so the caller must write them or a replacement:
// nothing else will. Empty when nothing is kept.
std::vector<NcDbForeignPair> Writer::takeKeptUnder(const wchar_t* marker)
{
    std::vector<NcDbForeignPair> read;
    if (!m_others)
        return read;
    bool under = false;
    for (std::size_t i = 0; i < m_othersNow.pairs.size(); ++i) {
        const NcDbForeignPair& p = m_others[i];
        if (m_othersNow.kept[i].isMarker) {
            under = p.text == marker;
            continue;
        }
        if (under && !m_othersNow.kept[i].written) {
            othersWritten(i);
            read.push_back(p);
        }
    }
    return read;
}

dxfread::HatchPaths Writer::readPaths(const std::vector<NcDbForeignPair>& read)
{
    std::vector<dxfread::Pair> pairs;
    pairs.reserve(read.size());
    for (const NcDbForeignPair& p : read)
        pairs.push_back({p.code, p.value, 0});
    try {
        dxfread::HatchPaths paths = dxfread::readHatchPaths(pairs.data(), pairs.size(), 0);
        // Accepted only when the pairs are used up to the last one; a remainder would belong to no
        // loop and be lost. One pair is passed for each pair read, so the spans found also index
        // the caller's list.
        if (paths.end == pairs.size())
            return paths;
    } catch (const dxfread::DxfError&) {
    }
    return {};
}

void Writer::table(const NcDbTable* t, NcDbObjectId owner, bool paper)
{
    common(t, "ACAD_TABLE", owner, paper);
    const std::vector<NcDbForeignPair> read = takeKeptUnder(dxfread::kTableBodyMarker);
    // The body read was claimed above even if the table has changed, so it does not come out again
    // beside the one built below.
    if (!read.empty() && t->unchangedSinceReadInternal()) {
        keptPairs(read);
        return;
    }
    e.str(100, "AcDbBlockReference");
    e.point(10, t->position());
    e.str(100, "AcDbTable");
    e.integer(280, 0);
    e.vector(11, t->direction());
    if (!t->normal().isEqualTo(NcGeVector3d::kZAxis))
        e.vector(210, t->normal());
    e.integer(90, 22);
    e.integer(91, t->numRows());
    e.integer(92, t->numColumns());
    for (int r = 0; r < t->numRows(); ++r)
        e.real(141, t->rowHeight(r));
    for (int c = 0; c < t->numColumns(); ++c)
        e.real(142, t->columnWidth(c));
    for (int r = 0; r < t->numRows(); ++r)
        for (int c = 0; c < t->numColumns(); ++c) {
            // An unmerged cell counts as its own top left corner.
            int r0 = r, r1 = r, c0 = c, c1 = c;
            const bool merged = t->isMergedCell(r, c, &r0, &r1, &c0, &c1);
            const bool topLeft = r0 == r && c0 == c;
            e.integer(171, 1);
            e.integer(172, 0);
            e.integer(173, merged ? 1 : 0);
            e.integer(174, 0);
            // For a merge of two rows by three columns, the top left cell gets 175 = 3 and 176 = 2
            // and the five others 0 and 0; an unmerged cell gets 1 and 1.
            e.integer(175, merged && topLeft ? c1 - c0 + 1 : merged ? 0 : 1);
            e.integer(176, merged && topLeft ? r1 - r0 + 1 : merged ? 0 : 1);
            e.integer(170, t->alignment(r, c));
            e.real(140, t->textHeight(r, c));
            const bool fill = !t->isBackgroundColorNone(r, c);
            e.integer(283, fill ? 1 : 0);
            if (fill) {
                const NcCmColor bg = t->backgroundColor(r, c);
                // A true colour is given as the nearest index here and exactly in 421.
                e.integer(63, bg.isByColor() ? NcCmColor::nearestIndex(bg.rgb()) : bg.colorIndex());
                if (bg.isByColor())
                    e.integer(421, bg.rgb());
            }
            e.str(7, "Standard");
            e.str(1, t->textString(r, c));
        }
}

} // namespace dxfwrite
