#include "cadhost/DrawingRenderer.h"

#include "NcDbBlockNesting.h"
#include "NcDbBlockReference.h"
#include "NcDbCurves.h"
#include "NcDbDatabase.h"
#include "NcDbDrawingForgetter.h"
#include "NcDbForeign.h"
#include "NcDbForeignOutline.h"
#include "NcDbHatch.h"
#include "NcDbHatchGradient.h"
#include "NcDbKeptTextLayout.h"
#include "NcDbSortentsTable.h"
#include "NcDbTable.h"
#include "NcDbSymbolTable.h"
#include "NcDbTexts.h"
#include "nrxhostgate/ncutprint.h"
#include "BlockPictures.h"
#include "DrawnBoxes.h"
#include "GradientFill.h"
#include "HatchLines.h"
#include "LinetypeDashes.h"
#include "MTextFlow.h"
#include "PolylineWidths.h"
#include "SpaceIndex.h"
#include "TextCodes.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

// The drawn space as it was at an edit count: its entities in the order they are drawn, where
// each of them draws, and the kinds of block references (a block, turned and scaled one way) that
// many of its references share.
struct DrawnSpace {
    NcDbObjectId space;
    std::uint64_t edits = 0;
    // The entities in the order they are drawn: the space's own list where that is the order, as
    // in most spaces (which hold their entities by the million), else a list of their own.
    const std::vector<NcDbObjectId>* spaceOrder = nullptr;
    std::vector<NcDbObjectId> ownOrder;
    SpaceIndex index;
    std::unordered_set<BlockPictureKey, BlockPictureKeyHash> sharedKinds;

    const std::vector<NcDbObjectId>& order() const { return spaceOrder ? *spaceOrder : ownOrder; }
};

namespace {

// The order a block's entities are drawn in: a sort-entities table puts some beneath others, and
// fills made here go beneath the lines, marks and texts they would hide (a map's colour bands
// beneath the marks placed on them). The fills a file was read with keep its order, as CAD
// programs draw them.
std::vector<NcDbObjectId> drawnOrder(NcDbObjectId blockId)
{
    std::vector<NcDbObjectId> ids = ncdbDrawOrder(blockId);
    std::stable_partition(ids.begin(), ids.end(), [](const NcDbObjectId& id) {
        NcDbHatch* h = nullptr;
        if (ncdbOpenNcDbObject(h, id, NcDb::kForRead) != Nc::eOk)
            return false;
        const NcDbDatabase* db = h->database();
        h->close();
        return !db || id.handle() > db->foreignData().lastObjectRead;
    });
    return ids;
}

// The kind of a reference of the space whatever its colour, layer and place: its block and turn.
BlockPictureKey kindOf(std::int64_t block, const NcGeMatrix3d& xform)
{
    BlockPictureKey key;
    key.block = block;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            key.turn[row * 3 + column] = xform(row, column);
    return key;
}

// Kinds of at least this many references have pictures (see Painter::picture).
constexpr int kSharedKind = 8;

std::shared_ptr<const DrawnSpace> drawnSpace(NcDbDatabase* db)
{
    auto drawn = std::make_shared<DrawnSpace>();
    drawn->space = db->currentSpaceId();
    drawn->edits = db->editCount();
    drawn->ownOrder = drawnOrder(drawn->space);
    // The space's list stays as it is until an edit, after which this is found again.
    if (NcDbObjectPointer<NcDbBlockTableRecord> space(drawn->space, NcDb::kForRead);
        space && space->entityIds() == drawn->ownOrder) {
        drawn->spaceOrder = &space->entityIds();
        std::vector<NcDbObjectId>().swap(drawn->ownOrder);
    }
    DrawnBoxes drawnBoxes;
    drawn->index.reserve(drawn->order().size());
    std::unordered_map<BlockPictureKey, int, BlockPictureKeyHash> kinds;
    for (const NcDbObjectId& id : drawn->order()) {
        NcDbEntity* e = nullptr;
        if (ncdbOpenNcDbObject(e, id, NcDb::kForRead) != Nc::eOk) {
            drawn->index.add(SpaceIndex::Box());
            continue;
        }
        drawn->index.add(drawnBoxes.boxOf(e));
        if (auto* ref = NcDbBlockReference::cast(e))
            if (++kinds[kindOf(ref->blockTableRecord().handle(), ref->blockTransform())] == kSharedKind)
                drawn->sharedKinds.insert(kindOf(ref->blockTableRecord().handle(), ref->blockTransform()));
        e->close();
    }
    drawn->index.build();
    return drawn;
}

struct LayerLook {
    QColor color;
    bool visible = true;
    QString linetype;   // in capitals
};

// A layer as entities name it: its name in capitals (as the layer table is searched) and how it looks.
struct NamedLayer {
    QString name;
    LayerLook look;
    const LinetypePattern* pattern = nullptr;   // of its line type, null: continuous
};

// What a nested drawing call needs: the block transform so far (the unit one at depth 0) and what
// ByBlock / layer "0" resolve to.
struct Context {
    NcGeMatrix3d xform;
    QColor blockColor;
    const NamedLayer* blockLayer = nullptr;
    const LinetypePattern* blockPattern = nullptr;   // what ByBlock resolves to; null: continuous
    int depth = 0;
    bool highlighted = false;   // part of a selected entity
    // Drawing a dimension's block: an arrowhead's block it inserts empty is drawn as its name says.
    bool dimensionBlock = false;
};

class Painter {
public:
    // On the sheet, viewports show model space through their frames.
    Painter(NcDbDatabase* db, QPainter& p, const QTransform& t, QColor fg, bool sheet = false)
        : m_db(db), m_p(p), m_t(t), m_fg(fg), m_sheet(sheet)
    {
        NcDbLayerTable* layers = nullptr;
        if (db->getLayerTable(layers) == Nc::eOk) {
            for (const NcDbObjectId& id : layers->recordIds()) {
                NcDbObjectPointer<NcDbLayerTableRecord> layer(id, NcDb::kForRead);
                if (!layer)
                    continue;
                LayerLook look;
                look.color = colorOf(layer->color());
                look.visible = !layer->isOff() && !layer->isFrozen();
                NcDbObjectPointer<NcDbLinetypeTableRecord> linetype(layer->linetypeObjectId(), NcDb::kForRead);
                if (linetype)
                    look.linetype = QString::fromStdWString(linetype->getName()).toUpper();
                m_layers[QString::fromStdWString(layer->getName()).toUpper()] = look;
            }
            layers->close();
        }
        m_scale = std::sqrt(std::fabs(t.determinant()));
        m_pointMode = int(ncdbHeaderNumber(db, L"$PDMODE", 0));
        m_pointSize = ncdbHeaderNumber(db, L"$PDSIZE", 0);
        m_patterns = std::make_shared<const std::unordered_map<QString, LinetypePattern>>(linetypePatterns(db));
        m_linetypeScale = ncdbHeaderNumber(db, L"$LTSCALE", 1);
        if (!(m_linetypeScale > 0))
            m_linetypeScale = 1;
    }

    // Draws into another painter, through another transform, as `parent` draws.
    Painter(const Painter& parent, QPainter& p, const QTransform& t)
        : m_bg(parent.m_bg), m_db(parent.m_db), m_p(p), m_t(t), m_fg(parent.m_fg), m_sheet(parent.m_sheet),
          m_pointMode(parent.m_pointMode), m_pointSize(parent.m_pointSize), m_layers(parent.m_layers),
          m_patterns(parent.m_patterns), m_linetypeScale(parent.m_linetypeScale)
    {
        m_scale = std::sqrt(std::fabs(t.determinant()));
    }

    // The current space: only the entities that meet the view, where the view is known.
    void drawSpace(const DrawnSpace& drawn)
    {
        m_drawn = &drawn;
        SpaceIndex::Box view;
        if (!worldView(&view)) {
            drawBlock(drawn.space, Context());
            return;
        }
        const std::vector<std::uint32_t> meeting = drawn.index.meeting(view);
        drawBlock(drawn.space, Context(), &meeting);
    }

    // `only`: the places in the block's draw order of the entities to draw; all when null.
    void drawBlock(NcDbObjectId blockId, const Context& ctx, const std::vector<std::uint32_t>* only = nullptr)
    {
        // A block that (through others) references itself is not drawn inside itself again.
        if (std::find(m_drawing.begin(), m_drawing.end(), blockId) != m_drawing.end())
            return;
        NcDbBlockTableRecord* btr = nullptr;
        if (ncdbOpenNcDbObject(btr, blockId, NcDb::kForRead) != Nc::eOk)
            return;
        btr->close();
        const std::vector<NcDbObjectId>& ids = drawOrder(blockId);
        m_drawing.push_back(blockId);
        if (ctx.depth == 1)
            m_topBlock = blockId;
        const std::size_t count = only ? only->size() : ids.size();
        for (std::size_t k = 0; k < count; ++k) {
            const NcDbObjectId& id = ids[only ? (*only)[k] : k];
            // Blocks inserting blocks many times over (ten levels of ten are 10^9 lines from a
            // few kilobytes) are drawn up to a bound, never in full: the rest of the drawing
            // stays usable and the block is named.
            if (ctx.depth > 0 && ++m_expanded > DrawingRenderer::ExpandLimit) {
                if (m_cutBlock.isEmpty()) {
                    NcDbObjectPointer<NcDbBlockTableRecord> top(m_topBlock, NcDb::kForRead);
                    m_cutBlock = top ? QString::fromStdWString(top->getName()) : QString();
                }
                break;
            }
            NcDbEntity* e = nullptr;
            if (ncdbOpenNcDbObject(e, id, NcDb::kForRead) != Nc::eOk)
                continue;
            if (ctx.depth == 0 && m_highlighted
                && std::find(m_highlighted->begin(), m_highlighted->end(), id) != m_highlighted->end()) {
                Context entityCtx = ctx;
                entityCtx.highlighted = true;
                drawEntity(e, entityCtx);
            } else {
                drawEntity(e, ctx);
            }
            e->close();
        }
        m_drawing.pop_back();
    }

private:
    // The order a block's entities are drawn in, found once a rendering (the space's, once an edit).
    const std::vector<NcDbObjectId>& drawOrder(NcDbObjectId blockId)
    {
        if (m_drawn && blockId == m_drawn->space)
            return m_drawn->order();
        const auto found = m_orders.find(blockId);
        if (found != m_orders.end())
            return found->second;
        return m_orders.emplace(blockId, drawnOrder(blockId)).first->second;
    }

