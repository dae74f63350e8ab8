// What the view draws of kept leaders, multileaders, rays, construction lines, traces, solids,
// 3D faces, 3D polylines, meshes, multilines, images and wipeouts.

#include "NcDbForeignOutline.h"

#include "ForeignGroups.h"
#include "NcDbBlockReference.h"
#include "NcDbDatabase.h"
#include "NcDbSymbolTable.h"
#include "ObjectRegistry.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>

using namespace foreigngroups;

namespace {

// The curve through a leader's points, leaving its first point along its first segment and reaching
// its last along `end`.
std::vector<NcGePoint3d> splineAlong(const std::vector<NcGePoint3d>& vertices, const NcGeVector3d& end)
{
    const NcGeVector3d start = vertices[1] - vertices[0];
    return curveThrough(vertices, {NcGePoint3d::kOrigin + start}, {NcGePoint3d::kOrigin + end});
}

const NcDbForeignRecord* header(const NcDbDatabase* db, const wchar_t* name)
{
    if (!db)
        return nullptr;
    for (const NcDbForeignRecord& variable : db->foreignData().headerVariables)
        if (variable.type == name)
            return &variable;
    return nullptr;
}

// The record of a table the drawing keeps as read (a dimension or text style) of the type and
// name given (in any case), null where it keeps none.
const NcDbForeignRecord* keptTableRecord(const NcDbDatabase* db, const wchar_t* type, const std::wstring& name)
{
    if (!db)
        return nullptr;
    const QString wanted = QString::fromStdWString(name);
    for (const NcDbObjectId& id : db->foreignData().tableRecords) {
        const auto* kept = NcDbForeignObject::cast(ncdbregistry::find(id.handle()));
        if (!kept || kept->record().type != type)
            continue;
        for (const NcDbForeignPair& p : kept->record().pairs)
            if (p.code == 2 && p.kind == NcDbForeignPair::Text
                && QString::fromStdWString(p.text).compare(wanted, Qt::CaseInsensitive) == 0)
                return &kept->record();
    }
    return nullptr;
}

// A dimension style variable of the style named, else the drawing's, else `otherwise`.
double dimensionVariable(const NcDbDatabase* db, const std::wstring& style, int code, const wchar_t* variable,
                         double otherwise)
{
    if (const NcDbForeignRecord* kept = keptTableRecord(db, L"DIMSTYLE", style))
        return number(*kept, code, ncdbHeaderNumber(db, variable, otherwise));
    return ncdbHeaderNumber(db, variable, otherwise);
}

std::wstring textOf(const NcDbForeignRecord& record, int code)
{
    for (const NcDbForeignPair& p : record.pairs)
        if (p.code == code && p.kind == NcDbForeignPair::Text)
            return p.text;
    return {};
}

// The value a dimension variable has in the entity's own overrides (the list "DSTYLE" of its
// extended data of "ACAD": each variable's code, then its value), null where it has none.
const NcDbForeignPair* overrideOf(const NcDbForeignRecord& r, int code)
{
    const std::vector<NcDbForeignPair>& pairs = r.pairs;
    bool acad = false;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const NcDbForeignPair& p = pairs[i];
        if (p.code == 1001) {
            acad = p.kind == NcDbForeignPair::Text && p.text == L"ACAD";
        } else if (acad && p.code == 1000 && p.kind == NcDbForeignPair::Text && p.text == L"DSTYLE") {
            std::size_t k = i + 1;
            if (k < pairs.size() && pairs[k].code == 1002)   // "{"
                ++k;
            for (; k + 1 < pairs.size() && pairs[k].code == 1070; k += 2)
                if (int(valueOf(pairs[k])) == code)
                    return &pairs[k + 1];
            return nullptr;
        }
    }
    return nullptr;
}

// The name of an arrowhead's block, upper case without its leading "_" ("DOT", "OBLIQUE"); empty
// for none.
QString arrowNamed(const NcDbBlockTableRecord* block)
{
    QString name = block ? QString::fromStdWString(block->getName()).toUpper() : QString();
    if (name.startsWith(QLatin1Char('_')))
        name.remove(0, 1);
    return name;
}

// The handle of the block of a leader's arrowhead: its own override's, else its style's; 0 for
// none (the closed filled one).
std::int64_t arrowBlockOf(const NcDbForeignRecord& r, const NcDbDatabase* db, const std::wstring& style)
{
    std::int64_t handle = 0;
    if (const NcDbForeignPair* own = overrideOf(r, 341))
        handle = own->kind == NcDbForeignPair::Handle ? own->handle : 0;
    else if (const NcDbForeignRecord* kept = keptTableRecord(db, L"DIMSTYLE", style))
        for (const NcDbForeignPair& p : kept->pairs)
            if (p.code == 341 && p.kind == NcDbForeignPair::Handle)
                handle = p.handle;
    return handle;
}

