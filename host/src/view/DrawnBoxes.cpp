#include "DrawnBoxes.h"

#include "cadhost/DrawingRenderer.h"
#include "NcDbBlockNesting.h"
#include "NcDbBlockReference.h"
#include "NcDbCurves.h"
#include "NcDbHatch.h"
#include "NcDbKeptTextLayout.h"
#include "NcDbSymbolTable.h"
#include "NcDbTable.h"
#include "NcDbTexts.h"
#include "MTextFlow.h"
#include "PolylineWidths.h"
#include "TextCodes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <tuple>
#include <utility>

namespace {

// What a font bound may miss: kerning that widens a pair, glyphs reaching past their advance.
constexpr double kAdvanceSlack = 1.1;

void addDisc(NcDbExtents& box, const NcGePoint3d& centre, double radius)
{
    box.addPoint(centre - NcGeVector3d(radius, radius, 0));
    box.addPoint(centre + NcGeVector3d(radius, radius, 0));
}

// A bulged segment lies in the circle of its chord when it is at most half a circle, else in the
// circle it is part of.
void addBulge(NcDbExtents& box, const NcGePoint3d& a, const NcGePoint3d& b, double bulge)
{
    bulge = std::fabs(bulge);
    if (bulge == 0)
        return;
    const double chord = a.distanceTo(b);
    const NcGePoint3d middle = a + (b - a) * 0.5;
    if (bulge <= 1) {
        addDisc(box, middle, chord / 2);
        return;
    }
    // The centre lies the sagitta less the radius from the chord's middle.
    const double radius = chord * (1 + bulge * bulge) / (4 * bulge);
    addDisc(box, middle, std::fabs(bulge * chord / 2 - radius) + radius);
}

// How far a polyline's stroke reaches beyond its line: half its widest width.
double halfWidest(const NcDbPolyline& pl)
{
    double widest = 0;
    for (unsigned i = 0; i < pl.numVerts(); ++i) {
        double start = 0, end = 0;
        if (pl.getWidthsAt(i, start, end) == Nc::eOk)
            widest = std::max({widest, std::fabs(start), std::fabs(end)});
    }
    double width = 0;
    if (pl.getConstantWidth(width) == Nc::eOk)
        widest = std::max(widest, std::fabs(width));
    return widest / 2;
}

NcDbExtents polylineBox(const NcDbPolyline& pl)
{
    NcDbExtents box;
    const unsigned n = pl.numVerts();
    for (unsigned i = 0; i < n; ++i) {
        NcGePoint3d a;
        if (pl.getPointAt(i, a) != Nc::eOk)
            continue;
        box.addPoint(a);
        double bulge = 0;
        NcGePoint3d b;
        if ((i + 1 < n || pl.isClosed()) && pl.getBulgeAt(i, bulge) == Nc::eOk && bulge != 0
            && pl.getPointAt((i + 1) % n, b) == Nc::eOk)
            addBulge(box, a, b, bulge);
    }
    const double reach = halfWidest(pl);
    if (box.isValid() && reach > 0) {
        box.addPoint(box.minPoint() - NcGeVector3d(reach, reach, 0));
        box.addPoint(box.maxPoint() + NcGeVector3d(reach, reach, 0));
    }
    return box;
}

NcDbExtents hatchBox(const NcDbHatch& h)
{
    NcDbExtents box;
    for (const NcDbHatch::Loop& loop : h.loops()) {
        const std::size_t n = loop.vertices.size();
        for (std::size_t i = 0; i < n; ++i) {
            const NcGePoint3d a = h.toWorld(loop.vertices[i]);
            box.addPoint(a);
            if (i < loop.bulges.size() && loop.bulges[i] != 0)
                addBulge(box, a, h.toWorld(loop.vertices[(i + 1) % n]), loop.bulges[i]);
        }
    }
    return box;
}

} // namespace

QFont drawingTextFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(100);
    return font;
}

QFont drawingTextFont(const std::wstring& styleFont)
{
    QFont font = drawingTextFont();
    const QString name = QString::fromStdWString(styleFont);
    if (name.contains(QLatin1String("condensed"), Qt::CaseInsensitive) || name.contains(QLatin1String("narrow"), Qt::CaseInsensitive))
        font.setStretch(QFont::SemiCondensed);   // the width of the family's condensed face
    return font;
}