    // The part of the world the device shows, with a margin for pens, point crosses and smoothing
    // beyond what entities draw; false where it is not known (a device that keeps shapes).
    bool worldView(SpaceIndex::Box* view) const
    {
        constexpr double kMargin = 8;   // pixels
        const QPaintDevice* device = m_p.device();
        if (!device || !m_p.paintEngine() || m_p.paintEngine()->type() != QPaintEngine::Raster)
            return false;
        bool invertible = false;
        // The painter's own transform, not the device's: a widget painted into its window's
        // backing store (a view right of a docked palette) has the device start at the window's
        // corner, and the device transform adds the widget's offset in it.
        const QTransform fromDevice = m_p.combinedTransform().inverted(&invertible);
        if (!invertible)
            return false;
        // Device pixels or points, whichever is more: a view too large is no fault.
        const double ratio = std::max(1.0, device->devicePixelRatioF());
        QRectF shown = fromDevice.mapRect(QRectF(0, 0, device->width() * ratio, device->height() * ratio));
        if (m_p.hasClipping())
            shown = shown.intersected(m_p.clipBoundingRect());
        const QTransform toWorld = m_t.inverted(&invertible);
        if (!invertible)
            return false;
        const QRectF world = toWorld.mapRect(shown.adjusted(-kMargin, -kMargin, kMargin, kMargin));
        if (!std::isfinite(world.left()) || !std::isfinite(world.top()) || !std::isfinite(world.right())
            || !std::isfinite(world.bottom()))
            return false;
        *view = SpaceIndex::Box{world.left(), world.top(), world.right(), world.bottom()};
        return true;
    }

    QColor colorOf(const NcCmColor& c) const
    {
        if (c.isByColor())
            return QColor(c.red(), c.green(), c.blue());
        const int index = c.colorIndex();
        if (index == 7 || index == 0 || index == 256)
            return m_fg;
        const std::uint32_t rgb = NcCmColor::lookUpRGB(index);
        return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }

    // The layer an entity names, looked up once a rendering for all the entities naming it.
    const NamedLayer& namedLayer(const std::wstring& name)
    {
        const auto found = m_named.find(name);
        if (found != m_named.end())
            return found->second;
        NamedLayer named;
        named.name = QString::fromStdWString(name).toUpper();
        const auto it = m_layers.find(named.name);
        named.look = it == m_layers.end() ? LayerLook{m_fg, true, QString()} : it->second;
        const auto pattern = m_patterns->find(named.look.linetype);
        named.pattern = pattern == m_patterns->end() ? nullptr : &pattern->second;
        return m_named.emplace(name, named).first->second;
    }

    // Layer "0" inside a block takes the reference's layer; ByBlock the reference's colour.
    bool resolve(const NcDbEntity* e, const Context& ctx, QColor& color, const NamedLayer*& layer)
    {
        layer = &namedLayer(e->layer());
        if (ctx.blockLayer && !ctx.blockLayer->name.isEmpty() && layer->name == QLatin1String("0"))
            layer = ctx.blockLayer;
        const LayerLook& look = layer->look;
        if (!look.visible || !e->visibility())
            return false;
        const NcCmColor c = e->color();
        if (c.isByLayer())
            color = look.color;
        else if (c.isByBlock())
            color = ctx.blockColor.isValid() ? ctx.blockColor : m_fg;
        else
            color = colorOf(c);
        return true;
    }

    // The box on the screen of the block drawn through the transform; false when it draws nothing
    // that has extents.
    bool screenBox(NcDbObjectId blockId, const NcGeMatrix3d& xform, QRectF* screen)
    {
        NcDbExtents box = blockShape(blockId).extents;
        if (!box.isValid())
            return false;
        box.transformBy(xform);
        const NcGePoint3d lo = box.minPoint(), hi = box.maxPoint();
        *screen = m_t.mapRect(QRectF(QPointF(lo.x, lo.y), QPointF(hi.x, hi.y)));
        return true;
    }

    // How far a polyline's stroke reaches beyond its line: half its widest width.
    static double reachOf(const NcDbPolyline& pl)
    {
        double widest = 0;
        for (unsigned i = 0; i < pl.numVerts(); ++i) {
            double start = 0, end = 0;
            if (pl.getWidthsAt(i, start, end) == Nc::eOk)
                widest = std::max({widest, start, end});
        }
        double width = 0;
        if (pl.getConstantWidth(width) == Nc::eOk)
            widest = std::max(widest, width);
        return widest / 2;
    }

    // Whether what an entity draws stays within its extents and a pixel around them, but for the
    // reach of a wide polyline: lines, curves, polylines and fills do; texts (laid out in a font the
    // extents only estimate), tables, points (a cross of pixels), viewports and inserted blocks are
    // drawn as they are.
    static bool drawnWithinExtents(const NcDbEntity* e, double* reach)
    {
        if (auto* pl = NcDbPolyline::cast(e)) {
            *reach = std::max(*reach, reachOf(*pl));
            return true;
        }
        if (auto* heavy = NcDb2dPolyline::cast(e)) {
            NcDbPolyline widened;
            *reach = std::max(*reach, reachOf(widenedShape(heavy, widened) ? widened : heavy->shape()));
            return true;
        }
        return NcDbLine::cast(e) || NcDbCircle::cast(e) || NcDbArc::cast(e) || NcDbHatch::cast(e)
            || NcDbAttributeDefinition::cast(e);
    }

    // What a block definition draws, found once a rendering: the extents of what it shows, in its
    // own coordinates (invalid when nothing it shows has extents); and, as its picture needs it,
    // whether it may be drawn as one (each of its entities stays within its extents), how far
    // beyond them wide polylines reach (in the block's units) and how many entities it draws.
    struct BlockShape {
        NcDbExtents extents;
        bool pictured = true;
        double reach = 0;
        qint64 entities = 0;
    };

    const BlockShape& blockShape(NcDbObjectId blockId)
    {
        const auto found = m_shapes.find(blockId);
        if (found != m_shapes.end())
            return found->second;
        BlockShape shape;
        for (const NcDbObjectId& id : ncdbDrawOrder(blockId)) {
            NcDbEntity* e = nullptr;
            if (ncdbOpenNcDbObject(e, id, NcDb::kForRead) != Nc::eOk)
                continue;
            NcDbExtents part;
            const bool shown = e->visibility() && namedLayer(e->layer()).look.visible;
            if (shown && !NcDbAttributeDefinition::cast(e) && e->getGeomExtents(part) == Nc::eOk && part.isValid()) {
                shape.extents.addPoint(part.minPoint());
                shape.extents.addPoint(part.maxPoint());
            }
            shape.pictured = shape.pictured && drawnWithinExtents(e, &shape.reach);
            ++shape.entities;
            e->close();
        }
        return m_shapes.emplace(blockId, shape).first->second;
    }

    // Whether a picture lands on the device pixel for pixel: pixels painted in memory (an image, a
    // window), not through a painter that turns or scales, nor on a screen of several device pixels
    // to one (where it would be blurred).
    bool placedPixelForPixel() const
    {
        return m_p.paintEngine() && m_p.paintEngine()->type() == QPaintEngine::Raster
            && m_p.transform().type() == QTransform::TxNone && m_p.device()
            && m_p.device()->devicePixelRatioF() == 1.0;
    }