// Whether the name (as arrowNamed() gives it) is one of the standard arrowheads'.
bool standardArrowName(const QString& name)
{
    static const QStringList names = {
        QStringLiteral("CLOSEDFILLED"), QStringLiteral("DOT"), QStringLiteral("DOTSMALL"), QStringLiteral("DOTBLANK"),
        QStringLiteral("SMALL"), QStringLiteral("ORIGIN"), QStringLiteral("ORIGIN2"), QStringLiteral("OBLIQUE"),
        QStringLiteral("ARCHTICK"), QStringLiteral("OPEN"), QStringLiteral("OPEN30"), QStringLiteral("OPEN90"),
        QStringLiteral("CLOSED"), QStringLiteral("CLOSEDBLANK"), QStringLiteral("BOXFILLED"), QStringLiteral("BOXBLANK"),
        QStringLiteral("DATUMFILLED"), QStringLiteral("DATUMBLANK"), QStringLiteral("INTEGRAL"), QStringLiteral("NONE")};
    return names.contains(name);
}

// An arrowhead of the standard ones CAD programs name (the name without its "_"; empty or one of
// no standard arrowhead: the closed filled one), `size` long, at `tip` and pointing away from
// the line that goes on to `next`: its outlines into `lines`, its filled parts into `filled`.
void standardArrow(const QString& name, const NcGePoint3d& tip, const NcGePoint3d& next, double size, NcDbForeignOutline& out)
{
    const NcGeVector3d x = (tip - next).normal(), y(-x.y, x.x, 0);
    // A point of the arrowhead drawn pointing along +x, its tip at the origin, size long.
    const auto at = [&](double u, double v) { return tip + x * (u * size) + y * (v * size); };
    const auto circle = [&](double cu, double radius) {
        std::vector<NcGePoint3d> c;
        for (int k = 0; k <= 32; ++k)
            c.push_back(at(cu + radius * std::cos(k * M_PI / 16), radius * std::sin(k * M_PI / 16)));
        return c;
    };
    const auto arc = [&](double cu, double radius, double from, double to) {
        std::vector<NcGePoint3d> c;
        for (int k = 0; k <= 12; ++k) {
            const double t = from + (to - from) * k / 12;
            c.push_back(at(cu + radius * std::cos(t), radius * std::sin(t)));
        }
        return c;
    };
    // An open or closed arrowhead of the angle given between its sides.
    const auto sides = [&](double degrees) {
        const double h = std::sin(degrees * M_PI / 360);
        return std::vector<NcGePoint3d>{at(-1, h), at(0, 0), at(-1, -h)};
    };
    // The tail from the back of a mark of half the size to the arrowhead's length.
    const std::vector<NcGePoint3d> tail = {at(-0.5, 0), at(-1, 0)};
    const std::vector<NcGePoint3d> box = {at(-0.5, -0.5), at(0.5, -0.5), at(0.5, 0.5), at(-0.5, 0.5), at(-0.5, -0.5)};
    const double datum = std::tan(M_PI / 6);
    const std::vector<NcGePoint3d> triangle = {at(0, datum), at(0, -datum), at(-1, 0), at(0, datum)};
    if (name == QLatin1String("NONE")) {
        return;
    } else if (name == QLatin1String("DOT")) {
        // As wide as the size, and its tail.
        out.filled.push_back(circle(0, 0.5));
        out.lines.push_back(tail);
    } else if (name == QLatin1String("DOTSMALL")) {
        // A quarter of the size across.
        out.filled.push_back(circle(0, 0.125));
    } else if (name == QLatin1String("DOTBLANK")) {
        out.lines.push_back(circle(0, 0.5));
        out.lines.push_back(tail);
    } else if (name == QLatin1String("SMALL")) {
        out.lines.push_back(circle(0, 0.25));
    } else if (name == QLatin1String("ORIGIN")) {
        out.lines.push_back(circle(0, 0.5));
        out.lines.push_back({at(0, 0), at(-1, 0)});
    } else if (name == QLatin1String("ORIGIN2")) {
        out.lines.push_back(circle(0, 0.5));
        out.lines.push_back(circle(0, 0.25));
        out.lines.push_back(tail);
    } else if (name == QLatin1String("OBLIQUE")) {
        // At 45 degrees, as long as the size on each axis.
        out.lines.push_back({at(-0.5, -0.5), at(0.5, 0.5)});
    } else if (name == QLatin1String("ARCHTICK")) {
        // The same stroke, 0.15 of the size wide.
        const double w = 0.15 / 2 / std::sqrt(2.0);
        out.filled.push_back({at(-0.5 + w, -0.5 - w), at(0.5 + w, 0.5 - w), at(0.5 - w, 0.5 + w), at(-0.5 - w, -0.5 + w),
                              at(-0.5 + w, -0.5 - w)});
    } else if (name == QLatin1String("OPEN") || name == QLatin1String("OPEN30") || name == QLatin1String("OPEN90")) {
        out.lines.push_back(sides(name == QLatin1String("OPEN") ? 18.924644 : name == QLatin1String("OPEN30") ? 30 : 90));
    } else if (name == QLatin1String("CLOSED") || name == QLatin1String("CLOSEDBLANK")) {
        std::vector<NcGePoint3d> closed = sides(18.924644);
        closed.push_back(closed.front());
        out.lines.push_back(std::move(closed));
        if (name == QLatin1String("CLOSED"))
            out.lines.push_back({at(0, 0), at(-1, 0)});
    } else if (name == QLatin1String("BOXFILLED") || name == QLatin1String("BOXBLANK")) {
        (name == QLatin1String("BOXFILLED") ? out.filled : out.lines).push_back(box);
        out.lines.push_back(tail);
    } else if (name == QLatin1String("DATUMFILLED") || name == QLatin1String("DATUMBLANK")) {
        (name == QLatin1String("DATUMFILLED") ? out.filled : out.lines).push_back(triangle);
    } else if (name == QLatin1String("INTEGRAL")) {
        // Two quarter circles, the line's S across the tip.
        const double r = 0.3535534;
        out.lines.push_back(arc(-r, r, -M_PI / 2, 0));
        out.lines.push_back(arc(r, r, M_PI / 2, M_PI));
    } else {
        // The closed filled one: a third of its length wide.
        out.filled.push_back({at(0, 0), at(-1, 1.0 / 6), at(-1, -1.0 / 6), at(0, 0)});
    }
}

