#include "NcDbBlockReference.h"
#include "NcDbBlockNesting.h"
#include "NcDbDatabase.h"
#include "NcDbForeign.h"
#include "NcDbHeldApart.h"
#include "NcDbSymbolTable.h"
#include "NcDbTexts.h"
#include "MatrixMoves.h"
#include "ObjectRegistry.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

NCRX_DEFINE_MEMBERS(NcDbBlockReference, NcDbEntity)

// A drawing of a million marks holds a reference and two attributes at each (see NcDbTexts.h).
static_assert(sizeof(void*) != 8 || sizeof(NcDbObjectIdList) == 16, "two ids in place, or a block's address and its count");
static_assert(sizeof(void*) != 8 || sizeof(NcDbBlockReference) == 112, "a block reference's layout grew");
NCRX_DEFINE_MEMBERS(NcDbViewport, NcDbEntity)

namespace {

double normalizedAngle(double a)
{
    a = std::fmod(a, 2 * M_PI);
    if (a < 0)
        a += 2 * M_PI;
    if (a < 1e-12 || 2 * M_PI - a < 1e-12)
        a = 0;
    return a;
}

} // namespace

NcDbBlockReference::NcDbBlockReference(const NcGePoint3d& position, NcDbObjectId blockTableRecord)
    : m_block(blockTableRecord.handle()), m_position(position)
{
}

NcDbBlockReference::NcDbBlockReference(const NcDbBlockReference& other)
    : NcDbEntity(other), m_block(other.m_block), m_position(other.m_position),
      m_turned(other.m_turned ? std::make_unique<Turned>(*other.m_turned) : nullptr), m_dynValues(other.m_dynValues)
{
    // Attributes are separate objects: cloning copies them explicitly.
}

struct alignas(NcDbBlockReference::DynValue) NcDbBlockReference::DynValues::Block {
    std::atomic<std::uint32_t> holders{1};
    std::uint32_t count = 0, room = 0;
    DynValue* values() { return reinterpret_cast<DynValue*>(this + 1); }
};

NcDbBlockReference::DynValues::DynValues(const DynValue* first, std::size_t count, std::size_t room)
{
    static_assert(sizeof(Block) % alignof(DynValue) == 0, "the values follow the block's head");
    room = std::max(room, count);
    if (room == 0)
        return;
    m_block = new (::operator new(sizeof(Block) + room * sizeof(DynValue))) Block;
    m_block->room = std::uint32_t(room);
    for (std::size_t k = 0; k < count; ++k, ++m_block->count)
        new (m_block->values() + k) DynValue(first[k]);
}

NcDbBlockReference::DynValues::DynValues(const DynValues& other) noexcept : m_block(other.m_block)
{
    if (m_block)
        m_block->holders.fetch_add(1, std::memory_order_relaxed);
}

NcDbBlockReference::DynValues& NcDbBlockReference::DynValues::operator=(const DynValues& other) noexcept
{
    if (other.m_block)
        other.m_block->holders.fetch_add(1, std::memory_order_relaxed);
    release();
    m_block = other.m_block;
    return *this;
}

void NcDbBlockReference::DynValues::release()
{
    if (m_block && m_block->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        for (std::uint32_t k = 0; k < m_block->count; ++k)
            m_block->values()[k].~DynValue();
        m_block->~Block();
        ::operator delete(m_block);
    }
    m_block = nullptr;
}

const NcDbBlockReference::DynValue* NcDbBlockReference::DynValues::data() const
{
    return m_block ? m_block->values() : nullptr;
}

std::size_t NcDbBlockReference::DynValues::size() const { return m_block ? m_block->count : 0; }

bool NcDbBlockReference::DynValues::set(const NcDbSharedName& name, const NcDbCompactVariant& value)
{
    if (!m_block || m_block->holders.load(std::memory_order_acquire) != 1)
        return false;
    DynValue* values = m_block->values();
    for (std::uint32_t k = 0; k < m_block->count; ++k)
        if (values[k].name == name) {
            values[k].value = value;
            return true;
        }
    if (m_block->count == m_block->room)
        return false;
    new (values + m_block->count) DynValue{name, value};
    ++m_block->count;
    return true;
}

void NcDbBlockReference::setDynamicValue(const NcDbSharedName& name, const NcDbCompactVariant& value, std::size_t room)
{
    if (m_dynValues.set(name, value))
        return;
    DynValues own(m_dynValues.data(), m_dynValues.size(), std::max(room, m_dynValues.size() + 1));
    own.set(name, value);
    m_dynValues = own;
}