    // A small block of the space drawn as its picture, made at the second reference of its kind and
    // placed at every later one; false when it is to be drawn entity by entity (the first of a
    // kind is: a drawing of blocks each turned its own way makes no pictures).
    bool picture(NcDbObjectId blockId, const Context& inner, const QRectF& screen)
    {
        constexpr double kLargest = 48;               // pixels across
        constexpr qint64 kAllPictures = 4'000'000;    // pixels of the pictures of one rendering
        constexpr int kMargin = 3;                     // pixels around the box: pens and their edges
        if (!(screen.width() <= kLargest && screen.height() <= kLargest) || !placedPixelForPixel())
            return false;
        const BlockShape& shape = blockShape(blockId);
        if (!shape.pictured || m_expanded + shape.entities > DrawingRenderer::ExpandLimit)
            return false;
        const NcGePoint3d origin = inner.xform * NcGePoint3d(0, 0, 0);
        const QPointF at = m_t.map(QPointF(origin.x, origin.y));
        PixelPlace place;
        if (!pixelPlace(at, &place))
            return false;
        // In the space, whose references were counted, a kind many of them share has its picture
        // from its first reference on and any other kind none, so that what a view shows is the
        // same whichever references outside it were passed over. Elsewhere the first of a kind is
        // drawn as it is.
        BlockPictureKey key = kindOf(blockId.handle(), inner.xform);
        if (m_drawn && !m_drawn->sharedKinds.count(key))
            return false;
        key.color = inner.blockColor.rgba();
        key.colorValid = inner.blockColor.isValid();
        key.layer = inner.blockLayer;
        key.phaseX = place.phaseX;
        key.phaseY = place.phaseY;
        auto found = m_pictures.find(key);
        if (found == m_pictures.end()) {
            // Kinds met once are remembered up to a bound: a drawing of a million blocks each
            // turned its own way costs no more memory a paint than one of many alike.
            constexpr std::size_t kMostKinds = 65536;
            if (m_pictures.size() >= kMostKinds)
                return false;
            found = m_pictures.emplace(key, BlockPicture{}).first;
            if (!m_drawn)
                return false;
        }
        BlockPicture& picture = found->second;
        if (picture.image.isNull()) {
            // The picture is drawn through the reference's turn and scale alone, its insertion
            // point at the phase's place in its pixel: what it holds follows from its kind, not
            // from the place of the reference it is made at, whose rounding would move its edges
            // across the rasterizer's steps.
            NcGeMatrix3d turn = inner.xform;
            for (int row = 0; row < 3; ++row)
                turn.entry[row][3] = 0;
            const QTransform linear(m_t.m11(), m_t.m12(), m_t.m21(), m_t.m22(), 0, 0);
            NcDbExtents extents = shape.extents;
            extents.transformBy(turn);
            const QPointF drawnAt = place.drawnAt();
            const QRectF box = linear.mapRect(QRectF(QPointF(extents.minPoint().x, extents.minPoint().y),
                                                     QPointF(extents.maxPoint().x, extents.maxPoint().y)))
                                   .translated(drawnAt);
            // Wide polylines reach beyond the box by their half width, stretched as the screen
            // stretches the block at most.
            const NcGeVector3d across = turn * NcGeVector3d::kXAxis, up = turn * NcGeVector3d::kYAxis;
            const QPointF sx = linear.map(QPointF(across.x, across.y)), sy = linear.map(QPointF(up.x, up.y));
            const double stretch = std::sqrt(sx.x() * sx.x() + sx.y() * sx.y() + sy.x() * sy.x() + sy.y() * sy.y());
            const double reach = shape.reach * stretch;
            if (!(reach <= kLargest))
                return false;
            const int margin = kMargin + int(std::ceil(reach));
            const QPoint offset(int(std::floor(box.left())) - margin, int(std::floor(box.top())) - margin);
            const QSize size(int(std::ceil(box.right())) + margin - offset.x(),
                             int(std::ceil(box.bottom())) + margin - offset.y());
            if (m_picturePixels + qint64(size.width()) * size.height() > kAllPictures)
                return false;
            m_picturePixels += qint64(size.width()) * size.height();
            picture.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
            picture.image.fill(Qt::transparent);
            picture.offset = offset;
            QPainter p(&picture.image);
            p.setRenderHints(m_p.renderHints());
            const QPointF shift = drawnAt - QPointF(offset);
            Painter drawn(*this, p, linear * QTransform::fromTranslate(shift.x(), shift.y()));
            Context turned = inner;
            turned.xform = turn;
            drawn.drawBlock(blockId, turned);
        }
        m_p.drawImage(place.pixel + picture.offset, picture.image);
        m_expanded += shape.entities;
        return true;
    }

    // A colour as it is drawn on the background; entities mostly share a few colours (a mark's
    // and, by block, its labels'), the last of which are kept.
    QColor readable(const QColor& color)
    {
        for (const auto& [from, to] : m_readable)
            if (from == color)
                return to;
        const QColor to = DrawingRenderer::readableOn(m_bg, color);
        if (m_readable.size() == 4)
            m_readable.erase(m_readable.begin());
        m_readable.emplace_back(color, to);
        return to;
    }

    QPointF map(const Context& ctx, const NcGePoint3d& p) const
    {
        const NcGePoint3d w = ctx.xform * p;
        return m_t.map(QPointF(w.x, w.y));
    }

    // The pen of the colour and width and no brush; the last such pen is kept, as most entities
    // are drawn like the one before.
    void pen(const QColor& color, double worldWidth = 0)
    {
        const double width = std::max(1.0, worldWidth * m_scale);
        if (m_pen.style() == Qt::NoPen || color != m_pen.color() || width != m_pen.widthF()) {
            m_pen = QPen(color);
            m_pen.setWidthF(width);
            m_pen.setCapStyle(Qt::RoundCap);
            m_pen.setJoinStyle(Qt::RoundJoin);
        }
        m_p.setPen(m_pen);
        if (m_p.brush().style() != Qt::NoBrush)
            m_p.setBrush(Qt::NoBrush);
    }

    // A circle or an arc as chords, from its point at each parameter (its angle): the centre and
    // the points at 0 and a quarter turn, mapped once, give every other point on the screen, as
    // every map here is affine. No more chords than keep each within a quarter of a pixel of the
    // curve, and no more than `most`: a drawing of many small marks costs what it shows.
    void circular(const Context& ctx, const NcDbCurve* c, const NcGePoint3d& center, int most)
    {
        double a = 0, b = 0;
        NcGePoint3d p0, p90;
        if (c->getStartParam(a) != Nc::eOk || c->getEndParam(b) != Nc::eOk || c->getPointAtParam(0, p0) != Nc::eOk
            || c->getPointAtParam(M_PI / 2, p90) != Nc::eOk)
            return;
        const QPointF o = map(ctx, center), u = map(ctx, p0) - o, v = map(ctx, p90) - o;
        const double radius = std::max(std::hypot(u.x(), u.y()), std::hypot(v.x(), v.y()));
        const int samples = chordsFor(radius, b - a, 8, most);
        QPolygonF poly;
        poly.reserve(samples + 1);
        appendArc(poly, o, u, v, a, b, samples, 0);
        stroke(poly);
    }

    // No more chords than keep each within a quarter of a pixel of an arc of that radius on the
    // screen and that sweep, from `least` to `most`.
    static int chordsFor(double radius, double sweep, int least, int most)
    {
        constexpr double kTolerance = 0.25;
        if (!(radius < 1e9))
            return most;
        if (radius <= kTolerance)
            return least;
        const double step = 2 * std::acos(1 - kTolerance / radius);
        return std::clamp(int(std::ceil(std::fabs(sweep) / step)), least, most);
    }

    // The points o + u cos t + v sin t for t from a to b in `samples` steps, the first `skip` left out.
    static void appendArc(QPolygonF& poly, QPointF o, QPointF u, QPointF v, double a, double b, int samples, int skip)
    {
        for (int i = skip; i <= samples; ++i) {
            const double t = a + (b - a) * i / samples;
            poly << o + u * std::cos(t) + v * std::sin(t);
        }
    }

    // A bulged segment of a polyline from its points at the start, the middle and the end (on the
    // screen) and its sweep: on an arc of sweep 2h, p(t) = o + u cos t + v sin t with p(0), p(h),
    // p(2h) given, which fixes o, u and v under any affine map. Appends the points after the first.
    void bulgedSegment(QPolygonF& poly, QPointF s0, QPointF s1, QPointF s2, double sweep, int most)
    {
        const double h = sweep / 2;
        const double det = 2 * std::sin(h) * (1 - std::cos(h));
        if (std::fabs(det) < 1e-12) {
            poly << s1 << s2;
            return;
        }
        const QPointF d1 = s1 - s0, d2 = s2 - s0;
        const double c1 = std::cos(h) - 1, n1 = std::sin(h), c2 = std::cos(sweep) - 1, n2 = std::sin(sweep);
        const QPointF u = (d1 * n2 - d2 * n1) / det;
        const QPointF v = (d2 * c1 - d1 * c2) / det;
        const double radius = std::max(std::hypot(u.x(), u.y()), std::hypot(v.x(), v.y()));
        appendArc(poly, s0 - u, u, v, 0, sweep, chordsFor(radius, sweep, 2, most), 1);
    }

    void polyline(const Context& ctx, const NcDbPolyline* pl)
    {
        double end = 0;
        if (pl->getEndParam(end) != Nc::eOk)
            return;
        QPolygonF poly;
        const int n = int(std::lround(end));
        const auto at = [&](double param, QPointF* p) {
            NcGePoint3d w;
            if (pl->getPointAtParam(std::min(end, param), w) != Nc::eOk)
                return false;
            *p = map(ctx, w);
            return true;
        };
        QPointF start;
        if (!at(0, &start))
            return;
        poly << start;
        for (int seg = 0; seg < n; ++seg) {
            QPointF middle, next;
            if (!at(seg + 1, &next))
                continue;
            double bulge = 0;
            if (pl->segType(unsigned(seg)) == NcDb::kArc && pl->getBulgeAt(unsigned(seg), bulge) == Nc::eOk
                && at(seg + 0.5, &middle))
                bulgedSegment(poly, poly.last(), middle, next, 4 * std::atan(bulge), 24);
            else
                poly << next;
        }
        // A polyline of one width is as wide as it, its ends cut square and its corners mitred,
        // as programs draw it; a closed one has no ends.
        double width = 0;
        if (pl->getConstantWidth(width) == Nc::eOk && width > 0) {
            const double scale = (ctx.xform * NcGeVector3d::kXAxis).length();
            const QPen before = m_p.pen();
            QPen p = before;
            p.setWidthF(std::max(1.0, width * scale * m_scale));
            p.setCapStyle(Qt::FlatCap);
            p.setJoinStyle(Qt::MiterJoin);
            m_p.setPen(p);
            if (pl->isClosed() && !m_dashes && poly.size() > 2) {
                poly.removeLast();
                m_p.drawPolygon(poly);
            } else {
                stroke(poly);
            }
            m_p.setPen(before);
            return;
        }
        stroke(poly);
        taperedSegments(ctx, pl);
    }