// The arrowhead of the block given (its handle; 0 for none, the closed filled one) at a leader's
// or a dimension line's tip, the line going on to `next`, `size` long: the block itself where the
// drawing defines it with something in it (a user's own arrowhead, or a standard one as the file
// gives it), inserted at the tip scaled by the size and turned to point away from the line; else
// the standard arrowhead its name gives.
void arrowOfBlock(std::int64_t handle, const NcGePoint3d& tip, const NcGePoint3d& next, double size, NcDbForeignOutline& out)
{
    const NcGeVector3d back = next - tip;
    if (!(size > 0) || !(back.length() > 0))
        return;
    const auto* block = handle ? NcDbBlockTableRecord::cast(ncdbregistry::find(handle)) : nullptr;
    if (block && block->isErased())
        block = nullptr;
    if (block && !block->entityIds().empty()) {
        NcDbForeignOutline::Block placed;
        placed.handle = handle;
        placed.at = tip;
        placed.scale[0] = placed.scale[1] = placed.scale[2] = size;
        placed.rotation = std::atan2(-back.y, -back.x);
        placed.color = out.lineColor;
        out.blocks.push_back(std::move(placed));
        return;
    }
    standardArrow(arrowNamed(block), tip, next, size, out);
}

void leader(const NcDbForeignRecord& r, const NcDbDatabase* db, NcDbForeignOutline& out)
{
    std::vector<NcGePoint3d> vertices = points(r, 10);
    if (vertices.size() < 2)
        return;
    if (number(r, 72) == 1)   // its path a spline, along its first and last segments at its ends
        vertices = splineAlong(vertices, vertices.back() - vertices[vertices.size() - 2]);
    out.lines.push_back(vertices);
    if (number(r, 71, 1) != 0) {
        // Its size and scale its own overrides, else its style's, else the drawing's.
        const std::wstring style = textOf(r, 3);
        const NcDbForeignPair* ownSize = overrideOf(r, 41);
        const NcDbForeignPair* ownScale = overrideOf(r, 40);
        const double size = (ownSize ? valueOf(*ownSize) : dimensionVariable(db, style, 41, L"$DIMASZ", 0.18))
                          * std::max(1.0, ownScale ? valueOf(*ownScale) : dimensionVariable(db, style, 40, L"$DIMSCALE", 1));
        arrowOfBlock(arrowBlockOf(r, db, style), vertices[0], vertices[1], size, out);
    }
}