void NcDbBlockReference::shareDynamicValues(const std::vector<DynValue>& values, DynValues& last)
{
    const auto same = [](const DynValues& a, const std::vector<DynValue>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const DynValue& x, const DynValue& y) {
                   return x.name == y.name && x.value.sameAs(y.value);
               });
    };
    if (!last.empty() && same(last, values)) {
        m_dynValues = last;
        return;
    }
    m_dynValues = DynValues(values.data(), values.size());
    last = m_dynValues;
}

Nc::ErrorStatus NcDbBlockReference::setBlockTableRecord(NcDbObjectId id)
{
    if (!NcDbBlockTableRecord::cast(ncdbregistry::find(id.handle())))
        return Nc::eInvalidInput;
    m_block = id.handle();
    return Nc::eOk;
}

Nc::ErrorStatus NcDbBlockReference::setPosition(const NcGePoint3d& p)
{
    m_position = p;
    return Nc::eOk;
}

// A reference read or made with the defaults (no turn, scale 1, the plane of the drawing), as most
// are, holds none apart: told at once, before the value is put in its normal form.

Nc::ErrorStatus NcDbBlockReference::setRotation(double angle)
{
    if (!m_turned && angle == 0)
        return Nc::eOk;
    setHeldApart(m_turned, &Turned::rotation, normalizedAngle(angle));
    return Nc::eOk;
}