    // Segments with their own start and end widths as filled shapes: a straight one a wedge, an arc
    // a band about its arc whose width runs from the one to the other along it.
    void taperedSegments(const Context& ctx, const NcDbPolyline* pl)
    {
        const unsigned n = pl->numVerts();
        const unsigned segments = pl->isClosed() ? n : (n > 0 ? n - 1 : 0);
        for (unsigned i = 0; i < segments; ++i) {
            double startWidth = 0, endWidth = 0;
            if (pl->getWidthsAt(i, startWidth, endWidth) != Nc::eOk || (startWidth <= 0 && endWidth <= 0))
                continue;
            NcGePoint3d a, b;
            if (pl->getPointAt(i, a) != Nc::eOk || pl->getPointAt((i + 1) % n, b) != Nc::eOk)
                continue;
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            if (length == 0)
                continue;
            double bulge = 0;
            QPolygonF shape;
            if (pl->segType(i) == NcDb::kArc && pl->getBulgeAt(i, bulge) == Nc::eOk && bulge != 0) {
                shape = taperedArc(ctx, a, b, bulge, startWidth, endWidth);
            } else {
                const double nx = -(b.y - a.y) / length, ny = (b.x - a.x) / length;
                shape << map(ctx, NcGePoint3d(a.x + nx * startWidth / 2, a.y + ny * startWidth / 2, a.z))
                      << map(ctx, NcGePoint3d(b.x + nx * endWidth / 2, b.y + ny * endWidth / 2, b.z))
                      << map(ctx, NcGePoint3d(b.x - nx * endWidth / 2, b.y - ny * endWidth / 2, b.z))
                      << map(ctx, NcGePoint3d(a.x - nx * startWidth / 2, a.y - ny * startWidth / 2, a.z));
            }
            const QBrush old = m_p.brush();
            const QPen line = m_p.pen();
            m_p.setBrush(line.color());
            m_p.setPen(Qt::NoPen);
            m_p.drawPolygon(shape);
            m_p.setPen(line);
            m_p.setBrush(old);
        }
    }

    // The band of an arc segment from a to b of the bulge given (the tangent of a quarter of its
    // sweep), its width growing evenly with the angle from the start width to the end width: its
    // outer edge from a to b, then its inner edge back (at the centre where the band is wider
    // than the arc's diameter).
    QPolygonF taperedArc(const Context& ctx, const NcGePoint3d& a, const NcGePoint3d& b, double bulge, double startWidth,
                         double endWidth) const
    {
        const double sweep = 4 * std::atan(bulge);
        const double chord = std::hypot(b.x - a.x, b.y - a.y);
        const double radius = chord / (2 * std::sin(std::fabs(sweep) / 2));
        const double ux = (b.x - a.x) / chord, uy = (b.y - a.y) / chord;
        // The centre lies off the chord's middle to the left of a counter-clockwise arc.
        const double toCentre = radius * std::cos(sweep / 2) * (bulge > 0 ? 1 : -1);
        const NcGePoint3d centre((a.x + b.x) / 2 - uy * toCentre, (a.y + b.y) / 2 + ux * toCentre, a.z);
        const double start = std::atan2(a.y - centre.y, a.x - centre.x);
        const QPointF o = map(ctx, centre), edge = map(ctx, NcGePoint3d(centre.x + radius + std::max(startWidth, endWidth) / 2, centre.y, a.z));
        const int samples = chordsFor(std::hypot(edge.x() - o.x(), edge.y() - o.y()), sweep, 8, 96);
        QPolygonF outer, inner;
        for (int k = 0; k <= samples; ++k) {
            const double t = double(k) / samples, angle = start + sweep * t;
            const double half = (startWidth + (endWidth - startWidth) * t) / 2;
            const double c = std::cos(angle), s = std::sin(angle);
            outer << map(ctx, NcGePoint3d(centre.x + (radius + half) * c, centre.y + (radius + half) * s, a.z));
            const double in = std::max(0.0, radius - half);
            inner.prepend(map(ctx, NcGePoint3d(centre.x + in * c, centre.y + in * s, a.z)));
        }
        outer += inner;
        return outer;
    }

    // Whether a text of that height and rotation is under a pixel and a half high on the screen:
    // too small to read, it is not drawn.
    bool tooSmallToRead(const Context& ctx, double rotation, double height) const
    {
        const NcGeVector3d up = ctx.xform * NcGeVector3d(-std::sin(rotation), std::cos(rotation), 0);
        const QPointF sup = m_t.map(QPointF(up.x, up.y)) - m_t.map(QPointF(0, 0));
        return height * std::hypot(sup.x(), sup.y()) < 1.5;
    }

    // Text along a direction in world space; (0, 0) of the text box at the anchor, adjusted by the modes.
    // A text fitted (fitLength > 0) spans that length from the anchor on its baseline: wider or
    // narrower, and of a height to match where it keeps its proportions (an aligned text). A text
    // of mirror flags (2 backward, 4 upside down, a text's group 71) is mirrored about its anchor.
    void text(const Context& ctx, const QString& s, const NcGePoint3d& anchor, double rotation, double height,
              double widthFactor, int hmode, int vmode, bool background = false, double bgScale = 1.5,
              const QFont* withFont = nullptr, double oblique = 0, double fitLength = 0, bool keepProportions = false,
              int mirror = 0)
    {
        if (s.isEmpty() || !(height > 0))
            return;
        if (fitLength > 0) {
            const QFont& font = withFont ? *withFont : drawingTextFont();
            const double natural = QFontMetricsF(font).horizontalAdvance(s) * height
                                 / QFontMetricsF(drawingTextFont()).capHeight() * widthFactor;
            if (natural > 0) {
                const double k = fitLength / natural;
                if (keepProportions)
                    height *= k;
                else
                    widthFactor *= k;
            }
        }
        if (tooSmallToRead(ctx, rotation, height))
            return;
        const QPointF origin = map(ctx, anchor);
        const NcGeVector3d dir = ctx.xform * NcGeVector3d(std::cos(rotation), std::sin(rotation), 0);
        const NcGeVector3d up = ctx.xform * NcGeVector3d(-std::sin(rotation), std::cos(rotation), 0);
        const QPointF sdir = m_t.map(QPointF(dir.x, dir.y)) - m_t.map(QPointF(0, 0));
        const QPointF sup = m_t.map(QPointF(up.x, up.y)) - m_t.map(QPointF(0, 0));
        const QFont font = withFont ? *withFont : drawingTextFont();
        const QFontMetricsF fm(font);
        // A bold or italic font is as high as the regular one.
        const double k = height / (withFont ? QFontMetricsF(drawingTextFont()).capHeight() : fm.capHeight());
        const double width = fm.horizontalAdvance(s) * k * widthFactor;
        double dx = 0, dy = 0;   // text box offset in world units along dir / up
        if (hmode == NcDb::kTextCenter || hmode == NcDb::kTextMid)
            dx = -width / 2;
        else if (hmode == NcDb::kTextRight)
            dx = -width;
        if (vmode == NcDb::kTextBottom)
            dy = fm.descent() * k;
        else if (vmode == NcDb::kTextVertMid || hmode == NcDb::kTextMid)
            dy = -height / 2;
        else if (vmode == NcDb::kTextTop)
            dy = -height;
        const double dl = std::hypot(dir.x, dir.y), ul = std::hypot(up.x, up.y);
        if (dl == 0 || ul == 0)
            return;
        // Maps text units (x right, y down) to pixels.
        const QTransform t(sdir.x() / dl * k * widthFactor, sdir.y() / dl * k * widthFactor, -sup.x() / ul * k,
                           -sup.y() / ul * k, origin.x(), origin.y());
        m_p.save();
        m_p.setTransform(t, false);
        if (mirror & (2 | 4))
            m_p.scale(mirror & 2 ? -1 : 1, mirror & 4 ? -1 : 1);
        m_p.translate(dx / (k * widthFactor), -dy / k);
        if (oblique != 0)   // the tops of the characters leaning forward
            m_p.shear(-std::tan(oblique) / widthFactor, 0);
        m_p.setFont(font);
        if (background) {
            const double margin = (bgScale - 1) * 100 / 2;
            m_p.fillRect(QRectF(-margin, -fm.ascent() - margin, fm.horizontalAdvance(s) + 2 * margin,
                                fm.height() + 2 * margin),
                         m_bg);
        }
        m_p.drawText(QPointF(0, 0), s);
        m_p.restore();
    }

    // The pattern of the entity's line type: its own, its layer's (ByLayer) or its reference's
    // (ByBlock); null for a continuous one.
    const LinetypePattern* patternOf(const NcDbEntity* e, const Context& ctx, const NamedLayer* layer)
    {
        if (m_patterns->empty())
            return nullptr;
        const std::wstring& held = e->linetypeHeld();
        if (held.empty())
            return layer->pattern;
        auto named = m_namedPatterns.find(held);
        if (named == m_namedPatterns.end()) {
            const QString name = QString::fromStdWString(held).toUpper();
            NamedPattern found;
            found.byLayer = name == QLatin1String("BYLAYER");
            found.byBlock = name == QLatin1String("BYBLOCK");
            const auto it = m_patterns->find(name);
            found.pattern = it == m_patterns->end() ? nullptr : &it->second;
            named = m_namedPatterns.emplace(held, found).first;
        }
        if (named->second.byLayer)
            return layer->pattern;
        return named->second.byBlock ? ctx.blockPattern : named->second.pattern;
    }

    // What the entity draws next is drawn in its line type, scaled by the drawing's scale, its own
    // and the block's it is drawn in.
    void dashesFor(const NcDbEntity* e, const Context& ctx, const NamedLayer* layer)
    {
        m_dashes = patternOf(e, ctx, layer);
        if (m_dashes)
            m_dashScale = m_linetypeScale * entityLinetypeScale(e) * (ctx.xform * NcGeVector3d::kXAxis).length() * m_scale;
    }