double drawingTextDescender()
{
    static const double share = [] {
        const QFontMetricsF metrics(drawingTextFont());
        return metrics.capHeight() > 0 ? metrics.tightBoundingRect(QStringLiteral("p")).bottom() / metrics.capHeight() : 0.0;
    }();
    return share;
}

void DrawnBoxes::Reach::add(const Reach& other)
{
    if (other.box.isValid())
        box.addExt(other.box);
    pad = std::max(pad, other.pad);
    bounded = bounded && other.bounded;
}

DrawnBoxes::DrawnBoxes()
    : m_font(drawingTextFont()), m_metrics(m_font), m_capHeight(m_metrics.capHeight()), m_ascent(m_metrics.ascent()),
      m_descent(m_metrics.descent()), m_widest(m_metrics.maxWidth()), m_advances(0x10000, -1.0f)
{
}

double DrawnBoxes::advanceBound(const QString& s)
{
    double sum = 0;
    for (const QChar c : s) {
        if (c.isSurrogate()) {
            sum += 2 * m_widest;
        } else if (c.unicode() < 0x20) {
            sum += 8 * m_widest;   // a tab may stand for several blanks
        } else {
            float& advance = m_advances[c.unicode()];
            if (advance < 0)
                advance = float(m_metrics.horizontalAdvance(c));
            sum += advance;
        }
    }
    return sum * kAdvanceSlack;
}

DrawnBoxes::Reach DrawnBoxes::textReach(const NcDbText* t, bool inSpace, const std::wstring* shownText)
{
    Reach r;
    const NcGePoint3d anchor = t->anchorPoint();
    r.box.addPoint(anchor);
    const double height = t->height();
    if (!(height > 0) || !(m_capHeight > 0))
        return r;
    // As DrawingRenderer lays a text out: its capitals `height` high, at most TextLimit characters.
    const std::wstring& text = shownText ? *shownText : t->textString();
    const QString shown = QString::fromWCharArray(text.data(),
        int(std::min(text.size(), std::size_t(DrawingRenderer::TextLimit))));
    const double k = height / m_capHeight;
    const double stretch = std::max(1.0, std::fabs(t->widthFactor()));
    const double width = advanceBound(shown) * k * stretch;
    const double slack = 50 * k * stretch;   // half the font's size: glyphs past their advance
    double a0 = -slack, a1 = width + slack;
    const int h = t->horizontalMode();
    if (t->widthFactor() < 0) {
        a0 = -width - slack;
    } else if (h == NcDb::kTextCenter || h == NcDb::kTextMid) {
        a0 = -width / 2 - slack;
        a1 = width / 2 + slack;
    } else if (h == NcDb::kTextRight) {
        a0 = -width - slack;
        a1 = slack;
    }
    // Up from the anchor: the baseline lies between a text's height below it and its descent above.
    double b0 = -height - m_descent * k - slack, b1 = (m_ascent + m_descent) * k + slack;
    // Mirrored about the anchor as its flags say.
    const int mirror = ncdbTextMirror(t);
    if (mirror & 2)
        std::tie(a0, a1) = std::pair(-a1, -a0);
    if (mirror & 4)
        std::tie(b0, b1) = std::pair(-b1, -b0);
    if (!inSpace) {
        r.pad = std::max(-a0, a1) + std::max(-b0, b1);
        return r;
    }
    const double c = std::cos(t->rotation()), s = std::sin(t->rotation());
    for (double a : {a0, a1})
        for (double b : {b0, b1})
            r.box.addPoint(anchor + NcGeVector3d(a * c - b * s, a * s + b * c, 0));
    return r;
}