Nc::ErrorStatus NcDbBlockReference::setScaleFactors(const NcGeScale3d& scale)
{
    if (scale.sx == 0 || scale.sy == 0 || scale.sz == 0)
        return Nc::eInvalidInput;
    if (!m_turned && scale.sx == 1 && scale.sy == 1 && scale.sz == 1)
        return Nc::eOk;
    setHeldApart(m_turned, &Turned::scale, scale);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbBlockReference::setNormal(const NcGeVector3d& n)
{
    if (!m_turned && n.x == 0 && n.y == 0 && n.z == 1 && !std::signbit(n.x) && !std::signbit(n.y))
        return Nc::eOk;
    if (n.isZeroLength())
        return Nc::eInvalidInput;
    setHeldApart(m_turned, &Turned::normal, n.normal());
    return Nc::eOk;
}

NcGeMatrix3d NcDbBlockReference::blockTransform() const
{
    NcGePoint3d base;
    if (auto* btr = NcDbBlockTableRecord::cast(ncdbregistry::find(m_block)))
        base = btr->origin();
    // A factor that moves nothing (the plane of the drawing, no turn, scale 1, the origin as base
    // point, as most references have) is left out of the product: multiplying by it changes no entry.
    NcGeMatrix3d m = NcGeMatrix3d::translation(m_position.asVector());
    const NcGeVector3d n = normal();
    if (n.x != 0 || n.y != 0 || n.z != 1)
        m = m * NcGeMatrix3d::planeToWorld(n);
    if (rotation() != 0)
        m = m * NcGeMatrix3d::rotation(rotation(), NcGeVector3d::kZAxis);
    const NcGeScale3d s = scaleFactors();
    if (s.sx != 1 || s.sy != 1 || s.sz != 1) {
        NcGeMatrix3d scale;
        scale.entry[0][0] = s.sx;
        scale.entry[1][1] = s.sy;
        scale.entry[2][2] = s.sz;
        m = m * scale;
    }
    if (base.x != 0 || base.y != 0 || base.z != 0)
        m = m * NcGeMatrix3d::translation(-base.asVector());
    return m;
}

Nc::ErrorStatus NcDbBlockReference::appendAttribute(NcDbAttribute* attribute)
{
    NcDbObjectId id;
    return appendAttribute(id, attribute);
}

Nc::ErrorStatus NcDbBlockReference::appendAttribute(NcDbObjectId& id, NcDbAttribute* attribute)
{
    if (!attribute)
        return Nc::eNullObjectPointer;
    if (!database())
        return Nc::eNoDatabase;
    if (!isWriteEnabled())
        return Nc::eNotOpenForWrite;
    if (attribute->database())
        return Nc::eAlreadyInDb;
    if (!attribute->hasLayer())
        attribute->setDatabaseDefaults(database());
    id = database()->addObject(attribute, objectId());
    m_attributes.push_back(id);
    NcDbObject::Internal::setWriteOpen(attribute, true);
    return Nc::eOk;
}

NcDbObjectIterator* NcDbBlockReference::attributeIterator() const
{
    auto* it = new NcDbObjectIterator(m_attributes.toVector());
    it->start();
    return it;
}

Nc::ErrorStatus NcDbBlockReference::transformBy(const NcGeMatrix3d& m)
{
    const NcGeMatrix3d n = m * blockTransform();
    NcGeVector3d x = n * NcGeVector3d::kXAxis, y = n * NcGeVector3d::kYAxis, z = n * NcGeVector3d::kZAxis;
    const double sx = x.length(), sy = y.length(), sz = z.length();
    if (sx == 0 || sy == 0 || sz == 0)
        return Nc::eInvalidInput;
    const bool mirrored = n.det() < 0;
    const NcGeVector3d turnedNormal = (m * normal()).normal();
    setHeldApart(m_turned, &Turned::normal, turnedNormal);
    // Which scale factors carry the signs is the record's own form: a reference mirrored in y (or
    // with x and y negative) stays so, not turned into the same placement mirrored in x (or turned
    // half a turn).
    const NcGeScale3d was = scaleFactors();
    const bool flipX = mirrored ? !(was.sx > 0 && was.sy < 0) : was.sx < 0 && was.sy < 0;
    const bool flipY = mirrored ? !flipX : flipX;
    const NcGeVector3d unitX = x * ((flipX ? -1.0 : 1.0) / sx);
    const NcGeVector3d local = NcGeMatrix3d::worldToPlane(turnedNormal) * unitX;
    setHeldApart(m_turned, &Turned::rotation, normalizedAngle(std::atan2(local.y, local.x)));
    setHeldApart(m_turned, &Turned::scale, NcGeScale3d(flipX ? -sx : sx, flipY ? -sy : sy, sz));
    m_position.transformBy(m);
    for (const NcDbObjectId& id : m_attributes)
        if (auto* att = NcDbAttribute::cast(ncdbregistry::find(id.handle())))
            att->transformBy(m);
    return Nc::eOk;
}

namespace {

// The box of each entity of a block that has one, in the block's own coordinates and the block's
// order (attribute definitions left out), and their union.
struct BlockParts {
    std::vector<NcDbExtents> boxes;
    NcDbExtents all;
};

// One measurement of a reference's extents: the blocks being measured, outermost first,
// and the extents of each block met inside it, in the block's own coordinates.
struct Measurement {
    std::vector<const NcDbBlockTableRecord*> blocks;
    std::unordered_map<const NcDbBlockTableRecord*, NcDbExtents> definitions;
    // Within an extents pass: the parts of a block as a reference of it met first measured them.
    int passes = 0;
    std::unordered_map<const NcDbBlockTableRecord*, BlockParts> parts;
};
thread_local Measurement g_measurement;

BlockParts entityParts(const NcDbBlockTableRecord* btr)
{
    BlockParts parts;
    for (const NcDbObjectId& id : btr->entityIds()) {
        auto* entity = NcDbEntity::cast(ncdbregistry::find(id.handle()));
        if (!entity || entity->isErased() || NcDbAttributeDefinition::cast(entity))
            continue;
        NcDbExtents part;
        if (entity->getGeomExtents(part) == Nc::eOk) {
            parts.boxes.push_back(part);
            parts.all.addExt(part);
        }
    }
    return parts;
}

// The extents of the block's entities, each placed by xform when one is given. A block that
// (through others) references itself would recurse without end: a block already being measured
// further up is not entered again.
NcDbExtents entityExtents(const NcDbBlockTableRecord* btr, const NcGeMatrix3d* xform)
{
    NcDbExtents e;
    if (std::find(g_measurement.blocks.begin(), g_measurement.blocks.end(), btr) != g_measurement.blocks.end())
        return e;
    g_measurement.blocks.push_back(btr);
    BlockParts measured;
    const BlockParts* parts = &measured;
    // Only an outermost block is kept: a block further in is measured with others above it.
    if (g_measurement.passes > 0 && g_measurement.blocks.size() == 1) {
        auto found = g_measurement.parts.find(btr);
        if (found == g_measurement.parts.end())
            found = g_measurement.parts.emplace(btr, entityParts(btr)).first;
        parts = &found->second;
    } else {
        measured = entityParts(btr);
    }
    if (!xform) {
        e = parts->all;
    } else if (onlyMoves(*xform)) {
        // Moved boxes have for union the union moved, to the last bit: rounding keeps the order.
        e = parts->all;
        e.transformBy(*xform);
    } else {
        for (NcDbExtents part : parts->boxes) {
            part.transformBy(*xform);
            e.addExt(part);
        }
    }
    g_measurement.blocks.pop_back();
    return e;
}

} // namespace

NcDbBlockExtentsPass::NcDbBlockExtentsPass() { ++g_measurement.passes; }

NcDbBlockExtentsPass::~NcDbBlockExtentsPass()
{
    if (--g_measurement.passes == 0)
        g_measurement.parts.clear();
}

Nc::ErrorStatus NcDbBlockReference::getGeomExtents(NcDbExtents& e) const
{
    e = NcDbExtents();
    auto* btr = NcDbBlockTableRecord::cast(ncdbregistry::find(m_block));
    // Past the bound a reference is measured by its insertion point, as it is drawn.
    if (btr && g_measurement.blocks.size() <= std::size_t(kNcDbDeepestNesting)) {
        const NcGeMatrix3d xform = blockTransform();
        if (g_measurement.blocks.empty()) {
            // The reference itself: each entity placed on its own, the tightest box.
            e = entityExtents(btr, &xform);
            g_measurement.definitions.clear();
        } else {
            // A reference inside a block: its block is measured once however often it is
            // inserted, so blocks inserting blocks many times over (ten levels of ten cost
            // 10^10 visits) cost what their definitions hold.
            auto found = g_measurement.definitions.find(btr);
            if (found == g_measurement.definitions.end())
                found = g_measurement.definitions.emplace(btr, entityExtents(btr, nullptr)).first;
            NcDbExtents placed = found->second;
            placed.transformBy(xform);
            e.addExt(placed);
        }
    }
    for (const NcDbObjectId& id : m_attributes) {
        auto* att = NcDbAttribute::cast(ncdbregistry::find(id.handle()));
        NcDbExtents part;
        if (att && !att->isErased() && !att->isInvisible() && att->getGeomExtents(part) == Nc::eOk)
            e.addExt(part);
    }
    if (!e.isValid())
        e.addPoint(m_position);
    // An array's copies: its box moved to the corner copies holds them all.
    const NcDbArrayOfCopies array = ncdbArrayOf(this);
    if (array.columns * array.rows > 1) {
        const NcDbExtents one = e;
        for (const NcGeVector3d& corner : array.corners()) {
            NcDbExtents moved = one;
            moved.transformBy(NcGeMatrix3d::translation(corner));
            e.addExt(moved);
        }
    }
    return Nc::eOk;
}

NcDbArrayOfCopies ncdbArrayOf(const NcDbBlockReference* ref)
{
    NcDbArrayOfCopies array;
    const NcDbDatabase* db = ref ? ref->database() : nullptr;
    if (!db)
        return array;
    const auto& kept = db->foreignData().otherPairs;
    const auto found = kept.find(ref->objectId().handle());
    if (found == kept.end())
        return array;
    // The first of each: columns (70), rows (71), column and row spacing (44, 45).
    double values[4] = {1, 1, 0, 0};
    bool seen[4] = {false, false, false, false};
    const int codes[4] = {70, 71, 44, 45};
    for (const NcDbForeignPair& p : found->second.pairs())
        for (int k = 0; k < 4; ++k)
            if (p.code == codes[k] && p.kind == NcDbForeignPair::Value && !seen[k]) {
                values[k] = QByteArray::fromStdString(p.value).trimmed().toDouble();
                seen[k] = true;
            }
    const long long columns = std::max(1LL, (long long)values[0]), rows = std::max(1LL, (long long)values[1]);
    if (columns * rows <= 1 || columns * rows > kNcDbMostArrayCopies)
        return array;
    const NcGeMatrix3d toWorld = NcGeMatrix3d::planeToWorld(ref->normal());
    const double c = std::cos(ref->rotation()), s = std::sin(ref->rotation());
    array.columns = columns;
    array.rows = rows;
    array.columnStep = toWorld * NcGeVector3d(values[2] * c, values[2] * s, 0);
    array.rowStep = toWorld * NcGeVector3d(-values[3] * s, values[3] * c, 0);
    return array;
}

namespace {

const NcDbBlockTableRecord* insertedBlock(const NcDbObjectId& id)
{
    auto* ref = NcDbBlockReference::cast(ncdbregistry::find(id.handle()));
    if (!ref || ref->isErased())
        return nullptr;
    return NcDbBlockTableRecord::cast(ncdbregistry::find(ref->blockTableRecord().handle()));
}

} // namespace

std::wstring ncdbTooDeeplyNestedBlock(const NcDbDatabase* db)
{
    // How many levels of references each block holds (none: 0), counted up to one past the bound;
    // -1 while the block is being walked, so that a block inserting itself through others adds
    // nothing when it is met again.
    constexpr int kTooDeep = kNcDbDeepestNesting + 1;
    std::unordered_map<const NcDbBlockTableRecord*, int> levels;
    struct Step {
        const NcDbBlockTableRecord* block;
        std::size_t next;
        int levels;
    };
    std::vector<Step> stack;
    const auto levelsOf = [&](const NcDbBlockTableRecord* root) {
        const auto known = levels.emplace(root, -1);
        if (!known.second)
            return known.first->second;
        stack.push_back({root, 0, 0});
        while (!stack.empty()) {
            Step& step = stack.back();
            const std::vector<NcDbObjectId>& ids = step.block->entityIds();
            if (step.next < ids.size()) {
                const NcDbBlockTableRecord* inner = insertedBlock(ids[step.next++]);
                if (!inner)
                    continue;
                const auto met = levels.emplace(inner, -1);
                if (met.second)
                    stack.push_back({inner, 0, 0});   // `step` is not used again
                else if (met.first->second >= 0)
                    step.levels = std::max(step.levels, std::min(kTooDeep, met.first->second + 1));
                continue;
            }
            const Step done = step;
            stack.pop_back();
            levels[done.block] = done.levels;
            if (!stack.empty())
                stack.back().levels = std::max(stack.back().levels, std::min(kTooDeep, done.levels + 1));
        }
        return levels[root];
    };
    if (!db)
        return std::wstring();
    for (const NcDbObjectId& spaceId : {db->modelSpaceId(), db->paperSpaceId()}) {
        auto* space = NcDbBlockTableRecord::cast(ncdbregistry::find(spaceId.handle()));
        if (!space)
            continue;
        for (const NcDbObjectId& id : space->entityIds()) {
            const NcDbBlockTableRecord* block = insertedBlock(id);
            if (block && block != space && levelsOf(block) >= kTooDeep)
                return block->getName();
        }
    }
    return std::wstring();
}

void NcDbBlockReference::applyToSubents(int properties)
{
    for (const NcDbObjectId& id : m_attributes) {
        auto* att = NcDbAttribute::cast(ncdbregistry::find(id.handle()));
        if (!att)
            continue;
        if (properties & kSubentLayer)
            att->setLayer(layer().c_str(), false, true);
        if (properties & kSubentColor)
            att->setColor(color(), false);
        if (properties & kSubentLinetype)
            att->setLinetype(linetype().c_str(), false);
    }
}

void NcDbBlockReference::onErase(bool erasing)
{
    for (const NcDbObjectId& id : m_attributes)
        if (NcDbObject* att = ncdbregistry::find(id.handle()))
            NcDbObject::Internal::setErased(att, erasing);
}

// ---------------------------------------------------------------- viewport

double NcDbViewport::customScale() const { return m_viewHeight > 0 ? m_height / m_viewHeight : 1.0; }

Nc::ErrorStatus NcDbViewport::setCustomScale(double scale)
{
    if (!(scale > 0))
        return Nc::eInvalidInput;
    m_viewHeight = m_height / scale;
    return Nc::eOk;
}

void NcDbViewport::getUcs(NcGePoint3d& origin, NcGeVector3d& xAxis, NcGeVector3d& yAxis) const
{
    origin = m_ucsOrigin;
    xAxis = m_ucsX;
    yAxis = m_ucsY;
}

Nc::ErrorStatus NcDbViewport::setUcs(const NcGePoint3d& origin, const NcGeVector3d& xAxis, const NcGeVector3d& yAxis)
{
    if (xAxis.isZeroLength() || yAxis.isZeroLength())
        return Nc::eInvalidInput;
    m_ucsOrigin = origin;
    m_ucsX = xAxis.normal();
    m_ucsY = yAxis.normal();
    return Nc::eOk;
}

Nc::ErrorStatus NcDbViewport::transformBy(const NcGeMatrix3d& m)
{
    const double s = (m * NcGeVector3d::kXAxis).length();
    m_center.transformBy(m);
    m_width *= s;
    m_height *= s;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbViewport::getGeomExtents(NcDbExtents& e) const
{
    e = NcDbExtents();
    e.addPoint(m_center - NcGeVector3d(m_width / 2, m_height / 2, 0));
    e.addPoint(m_center + NcGeVector3d(m_width / 2, m_height / 2, 0));
    return Nc::eOk;
}