    // A line on the screen in the current pen, dashed where the entity's line type has dashes.
    void stroke(const QPolygonF& line)
    {
        std::vector<QPolygonF> dashes;
        std::vector<QPointF> dots;
        if (!m_dashes || !dashedPieces(line, *m_dashes, m_dashScale, &dashes, &dots)) {
            m_p.drawPolyline(line);
            return;
        }
        for (const QPolygonF& dash : dashes)
            m_p.drawPolyline(dash);
        for (const QPointF& dot : dots)
            m_p.drawPoint(dot);
    }

    void drawEntity(const NcDbEntity* e, const Context& ctx)
    {
        QColor color;
        const NamedLayer* layer = nullptr;
        if (!resolve(e, ctx, color, layer))
            return;
        dashesFor(e, ctx, layer);
        // The marks of a position and their labels, most of a large drawing, are told by their
        // class at once; other entities by what they derive from.
        const NcRxClass* cls = e->isA();
        const bool reference = cls == NcDbBlockReference::desc(), attribute = cls == NcDbAttribute::desc();
        if (ctx.highlighted)
            color = DrawingRenderer::highlightColor();
        else if (reference || attribute || !NcDbHatch::cast(e))
            color = readable(color);
        pen(color);
        if (reference) {
            blockReference(ctx, static_cast<const NcDbBlockReference*>(e), color, layer);
            return;
        }
        if (attribute) {
            attributeText(ctx, static_cast<const NcDbAttribute*>(e));
            return;
        }
        if (auto* vp = NcDbViewport::cast(e)) {
            viewport(ctx, vp);
            return;
        }
        if (auto* line = NcDbLine::cast(e)) {
            if (m_dashes)
                stroke(QPolygonF() << map(ctx, line->startPoint()) << map(ctx, line->endPoint()));
            else
                m_p.drawLine(map(ctx, line->startPoint()), map(ctx, line->endPoint()));
        } else if (auto* circle = NcDbCircle::cast(e)) {
            circular(ctx, circle, circle->center(), 72);
        } else if (auto* arc = NcDbArc::cast(e)) {
            circular(ctx, arc, arc->center(), 48);
        } else if (auto* pl = NcDbPolyline::cast(e)) {
            polyline(ctx, pl);
        } else if (auto* heavy = NcDb2dPolyline::cast(e)) {
            NcDbPolyline widened;
            polyline(ctx, widenedShape(heavy, widened) ? &widened : &heavy->shape());
        } else if (auto* kept = NcDbForeignEntity::cast(e)) {
            foreignEntity(ctx, *kept, color, layer);
        } else if (auto* pt = NcDbPoint::cast(e)) {
            point(ctx, pt->position());
        } else if (auto* h = NcDbHatch::cast(e)) {
            hatch(ctx, h, color);
        } else if (auto* t = NcDbTable::cast(e)) {
            table(ctx, t, color);
        } else if (auto* def = NcDbAttributeDefinition::cast(e)) {
            // Definitions in blocks show through the attributes of each reference; one of the
            // drawing itself shows its tag.
            if (ctx.depth == 0 && !def->isInvisible())
                text(ctx, QString::fromStdWString(def->tag()), def->anchorPoint(), def->rotation(), def->height(),
                     def->widthFactor(), def->horizontalMode(), def->verticalMode());
        } else if (auto* att = NcDbAttribute::cast(e)) {
            attributeText(ctx, att);
        } else if (auto* t = NcDbText::cast(e)) {
            textEntity(ctx, t);
        } else if (auto* m = NcDbMText::cast(e)) {
            mtext(ctx, m);
        } else if (auto* ref = NcDbBlockReference::cast(e)) {
            blockReference(ctx, ref, color, layer);
        }
    }

    // What the view draws of an entity kept as read: a fit polyline, a spline or an ellipse along
    // points of it, a dimension by its block (its lines, arrows and text, placed in the world).
    void foreignEntity(const Context& ctx, const NcDbForeignEntity& kept, const QColor& color, const NamedLayer* layer)
    {
        NcDb2dPolyline fit;
        if (foreignPolylineShape(kept, fit)) {
            polyline(ctx, &fit.shape());
            return;
        }
        const std::vector<NcGePoint3d> curve = foreignCurvePoints(kept);
        if (curve.size() > 1) {
            QPolygonF drawn;
            for (const NcGePoint3d& p : curve)
                drawn << map(ctx, p);
            stroke(drawn);
            return;
        }
        const NcDbForeignOutline outline = foreignOutline(kept);
        if (!outline.empty()) {
            foreignOutlineDrawn(ctx, outline, color, layer);
            return;
        }
        const std::wstring block = foreignBlockName(kept);
        NcDbObjectId blockId;
        NcDbBlockTable* blocks = nullptr;
        if (block.empty() || m_db->getBlockTable(blocks, NcDb::kForRead) != Nc::eOk)
            return;
        const bool found = blocks->getAt(block.c_str(), blockId) == Nc::eOk;
        blocks->close();
        if (!found || ctx.depth > kNcDbDeepestNesting)
            return;
        Context inner = ctx;
        inner.blockColor = color;
        inner.blockLayer = layer;
        inner.depth = ctx.depth + 1;
        inner.dimensionBlock = true;
        drawBlock(blockId, inner);
    }

    // A point as the drawing's $PDMODE draws it: a dot (0), nothing (1), a cross (2), an x (3) or a
    // tick upwards (4), with a circle (+32) and a square (+64) around it. $PDSIZE is the size in
    // the world (a cross's arms as long, the circle and the square as wide, the tick half as long),
    // or a share of the view's height (5 % for 0, that percentage for a negative size).
    void point(const Context& ctx, const NcGePoint3d& position)
    {
        const QPointF c = map(ctx, position);
        const double viewHeight = m_p.device() ? m_p.device()->height() : 500;
        const double size = m_pointSize > 0 ? m_pointSize * m_scale * (ctx.xform * NcGeVector3d(1, 0, 0)).length()
                          : m_pointSize < 0 ? viewHeight * -m_pointSize / 100
                                            : viewHeight * 0.05;
        const double h = size / 2;
        switch (m_pointMode & 7) {
        case 0: m_p.drawPoint(c); break;
        case 2:
            m_p.drawLine(c - QPointF(size, 0), c + QPointF(size, 0));
            m_p.drawLine(c - QPointF(0, size), c + QPointF(0, size));
            break;
        case 3:
            m_p.drawLine(c - QPointF(size, size), c + QPointF(size, size));
            m_p.drawLine(c - QPointF(size, -size), c + QPointF(size, -size));
            break;
        case 4: m_p.drawLine(c, c - QPointF(0, h)); break;
        default: break;
        }
        if (m_pointMode & 32)
            m_p.drawEllipse(c, h, h);
        if (m_pointMode & 64)
            m_p.drawRect(QRectF(c - QPointF(h, h), c + QPointF(h, h)));
    }

    // A colour as a multileader writes it (see NcDbForeignOutline): by block the entity's own; a
    // selected entity's all in its own (the highlight).
    QColor rawColor(std::int32_t raw, const QColor& own, const NamedLayer* layer, const Context& ctx)
    {
        if (ctx.highlighted)
            return own;
        const std::uint32_t bits = std::uint32_t(raw);
        QColor color = own;
        switch (bits >> 24) {
        case 0xC0: color = layer ? layer->look.color : m_fg; break;
        case 0xC2: color = QColor((bits >> 16) & 0xFF, (bits >> 8) & 0xFF, bits & 0xFF); break;
        case 0xC3: {
            NcCmColor c;
            c.setColorIndex(int(bits & 0xFF));
            color = colorOf(c);
            break;
        }
        default: break;
        }
        return readable(color);
    }

    // Lines, filled areas, rays and construction lines across the whole view, a multileader's text
    // or block (drawn as a reference of it draws it, with the values its attributes have in the
    // multileader), each in its colour.
    void foreignOutlineDrawn(const Context& ctx, const NcDbForeignOutline& outline, const QColor& color,
                             const NamedLayer* layer)
    {
        pen(rawColor(outline.lineColor, color, layer, ctx));
        for (const auto& line : outline.lines) {
            QPolygonF drawn;
            for (const NcGePoint3d& p : line)
                drawn << map(ctx, p);
            stroke(drawn);
        }
        for (const auto& area : outline.filled) {
            QPolygonF drawn;
            for (const NcGePoint3d& p : area)
                drawn << map(ctx, p);
            m_p.setBrush(m_pen.color());
            m_p.drawPolygon(drawn);
            m_p.setBrush(Qt::NoBrush);
        }
        // A wipeout hides what was drawn before it.
        for (const auto& area : outline.masked) {
            QPolygonF drawn;
            for (const NcGePoint3d& p : area)
                drawn << map(ctx, p);
            m_p.setPen(Qt::NoPen);
            m_p.setBrush(m_bg.isValid() ? m_bg : QColor(Qt::white));
            m_p.drawPolygon(drawn);
            m_p.setBrush(Qt::NoBrush);
            m_p.setPen(m_pen);
        }
        const QRectF device = m_p.device() ? QRectF(0, 0, m_p.device()->width(), m_p.device()->height()) : QRectF();
        for (const auto& line : outline.unbounded) {
            const QPointF at = map(ctx, line.at), along = map(ctx, line.at + line.direction) - at;
            const double length = std::hypot(along.x(), along.y());
            if (!(length > 0))
                continue;
            // Far enough to leave the view from wherever the point is.
            const QPointF far = at - device.center();
            const double reach = std::hypot(far.x(), far.y()) + std::hypot(device.width(), device.height());
            const QPointF step = along * (reach / length);
            m_p.drawLine(line.bothWays ? at - step : at, at + step);
        }
        for (const auto& t : outline.texts) {
            NcDbMText m;
            m.setContents(t.contents);
            m.setLocation(t.at);
            m.setTextHeight(t.height);
            m.setWidth(t.width);
            m.setRotation(t.rotation);
            m.setAttachment(NcDbMText::AttachmentPoint(t.attachment >= 1 && t.attachment <= 9 ? t.attachment : 1));
            pen(rawColor(t.color, color, layer, ctx));
            mtext(ctx, &m);
        }
        for (const auto& b : outline.blocks) {
            NcDbBlockTableRecord* block = nullptr;
            if (ncdbOpenNcDbObject(block, NcDbObjectId(b.handle), NcDb::kForRead) != Nc::eOk)
                continue;
            block->close();
            NcDbBlockReference ref(b.at, NcDbObjectId(b.handle));
            ref.setScaleFactors(NcGeScale3d(b.scale[0], b.scale[1], b.scale[2]));
            ref.setRotation(b.rotation);
            const QColor blockColor = rawColor(b.color, color, layer, ctx);
            blockReference(ctx, &ref, blockColor, layer);
            pen(blockColor);
            for (const auto& [definition, value] : b.attributes) {
                NcDbAttributeDefinition* def = nullptr;
                if (ncdbOpenNcDbObject(def, NcDbObjectId(definition), NcDb::kForRead) != Nc::eOk)
                    continue;
                NcDbAttribute att;
                att.setAttributeFromBlock(def, ref.blockTransform());
                def->close();
                att.setTextString(value);
                if (!att.isInvisible())
                    textEntity(ctx, &att);
            }
        }
        pen(color);
    }