DrawnBoxes::Reach DrawnBoxes::mtextReach(const NcDbMText* m, NcDbExtents* placed)
{
    Reach r;
    r.box.addPoint(m->location());
    const double height = m->textHeight();
    if (!(height > 0) || !(m_capHeight > 0))
        return r;
    // As DrawingRenderer lays one out, its inline codes applied and its paragraphs wrapped at its
    // width less their indents: lines as high as their highest run, 1.667 of it apart (times the
    // text's line spacing), flowing from column to column, each placed on its own by the
    // attachment; characters spaced and slanted as their codes say, a background fill as much
    // wider as its scale says.
    const std::wstring& text = m->contents();
    const QString shown = QString::fromWCharArray(text.data(), int(std::min(text.size(), std::size_t(DrawingRenderer::TextLimit))));
    double slant = 0, highest = height;
    const auto widthOf = [&](const MTextRun& run) {
        slant = std::max(slant, std::fabs(std::tan(run.oblique)) * run.height);
        highest = std::max(highest, run.height);
        return std::max(advanceBound(run.text), advanceBound(run.below)) * run.height / m_capHeight * run.widthFactor
             * std::max(1.0, run.tracking);
    };
    MTextFlow flow = mtextFlowOf(m);
    const std::vector<MTextLine> lines = mtextLayout(mtextParagraphs(shown, height, &flow.columnStarts), flow.width, height, widthOf);
    const std::vector<MTextPlace> places = mtextPlaces(lines, flow);
    double widest = 0, total = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        widest = std::max(widest, places[i].column * flow.columnStep + lines[i].indent + lines[i].width);
        total = std::max(total, places[i].depth);
    }
    const double k = highest / m_capHeight;
    const double slack = (50 + (m->backgroundFillOn() ? (m->backgroundScaleFactor() - 1) * 50 : 0)) * k;
    r.pad = widest + slant + slack + total + highest + (m_ascent + m_descent) * k + slack;
    if (placed) {
        // The box of its lines (its width, or its widest line's) where the attachment puts it:
        // left, centre or right by its column, top, middle or bottom (its last line's descenders)
        // by its row (those beyond 9 as DrawingRenderer places them), from above the first line to
        // the last one's descent.
        const int a = m->attachment();
        const int column = a >= 1 && a <= 9 ? (a - 1) % 3 : 0;
        const int row = a >= 1 && a <= 9 ? (a - 1) / 3 : (a == 16 || a == 20 || a == 24 ? 0 : a == 15 || a == 19 || a == 23 ? 1 : 2);
        const double box = std::max(flow.width, widest);
        const double left = column == 0 ? 0 : column == 1 ? -box / 2 : -box;
        const double bottom = mtextBottom(lines, places, drawingTextDescender());
        const double top = row == 0 ? 0 : row == 1 ? total / 2 : bottom;
        const double x0 = left - slant - slack, x1 = left + box + slant + slack;
        const double y0 = top - std::max(total + m_descent * k, bottom) - slack, y1 = top + slack;
        const double c = std::cos(m->rotation()), s = std::sin(m->rotation());
        for (const double x : {x0, x1})
            for (const double y : {y0, y1})
                placed->addPoint(m->location() + NcGeVector3d(x * c - y * s, x * s + y * c, 0));
    }
    return r;
}

NcDbExtents DrawnBoxes::textBox(const NcDbEntity* e)
{
    NcDbExtents placed;
    if (auto* m = NcDbMText::cast(e))
        mtextReach(m, &placed);
    else if (NcDbText::cast(e) && !NcDbAttribute::cast(e))
        placed = reachOf(e, true).box;
    return placed;
}

const DrawnBoxes::Reach& DrawnBoxes::blockReach(NcDbObjectId blockId)
{
    static const Reach unbounded = [] {
        Reach r;
        r.bounded = false;
        return r;
    }();
    const auto found = m_blocks.find(blockId);
    if (found != m_blocks.end())
        return found->second;
    // A block inserting itself, or nested past the bound, is drawn in part: no bound is known.
    if (m_walking.size() > std::size_t(kNcDbDeepestNesting)
        || std::find(m_walking.begin(), m_walking.end(), blockId) != m_walking.end())
        return unbounded;
    NcDbBlockTableRecord* btr = nullptr;
    if (ncdbOpenNcDbObject(btr, blockId, NcDb::kForRead) != Nc::eOk)
        return m_blocks.emplace(blockId, Reach()).first->second;
    const std::vector<NcDbObjectId> ids = btr->entityIds();
    btr->close();
    m_walking.push_back(blockId);
    Reach r;
    for (const NcDbObjectId& id : ids) {
        NcDbEntity* e = nullptr;
        if (ncdbOpenNcDbObject(e, id, NcDb::kForRead) != Nc::eOk)
            continue;
        if (!NcDbAttributeDefinition::cast(e)) {
            r.add(reachOf(e, false));
            // The point a block too small for a pixel is drawn as lies within its entities' extents.
            NcDbExtents part;
            if (e->getGeomExtents(part) == Nc::eOk && part.isValid())
                r.box.addExt(part);
        }
        e->close();
    }
    m_walking.pop_back();
    return m_blocks.emplace(blockId, r).first->second;
}