// What a multileader takes from its style where it does not override it: the groups of the style
// (an MLEADERSTYLE object) the multileader names.
const NcDbForeignRecord* multileaderStyle(std::int64_t handle)
{
    const auto* kept = handle ? NcDbForeignObject::cast(ncdbregistry::find(handle)) : nullptr;
    return kept && kept->record().type == L"MLEADERSTYLE" ? &kept->record() : nullptr;
}

std::int64_t handleOf(const NcDbForeignRecord* r, int code)
{
    if (r)
        for (const NcDbForeignPair& p : r->pairs)
            if (p.code == code && p.kind == NcDbForeignPair::Handle)
                return p.handle;
    return 0;
}

// A colour group as a multileader writes it (a signed 32-bit number).
std::int32_t rawColorOf(const NcDbForeignPair& p)
{
    return std::int32_t(std::uint32_t(std::int64_t(valueOf(p))));
}

// What a multileader says of itself after its context: its style, which of the style's properties
// it overrides (90, a bit a property), its leaders' colour (91) and arrowhead (342), each leader
// line's own arrowhead (94 its index, 345 the block), and its block's attribute values (330 the
// definition, 302 the value).
struct MultileaderOwn {
    std::int64_t style = 0;
    std::uint32_t overrides = 0;
    std::int32_t leaderColor = NcDbForeignOutline::kByBlock;
    bool hasLeaderColor = false;
    std::int64_t arrow = 0;
    bool hasArrow = false;
    std::vector<std::pair<long long, std::int64_t>> lineArrows;
    std::vector<std::pair<std::int64_t, std::wstring>> attributes;
};

MultileaderOwn multileaderOwn(const NcDbForeignPair* p, const NcDbForeignPair* end)
{
    MultileaderOwn own;
    long long lineIndex = -1;
    std::int64_t definition = 0;
    for (; p != end && p->code != 1001; ++p) {
        const bool handle = p->kind == NcDbForeignPair::Handle, value = p->kind == NcDbForeignPair::Value;
        switch (p->code) {
        case 340: if (handle) own.style = p->handle; break;
        case 90: if (value) own.overrides = std::uint32_t(std::int64_t(valueOf(*p))); break;
        case 91: if (value) { own.leaderColor = rawColorOf(*p); own.hasLeaderColor = true; } break;
        case 342: if (handle) { own.arrow = p->handle; own.hasArrow = true; } break;
        case 94: if (value) lineIndex = (long long)valueOf(*p); break;
        case 345: if (handle) own.lineArrows.emplace_back(lineIndex, p->handle); break;
        case 330: if (handle) definition = p->handle; break;
        case 302:
            if (p->kind == NcDbForeignPair::Text && definition) {
                own.attributes.emplace_back(definition, p->text);
                definition = 0;
            }
            break;
        default: break;
        }
    }
    return own;
}