    // An attribute's text, unless it is hidden.
    void attributeText(const Context& ctx, const NcDbAttribute* att)
    {
        if (att->isInvisible())
            return;
        if (att->isMTextAttribute()) {
            std::unique_ptr<NcDbMText> m(att->getMTextAttribute());
            mtext(ctx, m.get());
        } else {
            textEntity(ctx, att);
        }
    }

    // The block's entities placed by the reference, in its colour and layer where they take them,
    // then the reference's attributes.
    // A dimension's arrowhead inserted as a block the file defines empty (as many do): the standard
    // arrowhead its name gives, at the reference's point, along its x axis, its scale long.
    bool arrowOfEmptyBlock(const Context& ctx, const NcDbBlockReference* ref, const QColor& color, const NamedLayer* layer)
    {
        const NcDbForeignOutline arrow = ncdbArrowOfEmptyBlock(ref);
        if (arrow.empty())
            return false;
        foreignOutlineDrawn(ctx, arrow, color, layer);
        return true;
    }

    void blockReference(const Context& ctx, const NcDbBlockReference* ref, const QColor& color,
                        const NamedLayer* layer)
    {
        if (ctx.depth > kNcDbDeepestNesting)
            return;
        if (ctx.dimensionBlock && arrowOfEmptyBlock(ctx, ref, color, layer))
            return;
        Context inner;
        inner.blockColor = color;
        inner.blockLayer = layer;
        inner.blockPattern = m_dashes;
        inner.depth = ctx.depth + 1;
        inner.highlighted = ctx.highlighted;
        // Each copy of an array of references (one for a plain reference).
        const NcDbArrayOfCopies array = ncdbArrayOf(ref);
        for (long long row = 0; row < array.rows; ++row)
            for (long long column = 0; column < array.columns; ++column) {
                const NcGeMatrix3d placed = NcGeMatrix3d::translation(array.offset(column, row)) * ref->blockTransform();
                inner.xform = ctx.depth == 0 ? placed : ctx.xform * placed;
                // A block of the space smaller than a pixel (a mark of a large position seen whole):
                // a dot where it stands; a small one: its picture. What blocks insert is drawn as it
                // is, up to the bound.
                QRectF screen;
                const bool boxed = ctx.depth == 0 && !ctx.highlighted && screenBox(ref->blockTableRecord(), inner.xform, &screen);
                if (boxed && screen.width() < 1 && screen.height() < 1)
                    m_p.drawPoint(screen.center());
                else if (!boxed || !picture(ref->blockTableRecord(), inner, screen))
                    drawBlock(ref->blockTableRecord(), inner);
            }
        Context attCtx = ctx;   // attributes are already placed in world coordinates
        attCtx.blockColor = color;
        attCtx.blockLayer = layer;
        for (const NcDbObjectId& id : ref->attributeIds()) {
            NcDbAttribute* a = nullptr;
            if (ncdbOpenNcDbObject(a, id, NcDb::kForRead) != Nc::eOk)
                continue;
            drawEntity(a, attCtx);
            a->close();
        }
    }

    // Solid fills of every pattern; loops by the even-odd rule, arcs of bulged segments sampled.
    void hatch(const Context& ctx, const NcDbHatch* h, const QColor& color)
    {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        std::vector<QPolygonF> polygons;
        for (const auto& loop : h->loops()) {
            const std::size_t n = loop.vertices.size();
            QPolygonF poly;
            for (std::size_t i = 0; i < n; ++i) {
                const NcGePoint2d a = loop.vertices[i], b = loop.vertices[(i + 1) % n];
                const double bulge = loop.bulges[i];
                poly << map(ctx, h->toWorld(a));
                if (bulge == 0)
                    continue;
                // Points along the arc from a to b: the bulge is tan(angle / 4).
                const double angle = 4 * std::atan(bulge);
                const double chord = a.distanceTo(b);
                if (chord == 0)
                    continue;
                const double radius = chord / (2 * std::sin(std::fabs(angle) / 2));
                const NcGeVector2d along = (b - a) * (1 / chord);
                const NcGeVector2d left(-along.y, along.x);
                const double sagittaToCentre = radius * std::cos(angle / 2) * (bulge > 0 ? 1 : -1);
                const NcGePoint2d mid(a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2);
                const NcGePoint2d centre = mid + left * sagittaToCentre;
                const double start = std::atan2(a.y - centre.y, a.x - centre.x);
                for (int k = 1; k < 24; ++k) {
                    const double t = start + angle * k / 24;
                    poly << map(ctx, h->toWorld(NcGePoint2d(centre.x + radius * std::cos(t), centre.y + radius * std::sin(t))));
                }
            }
            poly << poly.first();
            polygons.push_back(std::move(poly));
        }
        // The island style: islands in islands hatched again (normal), only the outermost area
        // and its islands (outer), or the outer boundary alone (ignore). A loop's depth is the
        // number of loops about it.
        const int style = h->hatchStyle();
        for (const QPolygonF& poly : polygons) {
            int depth = 0;
            for (const QPolygonF& other : polygons)
                if (style != 0 && &other != &poly && !poly.isEmpty() && other.containsPoint(poly.first(), Qt::OddEvenFill))
                    ++depth;
            if (style == 0 || depth <= (style == 1 ? 1 : 0))
                path.addPolygon(poly);
        }
        // A pattern is drawn as its lines, in the hatch's colour as lines are.
        const std::vector<HatchLineFamily> families = hatchLineFamilies(h);
        if (!families.empty()) {
            const QPointF o = map(ctx, h->toWorld(NcGePoint2d(0, 0)));
            const QPointF x = map(ctx, h->toWorld(NcGePoint2d(1, 0))) - o, y = map(ctx, h->toWorld(NcGePoint2d(0, 1))) - o;
            const QTransform toDevice(x.x(), x.y(), y.x(), y.y(), o.x(), o.y());
            if (toDevice.isInvertible()) {
                drawHatchLines(m_p, families, toDevice, toDevice.inverted().mapRect(path.boundingRect()), path,
                               ctx.highlighted ? color : readable(color));
                pen(color);
                return;
            }
        }
        m_p.setPen(Qt::NoPen);
        m_p.setBrush(color);
        if (!ctx.highlighted)
            gradientOf(ctx, h, path);
        m_p.drawPath(path);
        m_p.setBrush(Qt::NoBrush);
        pen(color);
    }

    // A gradient fill, where the hatch is one, as the brush: laid out in the hatch's plane about
    // the box of its area there.
    void gradientOf(const Context& ctx, const NcDbHatch* h, const QPainterPath& path)
    {
        const NcDbHatchGradient g = ncdbHatchGradient(h);
        if (!g.on)
            return;
        const QPointF o = map(ctx, h->toWorld(NcGePoint2d(0, 0)));
        const QPointF x = map(ctx, h->toWorld(NcGePoint2d(1, 0))) - o, y = map(ctx, h->toWorld(NcGePoint2d(0, 1))) - o;
        const QTransform toDevice(x.x(), x.y(), y.x(), y.y(), o.x(), o.y());
        if (!toDevice.isInvertible())
            return;
        const auto colorOfGradient = [&](const NcDbHatchGradient::Color& c, const QColor& otherwise) {
            if (c.rgb >= 0)
                return QColor(int(c.rgb >> 16 & 0xFF), int(c.rgb >> 8 & 0xFF), int(c.rgb & 0xFF));
            if (c.index < 0)
                return otherwise;
            NcCmColor index;
            index.setColorIndex(c.index);
            return colorOf(index);
        };
        const QColor first = colorOfGradient(g.colors[0], m_p.brush().color());
        const QColor second = g.oneColor ? gradientTint(first, g.tint) : colorOfGradient(g.colors[1], Qt::white);
        QBrush brush = gradientFill(QString::fromStdWString(g.name), g.angle, g.shift, first, second,
                                    toDevice.inverted().map(path).boundingRect());
        brush.setTransform(toDevice);
        m_p.setBrush(brush);
    }