DrawnBoxes::Reach DrawnBoxes::reachOf(const NcDbEntity* e, bool inSpace)
{
    Reach r;
    if (auto* ref = NcDbBlockReference::cast(e)) {
        const Reach& inner = blockReach(ref->blockTableRecord());
        r.pad = inner.pad;
        r.bounded = inner.bounded;
        if (inner.box.isValid()) {
            // Each copy of an array of references: those at its corners hold the others.
            const NcDbArrayOfCopies array = ncdbArrayOf(ref);
            for (const NcGeVector3d& corner : array.corners()) {
                NcDbExtents copy = inner.box;
                copy.transformBy(NcGeMatrix3d::translation(corner) * ref->blockTransform());
                r.box.addExt(copy);
            }
        }
        for (const NcDbObjectId& id : ref->attributeIds()) {
            NcDbAttribute* a = nullptr;
            if (ncdbOpenNcDbObject(a, id, NcDb::kForRead) != Nc::eOk)
                continue;
            if (!a->isInvisible())
                r.add(reachOf(a, inSpace));
            a->close();
        }
        return r;
    }
    if (auto* att = NcDbAttribute::cast(e)) {
        if (att->isMTextAttribute()) {
            const std::unique_ptr<NcDbMText> m(att->getMTextAttribute());
            return mtextReach(m.get());
        }
        if (const std::unique_ptr<NcDbMText> embedded = ncdbEmbeddedMText(att))
            return mtextReach(embedded.get());
        return textReach(att, inSpace);
    }
    // Shown through the attributes of each reference; one of the space itself shows its tag.
    if (auto* def = NcDbAttributeDefinition::cast(e)) {
        if (!inSpace || def->isInvisible())
            return r;
        const std::wstring tag = def->tag();
        return textReach(def, inSpace, &tag);
    }
    if (auto* text = NcDbText::cast(e))
        return textReach(text, inSpace);
    if (auto* m = NcDbMText::cast(e))
        return mtextReach(m);
    if (auto* line = NcDbLine::cast(e)) {
        r.box.addPoint(line->startPoint());
        r.box.addPoint(line->endPoint());
    } else if (auto* circle = NcDbCircle::cast(e)) {
        addDisc(r.box, circle->center(), std::fabs(circle->radius()));
    } else if (auto* arc = NcDbArc::cast(e)) {
        addDisc(r.box, arc->center(), std::fabs(arc->radius()));
    } else if (auto* pl = NcDbPolyline::cast(e)) {
        r.box = polylineBox(*pl);
    } else if (auto* heavy = NcDb2dPolyline::cast(e)) {
        NcDbPolyline widened;
        r.box = polylineBox(widenedShape(heavy, widened) ? widened : heavy->shape());
    } else if (auto* point = NcDbPoint::cast(e)) {
        r.box.addPoint(point->position());
    } else if (auto* h = NcDbHatch::cast(e)) {
        r.box = hatchBox(*h);
    } else if (NcDbViewport::cast(e)) {
        // The frame, and on the sheet the model clipped to it.
        e->getGeomExtents(r.box);
    } else {
        r.bounded = false;   // a table, whose texts may leave their cells; a kind drawn as it is
    }
    return r;
}

SpaceIndex::Box DrawnBoxes::boxOf(const NcDbEntity* e)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const Reach r = reachOf(e, true);
    if (!r.bounded)
        return SpaceIndex::Box{-kInf, -kInf, kInf, kInf};
    if (!r.box.isValid())
        return SpaceIndex::Box{};
    const NcGePoint3d lo = r.box.minPoint(), hi = r.box.maxPoint();
    return SpaceIndex::Box{lo.x - r.pad, lo.y - r.pad, hi.x + r.pad, hi.y + r.pad};
}