// A multileader's context: its text or block and, for each leader, its lines from their first
// points to the leader's last point (the curve through them where the leaders are splines) and its
// dogleg. Its leaders in its own colour where it overrides its style's (of the entity where it is
// by block), each line's arrowhead its own, else the multileader's, else its style's.
void multileader(const NcDbForeignRecord& r, NcDbForeignOutline& out)
{
    const NcDbForeignPair* const all = r.pairs.data();
    const std::size_t n = r.pairs.size();
    std::size_t context = 0;
    while (context < n && !(all[context].code == 300 && all[context].kind == NcDbForeignPair::Text))
        ++context;
    if (context == n)
        return;
    std::size_t contextEnd = context;
    while (contextEnd < n && !(all[contextEnd].code == 301 && all[contextEnd].kind == NcDbForeignPair::Text))
        ++contextEnd;
    const MultileaderOwn own = multileaderOwn(all + std::min(n, contextEnd + 1), all + n);
    const NcDbForeignRecord* style = multileaderStyle(own.style);
    constexpr std::uint32_t kOwnLeaderColor = 1u << 1, kOwnArrow = 1u << 8;
    if (own.hasLeaderColor && ((own.overrides & kOwnLeaderColor) || !style))
        out.lineColor = own.leaderColor;
    else if (style)
        for (const NcDbForeignPair& p : style->pairs)
            if (p.code == 91 && p.kind == NcDbForeignPair::Value)
                out.lineColor = rawColorOf(p);
    const std::int64_t arrowBlock = own.hasArrow && ((own.overrides & kOwnArrow) || !style) ? own.arrow : handleOf(style, 341);
    const auto arrowOfLine = [&](long long index) {
        for (const auto& [line, handle] : own.lineArrows)
            if (line == index)
                return handle;
        return arrowBlock;
    };
    // The leaders' path (170, after the context): none (0), straight lines (1) or splines (2).
    int path = 1;
    for (std::size_t k = contextEnd + 1; k < n; ++k)
        if (all[k].code == 170 && all[k].kind == NcDbForeignPair::Value) {
            path = int(valueOf(all[k]));
            break;
        }
    double arrow = 0;
    NcDbForeignOutline::Text text;
    NcDbForeignOutline::Block block;
    block.attributes = own.attributes;
    bool hasText = false, hasBlock = false, inLeader = false, inLine = false;
    NcGePoint3d last;
    NcGeVector3d doglegDirection;
    double doglegLength = 0;
    bool hasLast = false;
    struct Line {
        std::vector<NcGePoint3d> points;
        long long index = -1;
    };
    std::vector<Line> leaderLines;
    auto endLeader = [&] {
        const bool dogleg = hasLast && doglegLength > 0 && doglegDirection.length() > 0;
        for (Line& leaderLine : leaderLines) {
            std::vector<NcGePoint3d>& line = leaderLine.points;
            if (path == 0)
                continue;
            // A spline leader has no dogleg: it runs on to the dogleg's end, reaching it along it.
            if (path == 2 && dogleg)
                line.push_back(last + doglegDirection.normal() * doglegLength);
            else if (hasLast)
                line.push_back(last);
            if (path == 2 && line.size() >= 2)
                line = splineAlong(line, dogleg ? doglegDirection : line.back() - line[line.size() - 2]);
            if (line.size() >= 2) {
                arrowOfBlock(arrowOfLine(leaderLine.index), line[0], line[1], arrow, out);
                out.lines.push_back(line);
            }
        }
        if (path == 1 && dogleg)
            out.lines.push_back({last, last + doglegDirection.normal() * doglegLength});
        leaderLines.clear();
        hasLast = false;
        doglegLength = 0;
    };
    for (std::size_t i = context + 1; i < contextEnd; ++i) {
        const NcDbForeignPair& p = all[i];
        const bool isText = p.kind == NcDbForeignPair::Text;
        if (p.code == 302 && isText) {
            inLeader = true;
            continue;
        }
        if (p.code == 303 && isText) {
            endLeader();
            inLeader = false;
            continue;
        }
        if (p.code == 304 && isText && inLeader) {
            inLine = true;
            leaderLines.emplace_back();
            continue;
        }
        if (p.code == 305 && isText) {
            inLine = false;
            continue;
        }
        const double v = isText ? 0 : valueOf(p);
        if (inLine) {
            std::vector<NcGePoint3d>& line = leaderLines.back().points;
            if (p.code == 10)
                line.emplace_back(v, 0, 0);
            else if (p.code == 20 && !line.empty())
                line.back().y = v;
            else if (p.code == 30 && !line.empty())
                line.back().z = v;
            else if (p.code == 91)
                leaderLines.back().index = (long long)v;
        } else if (inLeader) {
            switch (p.code) {
            case 10: last.x = v; hasLast = true; break;
            case 20: last.y = v; break;
            case 30: last.z = v; break;
            case 11: doglegDirection.x = v; break;
            case 21: doglegDirection.y = v; break;
            case 31: doglegDirection.z = v; break;
            case 40: doglegLength = v; break;
            default: break;
            }
        } else {
            switch (p.code) {
            case 140: arrow = v; break;
            case 41: text.height = v; break;
            case 304: if (isText) { text.contents = p.text; hasText = true; } break;
            case 12: text.at.x = v; break;
            case 22: text.at.y = v; break;
            case 32: text.at.z = v; break;
            case 42: text.rotation = v; break;
            case 43: text.width = v; break;
            case 90: if (!isText) text.color = rawColorOf(p); break;
            case 171: text.attachment = int(v); break;
            case 296: hasBlock = v != 0; break;
            case 341: block.handle = p.kind == NcDbForeignPair::Handle ? p.handle : 0; break;
            case 15: block.at.x = v; break;
            case 25: block.at.y = v; break;
            case 35: block.at.z = v; break;
            case 16: block.scale[0] = v; break;
            case 26: block.scale[1] = v; break;
            case 36: block.scale[2] = v; break;
            case 46: block.rotation = v; break;
            case 93: if (!isText) block.color = rawColorOf(p); break;
            default: break;
            }
        }
    }
    if (hasText && !text.contents.empty() && text.height > 0)
        out.texts.push_back(std::move(text));
    if (hasBlock && block.handle != 0)
        out.blocks.push_back(block);
}