    // Filled cells, the grid of cells (merged ones as one) and their texts.
    void table(const Context& ctx, const NcDbTable* t, const QColor& color)
    {
        const double angle = std::atan2(t->direction().y, t->direction().x);
        for (int r = 0; r < t->numRows(); ++r)
            for (int c = 0; c < t->numColumns(); ++c) {
                int r0 = r, c0 = c;
                if (t->isMergedCell(r, c, &r0, nullptr, &c0, nullptr) && (r0 != r || c0 != c))
                    continue;
                NcGePoint3d k[4];
                t->cellCorners(r, c, k);
                QPolygonF cell;
                for (const auto& p : k)
                    cell << map(ctx, p);
                if (!t->isBackgroundColorNone(r, c)) {
                    const NcCmColor bg = t->backgroundColor(r, c);
                    m_p.setPen(Qt::NoPen);
                    m_p.setBrush(QColor(bg.red(), bg.green(), bg.blue()));
                    m_p.drawPolygon(cell);
                    m_p.setBrush(Qt::NoBrush);
                }
                pen(color);
                m_p.drawPolygon(cell);
                const QString s = QString::fromStdWString(NcDbTable::displayText(t->textString(r, c)));
                if (s.isEmpty())
                    continue;
                const int a = int(t->alignment(r, c));
                const int column = (a - 1) % 3, row = (a - 1) / 3;
                const double margin = t->textHeight(r, c) * 0.3;
                const NcGeVector3d across = (k[1] - k[0]), down = (k[3] - k[0]);
                NcGePoint3d at = k[0] + across * (column * 0.5) + down * (row * 0.5);
                at += t->direction() * (column == 0 ? margin : column == 2 ? -margin : 0.0);
                at += down.normal() * (row == 0 ? margin : row == 2 ? -margin : 0.0);
                const int hmode = column == 0 ? NcDb::kTextLeft : column == 1 ? NcDb::kTextCenter : NcDb::kTextRight;
                const int vmode = row == 0 ? NcDb::kTextTop : row == 1 ? NcDb::kTextVertMid : NcDb::kTextBottom;
                text(ctx, s, at, angle, t->textHeight(r, c), 1.0, hmode, vmode);
            }
    }

    // Model space as the viewport shows it on the sheet (a plan view): the view centre at the
    // frame's centre, turned by the twist, view height across the frame's height.
    static QTransform throughViewport(const NcDbViewport* vp)
    {
        const NcGePoint3d c = vp->centerPoint(), target = vp->viewTarget();
        const NcGePoint2d v = vp->viewCenter();
        const double k = vp->height() / vp->viewHeight();
        QTransform t;
        t.translate(c.x, c.y);
        t.scale(k, k);
        t.translate(-v.x, -v.y);
        t.rotateRadians(vp->twistAngle());
        t.translate(-target.x, -target.y);
        return t;
    }

    // The frame, and on the sheet the model inside it; the current viewport's frame is bold.
    void viewport(const Context& ctx, const NcDbViewport* vp)
    {
        if (ncdbIsSheetsOwnViewport(vp))
            return;
        const NcGePoint3d c = vp->centerPoint();
        const double w = vp->width() / 2, h = vp->height() / 2;
        QPolygonF frame;
        for (auto [dx, dy] : {std::pair{-w, -h}, {w, -h}, {w, h}, {-w, h}})
            frame << map(ctx, NcGePoint3d(c.x + dx, c.y + dy, c.z));
        if (m_sheet && ctx.depth == 0 && vp->height() > 0 && vp->viewHeight() > 0) {
            QPainterPath clip;
            clip.addPolygon(frame);
            clip.closeSubpath();
            m_p.save();
            m_p.setClipPath(clip, Qt::IntersectClip);
            Painter model(m_db, m_p, throughViewport(vp) * m_t, m_fg);
            model.m_bg = m_bg;
            model.freezeLayersOf(vp);
            model.drawBlock(m_db->modelSpaceId(), Context());
            m_p.restore();
        }
        const bool current = m_db->tilemode() == 0 && m_db->cvport() >= 2 && vp->objectId() == m_db->currentViewportId();
        QPen p = m_p.pen();
        p.setWidthF(current ? 3 : 1);
        m_p.setPen(p);
        m_p.drawPolygon(frame);
    }

    // The layers the viewport's own list freezes (its groups 331) are not shown through it.
    void freezeLayersOf(const NcDbViewport* vp)
    {
        for (const NcDbForeignPair& p : ncdbKeptGroups(vp)) {
            if (p.code != 331 || p.kind != NcDbForeignPair::Handle || !p.handle)
                continue;
            NcDbObjectPointer<NcDbLayerTableRecord> layer(NcDbObjectId(p.handle), NcDb::kForRead);
            if (layer)
                m_layers[QString::fromStdWString(layer->getName()).toUpper()].visible = false;
        }
    }

    // At most TextLimit characters of a text are laid out: a text of megabytes would cost
    // seconds and gigabytes at every repaint.
    QString shown(const std::wstring& text)
    {
        if (text.size() <= std::size_t(DrawingRenderer::TextLimit))
            return QString::fromStdWString(text);
        m_textCut = true;
        return QString::fromWCharArray(text.data(), DrawingRenderer::TextLimit);
    }

    void textEntity(const Context& ctx, const NcDbText* t)
    {
        // A text too small to read (the labels of a large position seen whole) is passed over
        // before its characters are laid out.
        if (t->height() > 0 && tooSmallToRead(ctx, t->rotation(), t->height())) {
            m_textCut = m_textCut || t->textString().size() > std::size_t(DrawingRenderer::TextLimit);
            return;
        }
        // What it keeps as read (rare: looked up only for a text that keeps groups): its mirror
        // flags, an attribute's embedded text.
        const std::vector<NcDbForeignPair> kept = ncdbKeptGroups(t);
        // An attribute of several lines, as read: the text it embeds.
        if (!kept.empty() && NcDbAttribute::cast(t))
            if (const std::unique_ptr<NcDbMText> embedded = ncdbEmbeddedMText(t, kept)) {
                mtext(ctx, embedded.get());
                return;
            }
        const int mirror = ncdbTextMirror(kept);
        // An aligned or fitted text spans from its position to its alignment point.
        const int h = t->horizontalMode();
        if ((h == NcDb::kTextAlign || h == NcDb::kTextFit) && !t->isDefaultAlignment()) {
            const NcGePoint3d from = t->position(), to = t->alignmentPoint();
            const double length = std::hypot(to.x - from.x, to.y - from.y);
            if (length > 0) {
                text(ctx, textWithSpecials(shown(t->textString())), from, std::atan2(to.y - from.y, to.x - from.x), t->height(),
                     t->widthFactor(), NcDb::kTextLeft, NcDb::kTextBase, false, 1.5, &styleFont(t->textStyleName()), 0, length,
                     h == NcDb::kTextAlign, mirror);
                return;
            }
        }
        text(ctx, textWithSpecials(shown(t->textString())), t->anchorPoint(), t->rotation(), t->height(),
             t->widthFactor(), t->horizontalMode(), t->verticalMode(), false, 1.5, &styleFont(t->textStyleName()), 0, 0,
             false, mirror);
    }

    // The font of the text style named (see drawingTextFont), looked up once a rendering.
    const QFont& styleFont(const std::wstring& style)
    {
        auto it = m_styleFonts.find(style);
        if (it == m_styleFonts.end())
            it = m_styleFonts.emplace(style, drawingTextFont(ncdbTextStyleFont(m_db, style))).first;
        return it->second;
    }

    // The lines of a multi-line text, its runs each in their format: bold and italic, colour,
    // height, width factor, stacked, underlined, overlined or struck through.
    void mtext(const Context& ctx, const NcDbMText* m)
    {
        const double h = m->textHeight();
        const QFont regular = styleFont(m->textStyleName());
        const double capHeight = QFontMetricsF(drawingTextFont()).capHeight();
        if (!(h > 0) || !(capHeight > 0))
            return;
        const auto fontOf = [&](const MTextRun& run) {
            QFont font = regular;
            font.setBold(run.bold);
            font.setItalic(run.italic);
            if (run.tracking != 1)
                font.setLetterSpacing(QFont::PercentageSpacing, run.tracking * 100);
            return font;
        };
        const auto widthOf = [&](const MTextRun& run) {
            const QFontMetricsF fm(fontOf(run));
            const double k = run.height / capHeight * run.widthFactor;
            if (run.stacked)
                return std::max(fm.horizontalAdvance(run.text), fm.horizontalAdvance(run.below)) * k * kStackedShare;
            return fm.horizontalAdvance(run.text) * k;
        };
        // Each line's baseline 1.667 of its height (times the text's spacing) below the one
        // before, the first its height below the top; a text of columns flows into the next
        // column where one is full or at a column break.
        MTextFlow flow = mtextFlowOf(m);
        const std::vector<MTextLine> lines = mtextLayout(mtextParagraphs(shown(m->contents()), h, &flow.columnStarts),
                                                         flow.width, h, widthOf);
        const std::vector<MTextPlace> places = mtextPlaces(lines, flow);
        const int a = m->attachment();
        // Horizontal: left, centre, right by column; vertical: top, middle, bottom by row.
        const int column = a <= 9 ? (a - 1) % 3 : 0;
        const int row = a <= 9 ? (a - 1) / 3 : (a == 16 || a == 20 || a == 24 ? 0 : a == 15 || a == 19 || a == 23 ? 1 : 2);
        double total = 0;
        for (const MTextPlace& place : places)
            total = std::max(total, place.depth);
        // A text attached at its bottom stands on its last line's descenders.
        const double top = row == 0 ? 0 : row == 1 ? total / 2 : mtextBottom(lines, places, drawingTextDescender());
        const double r = m->rotation();
        const NcGeVector3d across(std::cos(r), std::sin(r), 0), up(-std::sin(r), std::cos(r), 0);
        const QColor base = m_pen.color();
        double box = flow.width > 0 ? flow.width : 0;
        if (!(box > 0))
            for (const MTextLine& line : lines)
                box = std::max(box, line.indent + line.width);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const MTextLine& line = lines[i];
            const double baseline = top - places[i].depth;
            // A paragraph aligned of its own ("\pqc;") places its lines in the text's box (its
            // width, or its widest line's), the box where the attachment puts it.
            double x = line.indent + (column == 0 ? 0 : column == 1 ? -line.width / 2 : -line.width);
            if (line.align >= 0) {
                const double boxLeft = column == 0 ? 0 : column == 1 ? -box / 2 : -box;
                x = boxLeft + (line.align == 0 ? line.indent : line.align == 1 ? (box - line.width) / 2 : box - line.width);
            }
            x += places[i].column * flow.columnStep;
            for (const MTextPiece& piece : line.pieces) {
                const MTextRun& run = piece.run;
                pen(runColor(run, base));
                const QFont font = fontOf(run);
                // A run lower than its line on the line's baseline, at its middle or at its top.
                const double raised = run.align == 0 ? 0 : (line.height - run.height) * (run.align == 1 ? 0.5 : 1.0);
                const NcGePoint3d at = m->location() + across * x + up * (baseline + raised);
                if (run.stacked) {
                    const double small = run.height * kStackedShare;
                    text(ctx, run.text, at + up * (run.height * 0.45), r, small, run.widthFactor, NcDb::kTextLeft,
                         NcDb::kTextBase, false, 1.5, &font);
                    text(ctx, run.below, at - up * (run.height * 0.35), r, small, run.widthFactor, NcDb::kTextLeft,
                         NcDb::kTextBase, false, 1.5, &font);
                    if (run.fraction)
                        m_p.drawLine(map(ctx, at + up * (run.height * 0.4)), map(ctx, at + up * (run.height * 0.4) + across * piece.width));
                } else {
                    text(ctx, run.text, at, r, run.height, run.widthFactor, NcDb::kTextLeft, NcDb::kTextBase,
                         m->backgroundFillOn(), m->backgroundScaleFactor(), &font, run.oblique);
                }
                for (const auto& [on, height] : {std::pair{run.underline, -0.2}, {run.overline, 1.2}, {run.strike, 0.5}})
                    if (on)
                        m_p.drawLine(map(ctx, at + up * (run.height * height)),
                                     map(ctx, at + up * (run.height * height) + across * piece.width));
                x += piece.width;
            }
        }
        pen(base);
    }

    // A run's colour: its own index or true colour, else the text's.
    QColor runColor(const MTextRun& run, const QColor& base)
    {
        if (run.color.isValid())
            return readable(run.color);
        if (run.colorIndex <= 0 || run.colorIndex >= 256)
            return base;
        NcCmColor c;
        c.setColorIndex(run.colorIndex);
        return readable(colorOf(c));
    }

    static constexpr double kStackedShare = 0.7;   // the height of a stacked part, of its run's

public:
    QColor m_bg;
    const std::vector<NcDbObjectId>* m_highlighted = nullptr;
    // The block of the space whose expansion met the bound first; empty when everything was drawn.
    QString m_cutBlock;
    // Whether a text longer than the bound was drawn in part.
    bool m_textCut = false;

private:
    NcDbDatabase* m_db;
    QPainter& m_p;
    QTransform m_t;
    QColor m_fg;
    bool m_sheet = false;
    int m_pointMode = 0;       // $PDMODE
    double m_pointSize = 0;    // $PDSIZE
    double m_scale = 1;
    std::unordered_map<QString, LayerLook> m_layers;
    std::map<std::wstring, QFont> m_styleFonts;   // see styleFont()
    std::shared_ptr<const std::unordered_map<QString, LinetypePattern>> m_patterns;
    double m_linetypeScale = 1;               // $LTSCALE
    const LinetypePattern* m_dashes = nullptr;   // the entity's being drawn, null: continuous
    double m_dashScale = 1;                   // its pixels for a unit of its pattern
    // A line type as entities name it, looked up once a rendering.
    struct NamedPattern {
        bool byLayer = false, byBlock = false;
        const LinetypePattern* pattern = nullptr;
    };
    std::unordered_map<std::wstring, NamedPattern> m_namedPatterns;
    std::unordered_map<std::wstring, NamedLayer> m_named;
    std::map<NcDbObjectId, std::vector<NcDbObjectId>> m_orders;
    QPen m_pen{Qt::NoPen};
    std::vector<std::pair<QColor, QColor>> m_readable;
    std::map<NcDbObjectId, BlockShape> m_shapes;
    std::vector<NcDbObjectId> m_drawing;   // the blocks being drawn, outermost first
    const DrawnSpace* m_drawn = nullptr;   // the space drawn, where it is the current one
    NcDbObjectId m_topBlock;               // the block of the space's reference being drawn
    qint64 m_expanded = 0;                 // entities drawn inside blocks so far
    BlockPictures m_pictures;
    qint64 m_picturePixels = 0;
};

// Says what was drawn in part once per drawing, not at every repaint.
void reportCut(const NcDbDatabase* db, const QString& block)
{
    static NcDbPerDrawing<std::set<QString>> reported;
    if (!reported[db].insert(block).second)
        return;
    if (block.isEmpty()) {
        ncutPrintf(L"\nТекст длиннее %d символов показан не полностью: только его первые %d символов.\n",
                   DrawingRenderer::TextLimit, DrawingRenderer::TextLimit);
        return;
    }
    ncutPrintf(L"\nБлок «%ls» раскрывается более чем в %lld объектов: он и то, что рисуется после него, "
               L"показаны не полностью.\n",
               block.toStdWString().c_str(), static_cast<long long>(DrawingRenderer::ExpandLimit));
}

} // namespace

NcDbExtents DrawingRenderer::extents() const
{
    NcDbExtents all;
    if (!m_db)
        return all;
    NcDbBlockTableRecord* ms = nullptr;
    if (ncdbOpenNcDbObject(ms, m_db->currentSpaceId(), NcDb::kForRead) != Nc::eOk)
        return all;
    const NcDbBlockExtentsPass pass;
    // A text's extents only estimate its letters: it is held whole where the view draws it.
    DrawnBoxes texts;
    for (const NcDbObjectId& id : ms->entityIds()) {
        NcDbEntity* e = nullptr;
        if (ncdbOpenNcDbObject(e, id, NcDb::kForRead) != Nc::eOk)
            continue;
        NcDbExtents part;
        if (e->visibility() && e->getGeomExtents(part) == Nc::eOk)
            all.addExt(part);
        if (e->visibility())
            if (const NcDbExtents drawn = texts.textBox(e); drawn.isValid())
                all.addExt(drawn);
        e->close();
    }
    ms->close();
    return all;
}

QTransform DrawingRenderer::fitTransform(const NcDbExtents& extents, QSize size, double margin)
{
    NcGePoint3d lo(0, 0, 0), hi(100, 100, 0);
    if (extents.isValid()) {
        lo = extents.minPoint();
        hi = extents.maxPoint();
    }
    double w = hi.x - lo.x, h = hi.y - lo.y;
    if (w <= 0 && h <= 0)
        w = h = 10;   // a single point: some room around it
    const double usableW = size.width() * (1 - 2 * margin), usableH = size.height() * (1 - 2 * margin);
    const double scale = std::min(w > 0 ? usableW / w : 1e300, h > 0 ? usableH / h : 1e300);
    const double cx = (lo.x + hi.x) / 2, cy = (lo.y + hi.y) / 2;
    QTransform t;
    t.translate(size.width() / 2.0, size.height() / 2.0);
    t.scale(scale, -scale);
    t.translate(-cx, -cy);
    return t;
}

namespace {

double luminance(const QColor& c)
{
    return (0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF());
}

} // namespace

QColor DrawingRenderer::readableOn(const QColor& background, const QColor& color)
{
    if (!background.isValid() || !color.isValid())
        return color;
    const double bg = luminance(background);
    if (std::fabs(luminance(color) - bg) >= 0.2)
        return color;
    // Halfway to white on a dark view, to black on a light one: the hue stays.
    const double target = bg < 0.5 ? 1.0 : 0.0;
    auto mix = [target](double v) { return int(std::lround((v + (target - v) * 0.55) * 255)); };
    return QColor(mix(color.redF()), mix(color.greenF()), mix(color.blueF()), color.alpha());
}

void DrawingRenderer::setBackground(const QColor& background)
{
    m_background = background;
    m_foreground = background.lightness() > 128 ? Qt::black : Qt::white;
}

void DrawingRenderer::render(QPainter& painter, const QTransform& worldToScreen) const
{
    if (!m_db)
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const bool sheet = m_db->tilemode() == 0;
    Painter p(m_db, painter, worldToScreen, m_foreground, sheet);
    p.m_bg = m_background;
    p.m_highlighted = &m_highlighted;
    // Where the space's entities draw is found again after an edit, not at every paint.
    if (!m_drawn || m_drawn->edits != m_db->editCount() || m_drawn->space != m_db->currentSpaceId())
        m_drawn = drawnSpace(m_db);
    p.drawSpace(*m_drawn);
    if (!p.m_cutBlock.isEmpty())
        reportCut(m_db, p.m_cutBlock);
    if (p.m_textCut)
        reportCut(m_db, QString());
}

bool renderDrawingToPng(NcDbDatabase* db, const QString& path, QSize size, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!db)
        return fail(QStringLiteral("нет открытого чертежа"));
    if (size.isEmpty())
        return fail(QStringLiteral("пустой размер рисунка"));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    DrawingRenderer renderer(db);
    renderer.setBackground(Qt::white);
    image.fill(renderer.background());
    {
        QPainter painter(&image);
        renderer.render(painter, DrawingRenderer::fitTransform(renderer.extents(), size));
    }
    // Whole or not at all: a picture that cannot be completed leaves the file
    // that was there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (!image.save(&file, "PNG") || !file.flush())
        return fail(file.errorString().isEmpty() ? QStringLiteral("рисунок не записан") : file.errorString());
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