// The faces of a polyface mesh: each edge whose index is positive, between the vertices they name.
void polyfaceMesh(const std::vector<NcDbForeignRecord>& records, NcDbForeignOutline& out)
{
    std::vector<NcGePoint3d> vertices;
    for (std::size_t k = 1; k < records.size(); ++k) {
        const NcDbForeignRecord& v = records[k];
        if (v.type != L"VERTEX")
            continue;
        const int flags = int(number(v, 70));
        if (flags & 64) {
            vertices.emplace_back(number(v, 10), number(v, 20), number(v, 30));
            continue;
        }
        if (!(flags & 128))
            continue;
        int index[4] = {int(number(v, 71)), int(number(v, 72)), int(number(v, 73)), int(number(v, 74))};
        const int corners = index[3] != 0 ? 4 : index[2] != 0 ? 3 : 2;
        for (int e = 0; e < corners; ++e) {
            const int a = index[e], b = index[(e + 1) % corners];
            // A negative index hides the edge that starts at it.
            if (a <= 0 || b == 0)
                continue;
            const std::size_t from = std::size_t(a - 1), to = std::size_t(std::abs(b) - 1);
            if (from < vertices.size() && to < vertices.size())
                out.lines.push_back({vertices[from], vertices[to]});
        }
    }
}

// A count or an index as a file writes it, -1 for a value that is none (negative, not whole-sized).
long long countOf(double value)
{
    return value >= 0 && value < 1e9 ? (long long)value : -1;
}

// The vertices of a 3D polyline or polygon mesh, spline frame points left out.
std::vector<NcGePoint3d> meshVertices(const std::vector<NcDbForeignRecord>& records)
{
    std::vector<NcGePoint3d> vertices;
    for (std::size_t k = 1; k < records.size(); ++k)
        if (records[k].type == L"VERTEX" && !(int(number(records[k], 70)) & 16))
            vertices.emplace_back(number(records[k], 10), number(records[k], 20), number(records[k], 30));
    return vertices;
}

// A polygon mesh of m by n vertices (row by row): its rows and its columns, each closed where the
// mesh is closed that way (flags 1 for m, 32 for n).
void polygonMesh(const std::vector<NcDbForeignRecord>& records, NcDbForeignOutline& out)
{
    const NcDbForeignRecord& r = records.front();
    const int flags = int(number(r, 70));
    const long long m = countOf(number(r, 71)), n = countOf(number(r, 72));
    const std::vector<NcGePoint3d> vertices = meshVertices(records);
    if (m < 1 || n < 1 || m * n > (long long)vertices.size())
        return;
    for (long long i = 0; i < m; ++i) {
        std::vector<NcGePoint3d> row(vertices.begin() + i * n, vertices.begin() + (i + 1) * n);
        if (flags & 32)
            row.push_back(row.front());
        out.lines.push_back(std::move(row));
    }
    for (long long j = 0; j < n; ++j) {
        std::vector<NcGePoint3d> column;
        for (long long i = 0; i < m; ++i)
            column.push_back(vertices[std::size_t(i * n + j)]);
        if (flags & 1)
            column.push_back(column.front());
        out.lines.push_back(std::move(column));
    }
}

// A subdivision mesh's faces (its level 0): after the vertex count (92) the vertices, after the
// face list's size (93) each face as its count of vertices and their indices (90).
void subdivisionMesh(const NcDbForeignRecord& r, NcDbForeignOutline& out)
{
    std::vector<NcGePoint3d> vertices;
    std::vector<long long> faceList;
    int part = 0;   // 1: vertices, 2: faces
    for (const NcDbForeignPair& p : r.pairs) {
        if (p.kind != NcDbForeignPair::Value)
            continue;
        if (p.code == 92)
            part = 1;
        else if (p.code == 93)
            part = 2;
        else if (p.code == 94 || p.code == 95)
            part = 0;
        else if (part == 1 && p.code == 10)
            vertices.emplace_back(valueOf(p), 0, 0);
        else if (part == 1 && p.code == 20 && !vertices.empty())
            vertices.back().y = valueOf(p);
        else if (part == 1 && p.code == 30 && !vertices.empty())
            vertices.back().z = valueOf(p);
        else if (part == 2 && p.code == 90)
            faceList.push_back(countOf(valueOf(p)));
    }
    for (std::size_t k = 0; k < faceList.size();) {
        const long long count = faceList[k];
        if (count < 2 || k + 1 + std::size_t(count) > faceList.size())
            break;
        std::vector<NcGePoint3d> face;
        for (long long c = 0; c <= count; ++c) {
            const long long index = faceList[k + 1 + std::size_t(c % count)];
            if (index < 0 || index >= (long long)vertices.size()) {
                face.clear();
                break;
            }
            face.push_back(vertices[std::size_t(index)]);
        }
        if (!face.empty())
            out.lines.push_back(std::move(face));
        k += 1 + std::size_t(count);
    }
}

// A multiline's elements: at each vertex (11) after its miter direction (13), each element's
// offset along the miter as its first parameter (the first 41 after each 74).
void multiline(const NcDbForeignRecord& r, NcDbForeignOutline& out)
{
    struct Vertex {
        NcGePoint3d at;
        NcGeVector3d miter;
        std::vector<double> offsets;
    };
    std::vector<Vertex> vertices;
    bool firstParameter = false;
    for (const NcDbForeignPair& p : r.pairs) {
        if (p.kind != NcDbForeignPair::Value)
            continue;
        const double v = valueOf(p);
        switch (p.code) {
        case 11: vertices.push_back({NcGePoint3d(v, 0, 0), NcGeVector3d(0, 0, 0), {}}); break;
        case 21: if (!vertices.empty()) vertices.back().at.y = v; break;
        case 31: if (!vertices.empty()) vertices.back().at.z = v; break;
        case 13: if (!vertices.empty()) vertices.back().miter.x = v; break;
        case 23: if (!vertices.empty()) vertices.back().miter.y = v; break;
        case 33: if (!vertices.empty()) vertices.back().miter.z = v; break;
        case 74: firstParameter = true; break;
        case 41:
            if (firstParameter && !vertices.empty())
                vertices.back().offsets.push_back(v);
            firstParameter = false;
            break;
        default: break;
        }
    }
    if (vertices.size() < 2)
        return;
    const bool closed = int(number(r, 71)) & 2;
    const std::size_t elements = vertices.front().offsets.size();
    for (std::size_t e = 0; e < elements; ++e) {
        std::vector<NcGePoint3d> line;
        for (const Vertex& v : vertices)
            if (e < v.offsets.size())
                line.push_back(v.at + v.miter * v.offsets[e]);
        if (closed && !line.empty())
            line.push_back(line.front());
        out.lines.push_back(std::move(line));
    }
}

// The outline of an image or a wipeout: its clip boundary (14, 24, in its pixels, a rectangle by
// its two corners) where it has one, else its whole frame, placed by its insertion point (10) and
// the vectors of one pixel across (11) and up (12).
std::vector<NcGePoint3d> imageOutline(const NcDbForeignRecord& r)
{
    const NcGePoint3d at(number(r, 10), number(r, 20), number(r, 30));
    const NcGeVector3d u(number(r, 11), number(r, 21), number(r, 31)), v(number(r, 12), number(r, 22), number(r, 32));
    const double width = number(r, 13), height = number(r, 23);
    std::vector<NcGePoint3d> clip = points(r, 14);
    if (clip.size() == 2)
        clip = {clip[0], NcGePoint3d(clip[1].x, clip[0].y, 0), clip[1], NcGePoint3d(clip[0].x, clip[1].y, 0)};
    if (clip.size() < 3 || !(int(number(r, 280, 1)) & 1))
        clip = {NcGePoint3d(-0.5, -0.5, 0), NcGePoint3d(width - 0.5, -0.5, 0), NcGePoint3d(width - 0.5, height - 0.5, 0),
                NcGePoint3d(-0.5, height - 0.5, 0)};
    std::vector<NcGePoint3d> outline;
    // The boundary's pixels count from the image's top left corner, rows downwards; the insertion
    // point is its bottom left corner.
    for (const NcGePoint3d& c : clip)
        outline.push_back(at + u * (c.x + 0.5) + v * (height - 0.5 - c.y));
    outline.push_back(outline.front());
    return outline;
}

} // namespace

std::wstring ncdbTextStyleFont(const NcDbDatabase* db, const std::wstring& style)
{
    const NcDbForeignRecord* kept = keptTableRecord(db, L"STYLE", style);
    return kept ? textOf(*kept, 3) : std::wstring();
}

double ncdbHeaderNumber(const NcDbDatabase* db, const wchar_t* name, double otherwise)
{
    const NcDbForeignRecord* variable = header(db, name);
    if (!variable)
        return otherwise;
    for (const NcDbForeignPair& p : variable->pairs)
        if (p.kind == NcDbForeignPair::Value && p.code != 9) {
            bool ok = false;
            const double v = valueOf(p, &ok);
            return ok ? v : otherwise;
        }
    return otherwise;
}

NcDbForeignOutline ncdbArrowOfEmptyBlock(const NcDbBlockReference* reference)
{
    NcDbForeignOutline out;
    const auto* block = NcDbBlockTableRecord::cast(ncdbregistry::find(reference->blockTableRecord().handle()));
    const NcGeMatrix3d placed = reference->blockTransform();
    const NcGePoint3d tip = placed * NcGePoint3d::kOrigin;
    const NcGeVector3d along = placed * NcGeVector3d::kXAxis;
    if (!block || block->isErased() || !block->entityIds().empty() || !(along.length() > 0))
        return out;
    const QString name = arrowNamed(block);
    if (!standardArrowName(name))
        return out;
    standardArrow(name, tip, tip - along.normal(), along.length(), out);
    return out;
}

NcDbForeignOutline foreignOutline(const NcDbForeignEntity& entity)
{
    NcDbForeignOutline out;
    const auto& records = entity.records();
    if (records.empty())
        return out;
    const NcDbForeignRecord& r = records.front();
    const NcDbDatabase* db = entity.database();
    if (r.type == L"LEADER") {
        leader(r, db, out);
    } else if (r.type == L"MULTILEADER" || r.type == L"MLEADER") {
        multileader(r, out);
    } else if (r.type == L"RAY" || r.type == L"XLINE") {
        const NcGeVector3d direction(number(r, 11), number(r, 21), number(r, 31));
        if (direction.length() > 0)
            out.unbounded.push_back({NcGePoint3d(number(r, 10), number(r, 20), number(r, 30)), direction.normal(),
                                     r.type == L"XLINE"});
    } else if (r.type == L"TRACE" || r.type == L"SOLID" || r.type == L"3DFACE") {
        NcGePoint3d k[4];
        for (int c = 0; c < 4; ++c)
            k[c] = NcGePoint3d(number(r, 10 + c), number(r, 20 + c), number(r, 30 + c));
        const bool face = r.type == L"3DFACE";
        // A trace's and a solid's third and fourth corners are in the order of a zigzag.
        std::vector<NcGePoint3d> outline = face ? std::vector<NcGePoint3d>{k[0], k[1], k[2], k[3], k[0]}
                                                : std::vector<NcGePoint3d>{k[0], k[1], k[3], k[2], k[0]};
        if (face) {
            // A face's edge whose bit of the invisible-edge flags is set is not drawn.
            const int hidden = int(number(r, 70));
            for (int e = 0; e < 4; ++e)
                if (!(hidden & (1 << e)))
                    out.lines.push_back({outline[std::size_t(e)], outline[std::size_t(e) + 1]});
        } else if (ncdbHeaderNumber(db, L"$FILLMODE", 1) != 0) {
            out.filled.push_back(std::move(outline));
        } else {
            out.lines.push_back(std::move(outline));
        }
    } else if (r.type == L"POLYLINE" && (int(number(r, 70)) & 64)) {
        polyfaceMesh(records, out);
    } else if (r.type == L"POLYLINE" && (int(number(r, 70)) & 16)) {
        polygonMesh(records, out);
    } else if (r.type == L"POLYLINE" && (int(number(r, 70)) & 8)) {
        std::vector<NcGePoint3d> line = meshVertices(records);
        if (!line.empty() && (int(number(r, 70)) & 1))
            line.push_back(line.front());
        if (line.size() > 1)
            out.lines.push_back(std::move(line));
    } else if (r.type == L"MESH") {
        subdivisionMesh(r, out);
    } else if (r.type == L"MLINE") {
        multiline(r, out);
    } else if (r.type == L"IMAGE") {
        out.lines.push_back(imageOutline(r));
    } else if (r.type == L"WIPEOUT") {
        out.masked.push_back(imageOutline(r));
    }
    return out;
}

bool ncdbIsSheetsOwnViewport(const NcDbViewport* viewport)
{
    for (const NcDbForeignPair& p : ncdbKeptGroups(viewport))
        if (p.code == 69 && p.kind == NcDbForeignPair::Value)
            return std::atoi(p.value.c_str()) == 1;
    return false;
}

std::vector<NcDbForeignPair> ncdbKeptGroups(const NcDbObject* object)
{
    const NcDbDatabase* db = object ? object->database() : nullptr;
    if (!db)
        return {};
    const auto& kept = db->foreignData().otherPairs;
    const auto it = kept.find(object->objectId().handle());
    return it == kept.end() ? std::vector<NcDbForeignPair>() : it->second.pairs();
}
