// The ENTITIES section and the entities of blocks: lines, curves, polylines, block references, viewports.

#include "DxfReading.h"

#include <optional>

namespace dxfread {

void Reader::entities()
{
    Record r;
    readRecord(r);
    NcDbBlockTableRecord* model = blockNamed(NCDB_MODEL_SPACE);
    NcDbBlockTableRecord* paper = blockNamed(NCDB_PAPER_SPACE);
    if (!model)
        model = ensureBlock(NCDB_MODEL_SPACE);
    if (!paper)
        paper = ensureBlock(NCDB_PAPER_SPACE);
    // Most of a file's objects are the model space's entities.
    model->mutableEntityIds().reserve(model->entityIds().size() + objectsExpected());
    while (r.type != "ENDSEC")
        entity(r, integer(r, 67) == 1 ? paper : model);
}

namespace {

// The entity types the host interprets.
enum class EntityType { Line, Circle, Arc, Point, LwPolyline, Text, MText, AttributeDefinition, Insert, Polyline, Viewport,
                        Hatch, Table, Other };

// By name.
constexpr std::pair<std::string_view, EntityType> kEntityTypes[] = {
    {"INSERT", EntityType::Insert},   {"LINE", EntityType::Line},         {"LWPOLYLINE", EntityType::LwPolyline},
    {"TEXT", EntityType::Text},       {"MTEXT", EntityType::MText},       {"CIRCLE", EntityType::Circle},
    {"ARC", EntityType::Arc},         {"POINT", EntityType::Point},       {"POLYLINE", EntityType::Polyline},
    {"HATCH", EntityType::Hatch},     {"ATTDEF", EntityType::AttributeDefinition},
    {"VIEWPORT", EntityType::Viewport}, {"ACAD_TABLE", EntityType::Table}};

// The name of the size the caller told, compared as bytes of a constant count (inlined, where a
// comparison of two views was a call a record).
template <std::size_t N>
[[gnu::always_inline]] constexpr EntityType named(std::string_view t, const char (&name)[N], EntityType kind)
{
    return std::char_traits<char>::compare(t.data(), name, N - 1) == 0 ? kind : EntityType::Other;
}

// Every record asks: told by the name's length and first letter, then compared once (half the
// time of looking through the names in turn, a third of a hash table's).
constexpr EntityType entityType(std::string_view t)
{
    using E = EntityType;
    switch (t.size()) {
    case 3: return named(t, "ARC", E::Arc);
    case 4: return t[0] == 'L' ? named(t, "LINE", E::Line) : named(t, "TEXT", E::Text);
    case 5: return t[0] == 'P' ? named(t, "POINT", E::Point) : t[0] == 'M' ? named(t, "MTEXT", E::MText) : named(t, "HATCH", E::Hatch);
    case 6:
        return t[0] == 'I' ? named(t, "INSERT", E::Insert)
             : t[0] == 'C' ? named(t, "CIRCLE", E::Circle)
                           : named(t, "ATTDEF", E::AttributeDefinition);
    case 8: return t[0] == 'P' ? named(t, "POLYLINE", E::Polyline) : named(t, "VIEWPORT", E::Viewport);
    case 10: return t[0] == 'L' ? named(t, "LWPOLYLINE", E::LwPolyline) : named(t, "ACAD_TABLE", E::Table);
    default: return E::Other;
    }
}

// Every name of the table is told as the table gives it.
constexpr bool everyEntityTypeTold()
{
    for (const auto& [name, kind] : kEntityTypes)
        if (entityType(name) != kind)
            return false;
    return true;
}
static_assert(everyEntityTypeTold(), "entityType() must tell every name of kEntityTypes");

// Whether the writer gives a text or an attribute definition back as read: it writes its own
// subclass markers and each group it reads once, so one of a marker it does not write (damaged
// text under group 100) or of a group it reads given twice is kept whole as read instead.
bool textGivenBack(const Record& r, EntityType type)
{
    const dxfgroups::Roles& roles = type == EntityType::Text ? dxfgroups::text() : dxfgroups::attributeDefinition();
    const std::string_view own = type == EntityType::Text ? "AcDbText" : "AcDbAttributeDefinition";
    bool inGroup = false;
    for (std::size_t i = 0; i < r.xdataStart && r.pairs[i].code != 101; ++i) {
        const Pair& p = r.pairs[i];
        if (inGroup) {
            inGroup = p.code != 102;
            continue;
        }
        if (p.code == 102) {
            inGroup = true;
            continue;
        }
        if (p.code == 100) {
            const std::string_view marker = trimmed(p.value);
            if (marker != "AcDbEntity" && marker != "AcDbText" && marker != own)
                return false;
            continue;
        }
        const dxfgroups::Role role = roles.of(p.code);
        if ((role == dxfgroups::Interpreted || role == dxfgroups::Fixed) && r.find(p.code) != &p)
            return false;
    }
    return true;
}

} // namespace

void Reader::entity(Record& r, NcDbBlockTableRecord* owner)
{
    keepOwnerLeftOut(r);
    NcDbEntity* ent = nullptr;
    const dxfgroups::Roles* roles = nullptr;
    EntityType type = entityType(r.type);
    if ((type == EntityType::Text || type == EntityType::AttributeDefinition) && !textGivenBack(r, type))
        type = EntityType::Other;
    switch (type) {
    case EntityType::Line: {
        auto* line = make<NcDbLine>(point(r, 10), point(r, 11));
        line->setThickness(real(r, 39));
        line->setNormal(vector(r, 210, NcGeVector3d::kZAxis));
        ent = line;
        roles = &dxfgroups::line();
        break;
    }
    case EntityType::Circle:
    case EntityType::Arc: {
        const NcGeVector3d n = vector(r, 210, NcGeVector3d::kZAxis);
        const NcGePoint3d c = ocsToWorld(n, point(r, 10));
        const double radius = real(r, 40);
        // One of no radius (other programs write them) is kept as read.
        if (radius > 0 && type == EntityType::Circle) {
            ent = make<NcDbCircle>(c, n, radius);
            roles = &dxfgroups::circle();
        } else if (radius > 0) {
            auto* arc = make<NcDbArc>(c, radius, real(r, 50) * kDegToRad, real(r, 51) * kDegToRad);
            arc->setNormal(n);
            ent = arc;
            roles = &dxfgroups::arc();
        }
        break;
    }
    case EntityType::Point:
        ent = make<NcDbPoint>(point(r, 10));
        roles = &dxfgroups::point();
        break;
    case EntityType::LwPolyline:
        ent = polyline(r);
        roles = &dxfgroups::lwPolyline();
        break;
    case EntityType::Text: {
        auto* t = make<NcDbText>();
        textBody(r, t);
        t->setVerticalMode(NcDb::TextVertMode(std::clamp<long long>(integer(r, 73), 0, 3)));
        ent = t;
        roles = &dxfgroups::text();
        break;
    }
    case EntityType::MText: {
        auto* m = make<NcDbMText>();
        mtextBody(r, m);
        mtextExtras(takeOwnXData(r, m), m, nullptr, r.line);
        ent = m;
        roles = r.find(50) && mtextTurnedByDirection(r, m->normal()) ? &dxfgroups::mtextTurnedByDirection() : &dxfgroups::mtext();
        break;
    }
    case EntityType::AttributeDefinition: {
        // The tag as it was saved: the constructor takes tags that setTag would refuse.
        auto* d = make<NcDbAttributeDefinition>(NcGePoint3d::kOrigin, L"", str(r, 2).c_str(), L"");
        d->setPrompt(std::wstring_view(str(r, 3)));
        textBody(r, d);
        d->setVerticalMode(NcDb::TextVertMode(std::clamp<long long>(integer(r, 74), 0, 3)));
        const long long flags = integer(r, 70);
        d->setInvisible(flags & 1);
        d->setConstant(flags & 2);
        d->setVerifiable(flags & 4);
        d->setPreset(flags & 8);
        d->setFieldLength(int(integer(r, 73)));
        ent = d;
        roles = &dxfgroups::attributeDefinition();
        break;
    }
    case EntityType::Insert:
        insert(r, owner);
        return;
    case EntityType::Polyline:
        polyline2d(r, owner);
        return;
    case EntityType::Viewport:
        ent = viewport(r);
        roles = &dxfgroups::viewport();
        break;
    case EntityType::Hatch:
        ent = hatch(r);
        break;
    case EntityType::Table:
        ent = table(r);
        break;
    case EntityType::Other:
        break;
    }
    if (!ent) {
        // In a space's block (whose entities are the ENTITIES section's) one stays there as read.
        if (!isStructural(r.type) && owner == m_spaceDefined)
            m_db.foreignData().spaceBlockRecords[owner->objectId().handle()].push_back(foreignRecord(r));
        else if (!isStructural(r.type))
            foreignEntity(r, owner);   // kept as read
    } else {
        append(r, ent, owner, type == EntityType::MText ? Appended::OwnXDataTaken : Appended::Interpreted);
        keepLayerGivenAgain(r, ent);
        if (type == EntityType::AttributeDefinition)
            alignedAway(r, 74) ? keepLeftOut(r, ent, {7, 11, 73, 280}, roles) : keepLeftOut(r, ent, {7, 73, 280}, roles);
        else if (type == EntityType::Text)
            alignedAway(r, 73) ? keepLeftOut(r, ent, {7, 11}, roles) : keepLeftOut(r, ent, {7}, roles);
        else if (type == EntityType::MText)
            keepLeftOut(r, ent, {7, 41, 72, 50, 45, 441}, roles);
        else if (type == EntityType::LwPolyline) {
            keepLeftOut(r, ent, {43}, roles);
            if (!m_vertexWidths.empty())
                m_db.foreignData().vertexWidthsRead[ent->objectId().handle()] = m_vertexWidths;
        }
        else
            keepLeftOut(r, ent, {}, roles);
        if (type == EntityType::Text || type == EntityType::AttributeDefinition) {
            keepTextAsWritten(r, ent, L"AcDbText");
            keepLeftAlignment(r, ent);
            // Its vertical alignment "base line" written out (73 0), as some libraries write it.
            if (const Pair* base = r.find(73); base && type == EntityType::Text && toInt(*base) == 0)
                keepAside(ent, L"AcDbText", {base});
            if (type == EntityType::AttributeDefinition) {   // its prompt, its tag
                keepTextAsWritten(r, ent, L"AcDbAttributeDefinition", false, 3);
                if (const Pair* tag = r.find(2); tag && escaped(*tag))
                    keepNameAsWritten(ent, L"AcDbAttributeDefinition", *tag);
            }
        } else if (type == EntityType::MText) {
            keepTextAsWritten(r, ent, L"AcDbMText", true);
        }
        keepGroupOrder(r, ent, roles, type == EntityType::MText);
        if (roles)
            keepOthers(r, ent, *roles);
        else if (type == EntityType::Hatch) {
            keepOthers(r, ent, dxfgroups::hatch(), m_hatchPaths.first, m_hatchPaths.second, &dxfgroups::hatchTail());
            keepHatchPaths(r, ent);
        } else if (type == EntityType::Table) {
            keepOthers(r, ent, dxfgroups::tableEntity(), tableBodyStart(r), r.xdataStart);
            keepTableBody(r, static_cast<NcDbTable*>(ent));
        }
    }
    readRecord(r);
}

void Reader::commonProperties(const Record& r, NcDbEntity* ent, bool foreign)
{
    // A drawing's entities use a few layers (a block on its own, its attributes on "0"): each
    // name, as written, is decoded and looked up once.
    const Pair* layerPair = r.find(8);
    const std::string_view layerBytes = layerPair ? layerPair->value : std::string_view("0");
    // Told apart by their length and their first and last bytes before all of them.
    const LayerRead* known = nullptr;
    const std::size_t size = layerBytes.size();
    for (const LayerLast& last : m_layersLast.held)
        if (last.read && last.bytes.size() == size && size > 0 && last.bytes[0] == layerBytes[0]
            && last.bytes[size - 1] == layerBytes[size - 1] && dxfnumbers::sameBytes(last.bytes, layerBytes)) {
            known = last.read;
            break;
        }
    if (!known) {
        auto found = m_layerIds.find(layerBytes);
        if (__builtin_expect(found == m_layerIds.end(), 0)) {
            noteLayerRead(layerPair, layerBytes, r.line);
            found = m_layerIds.find(layerBytes);
        }
        known = &found->second;
        LayerLast& last = m_layersLast.held[m_layersLast.next];
        last.bytes.assign(layerBytes.data(), layerBytes.size());
        last.read = known;
        m_layersLast.next = (m_layersLast.next + 1) % std::size(m_layersLast.held);
    }
    ent->setLayer(known->id, false, true);
    // A layer named in another case than its record, or with escapes, is kept as named.
    if (known->asWritten && !foreign)   // kept with its record
        keepNameAsWritten(ent, L"AcDbEntity", *layerPair);
    if (const Pair* c = r.find(62)) {
        const long long index = toInt(*c);
        if (index >= 0 && index <= 256)
            ent->setColorIndex(int(index), false);
        if (index == 256 && !r.find(420))   // "by layer" written out
            keepAside(ent, L"AcDbEntity", {c});
    }
    if (const Pair* tc = r.find(420))
        trueColor(r, ent, *tc);
    if (const Pair* lt = r.find(6))
        linetypeRead(ent, *lt);
    if (integer(r, 60) == 1)
        ent->setVisibility(false);
    if (!ent->hasColor())
        ent->setColorIndex(256, false);
}

void Reader::noteLayerRead(const Pair* layerPair, std::string_view layerBytes, int line)
{
    std::wstring layer = layerPair ? text(*layerPair) : std::wstring(L"0");
    if (layer.empty())
        layer = L"0";
    ensureLayer(layer, line);
    NcDbObjectId id;
    table<NcDbLayerTable>(m_db.layerTableId())->getAt(layer.c_str(), id);
    const auto* record = NcDbLayerTableRecord::cast(ncdbregistry::find(id.handle()));
    const bool asWritten = layerPair && record && (record->getName() != layer || escaped(*layerPair));
    m_layerIds.emplace(std::string(layerBytes), LayerRead{id, asWritten});
}

void Reader::trueColor(const Record& r, NcDbEntity* ent, const Pair& rgb)
{
    const long long value = toInt(rgb);
    NcCmColor c;
    c.setRGB(std::uint8_t((value >> 16) & 0xFF), std::uint8_t((value >> 8) & 0xFF), std::uint8_t(value & 0xFF));
    ent->setColor(c, false);
    keepColorIndex(r, ent, L"AcDbEntity");
}

// A name the tables lack, one written in another case or an explicit "BYLAYER" is kept as written.
void Reader::linetypeRead(NcDbEntity* ent, const Pair& name)
{
    const std::wstring read = text(name);
    if (ent->setLinetype(read.c_str(), false) != Nc::eOk || ent->linetype() != read || ent->linetype() == L"ByLayer")
        keepAside(ent, L"AcDbEntity", {&name});
}

void Reader::append(const Record& r, NcDbEntity* ent, NcDbBlockTableRecord* owner, Appended how)
{
    const NcDbObjectId id = m_db.addObject(ent, owner->objectId());
    adopted(ent);
    owner->mutableEntityIds().push_back(id);
    rememberHandle(r, ent);
    const bool foreign = how == Appended::AsRead;
    commonProperties(r, ent, foreign);
    if (foreign)
        return;
    if (m_version.empty())
        if (const Pair* owner = ownerPair(r))
            keepAside(ent, dxfkeys::kOwnerWithoutVersion, {owner});
    keepSpaceFlag(r, ent, owner);
    if (how != Appended::OwnXDataTaken)
        takeOwnXData(r, ent);
    keepGroups(r, id);
}

NcDbPolyline* Reader::polyline(const Record& r)
{
    auto* pl = make<NcDbPolyline>();
    pl->setClosed(integer(r, 70) & 1);
    pl->setElevation(real(r, 38));
    pl->setThickness(real(r, 39));
    pl->setNormal(vector(r, 210, NcGeVector3d::kZAxis));
    const double constantWidth = real(r, 43);
    if (constantWidth > 0)
        pl->setConstantWidth(constantWidth);
    int index = -1;
    double x = 0;
    bool haveX = false;
    m_vertexWidths.clear();
    for (std::size_t i = 0; i < r.xdataStart; ++i) {
        const Pair& p = r.pairs[i];
        if (p.code == 10) {
            x = toReal(p);
            haveX = true;
        } else if (p.code == 20 && haveX) {
            pl->addVertexAt(pl->numVerts(), NcGePoint2d(x, toReal(p)));
            index = int(pl->numVerts()) - 1;
            haveX = false;
            if (r.find(40) || r.find(41))
                m_vertexWidths.push_back(0);
        } else if (index >= 0 && (p.code == 40 || p.code == 41)) {
            double s = 0, e = 0;
            pl->getWidthsAt(unsigned(index), s, e);
            const double w = std::fabs(toReal(p));
            pl->setWidthsAt(unsigned(index), p.code == 40 ? w : s, p.code == 41 ? w : e);
            m_vertexWidths.back() |= p.code == 40 ? 1 : 2;
        } else if (index >= 0 && p.code == 42) {
            pl->setBulgeAt(unsigned(index), toReal(p));
        }
    }
    // Widths at every vertex, or at none, are what the writer writes anyway.
    if (std::all_of(m_vertexWidths.begin(), m_vertexWidths.end(), [](std::uint8_t w) { return w == 3; }))
        m_vertexWidths.clear();
    return pl;
}

void Reader::VertexCommon::take(const Record& r, const Reader& reader)
{
    auto same = [&](const Pair* p, std::optional<NcDbForeignPair>& kept, std::string& written) {
        if (first) {
            if (p) {
                kept = reader.keptPair(*p);
                written = std::string(p->value);
            }
            return true;
        }
        return (p != nullptr) == kept.has_value() && (!p || p->value == written);
    };
    if (uniform)
        uniform = same(r.find(6), linetype, linetypeWritten) && same(r.find(62), colour, colourWritten);
    first = false;
}

void Reader::VertexCommon::keep(const NcDbEntity* pl, Reader& reader) const
{
    // Vertices without either of a polyline by layer are what the writer writes anyway.
    const bool asWritten = !linetype && !colour && pl->linetype() == L"ByLayer" && !pl->color().isByColor()
                        && pl->colorIndex() == 256;
    if (first || !uniform || asWritten)
        return;
    reader.keepAside(pl, L"AcDbVertex", {});
    auto& kept = reader.m_db.foreignData().otherPairs[pl->objectId().handle()];
    for (const auto* p : {&linetype, &colour})
        if (p->has_value())
            kept.push_back(**p);
}

void Reader::polyline2d(Record& r, NcDbBlockTableRecord* owner)
{
    // Curve- and spline-fit polylines (their frame and fit vertices), 3D polylines and meshes
    // are kept as read.
    const long long flags = integer(r, 70);
    const bool kept = (flags & (2 | 4 | 8 | 16 | 64)) == 0;
    NcDb2dPolyline* pl = nullptr;
    NcDbForeignEntity* foreign = nullptr;
    if (kept) {
        pl = make<NcDb2dPolyline>();
        pl->setNormal(vector(r, 210, NcGeVector3d::kZAxis));
        pl->setElevation(real(r, 30));
        if (flags & 1)
            pl->makeClosed();
        append(r, pl, owner);
        keepLeftOut(r, pl, {66, 70}, &dxfgroups::polyline());
        keepOthers(r, pl, dxfgroups::polyline());
        keepGroupOrder(r, pl, &dxfgroups::polyline(), false);
    } else {
        foreignEntity(r, owner);
        foreign = static_cast<NcDbForeignEntity*>(m_foreign.back());
    }
    readRecord(r);
    std::vector<std::int64_t> handles;
    using Kept = NcDbForeignDrawingData::KeptVertices;
    Kept readVertices;
    bool anyWidth = false;
    // The vertices' owner, kept when they all name the same.
    std::optional<Pair> vertexOwner;
    std::string vertexOwnerText;   // its text, held here: the text read is gone some records later
    bool oneOwner = true;
    VertexCommon common;
    while (r.type == "VERTEX") {
        if (pl)
            common.take(r, *this);
        if (pl && (integer(r, 70) & 16) == 0) {
            const Pair* owner = ownerPair(r);
            if (handles.empty()) {
                vertexOwner = owner ? std::optional<Pair>(*owner) : std::nullopt;
                if (owner)
                    vertexOwner->value = vertexOwnerText.assign(owner->value.data(), owner->value.size());
            } else if (owner ? !vertexOwner || toHandle(*owner) != toHandle(*vertexOwner) : bool(vertexOwner))
                oneOwner = false;
            keepOwnerLeftOut(r);
            // In the polyline's plane, as read: through the world its last digits would change.
            pl->appendPlaneVertex(NcGePoint2d(real(r, 10), real(r, 20)), real(r, 42));
            handles.push_back(ownHandle(r));
            // A vertex read without its z (it lies at the polyline's elevation) or its flags is
            // written without them.
            const std::uint8_t without = (r.find(30) ? 0 : Kept::kWithoutZ) | (r.find(70) ? 0 : Kept::kWithoutFlags);
            if (without || !readVertices.without.empty()) {
                readVertices.without.resize(handles.size() - 1);   // those before had both
                readVertices.without.push_back(without);
            }
            auto& vertex = readVertices.vertices.emplace_back();
            const Pair* z = r.find(30);
            if (z)
                vertex.z = keptPair(*z);
            readVertices.heights = readVertices.heights || (z ? toReal(*z) : 0.0) != pl->elevation();
            for (const Pair& p : r.pairs)
                if (p.code == 40 || p.code == 41)
                    vertex.widths.push_back(keptPair(p));
            anyWidth = anyWidth || !vertex.widths.empty();
        }
        if (foreign)
            foreign->mutableRecords().push_back(foreignRecord(r));
        readRecord(r);
    }
    if (r.type != "SEQEND")
        fail(r.line, QStringLiteral("после вершин ожидалось «0 SEQEND»"));
    if (foreign)
        foreign->mutableRecords().push_back(foreignRecord(r));
    if (pl) {
        keepSequenceHandles(pl, handles, r);
        if (oneOwner && vertexOwner)
            keepSequenceOwner(pl, L"VERTEX", &*vertexOwner, pl);
        keepOwnerLeftOut(r);
        keepSequenceOwner(pl, L"SEQEND", ownerPair(r), pl);
        keepSequenceEndLook(r, pl);
        common.keep(pl, *this);
    }
    if (readVertices.heights || anyWidth || !readVertices.without.empty()) {
        if (!readVertices.heights && !anyWidth)
            readVertices.vertices = {};
        readVertices.elevation = pl->elevation();
        m_db.foreignData().keptVertices[pl->objectId().handle()] = std::move(readVertices);
    }
    readRecord(r);
}

NcDbViewport* Reader::viewport(const Record& r)
{
    auto* vp = make<NcDbViewport>();
    vp->setCenterPoint(point(r, 10));
    vp->setWidth(real(r, 40));
    vp->setHeight(real(r, 41));
    vp->setViewCenter(NcGePoint2d(real(r, 12), real(r, 22)));
    vp->setViewDirection(vector(r, 16, NcGeVector3d::kZAxis));
    vp->setViewTarget(point(r, 17));
    vp->setViewHeight(real(r, 45));
    vp->setTwistAngle(real(r, 51) * kDegToRad);
    if (integer(r, 90) & 0x10000)
        vp->setNonRectClipOn();
    if (const Pair* clip = r.find(340))
        m_viewportClips.emplace_back(vp, toHandle(*clip));
    vp->setUcs(point(r, 110), vector(r, 111, NcGeVector3d::kXAxis), vector(r, 112, NcGeVector3d::kYAxis));
    return vp;
}

void Reader::noteInsertedBlock(const Record& r, const Pair* namePair)
{
    const std::wstring name = namePair ? text(*namePair) : std::wstring();
    m_lastInserted = blockNamed(name);
    if (!m_lastInserted) {
        // The format sets no order of definition: a block may insert one defined after it.
        // The drawing's end finds whether it came.
        if (name.empty())
            fail(r.line, QStringLiteral("вставка отсутствующего блока «»"));
        m_lastInserted = make<NcDbBlockTableRecord>();
        addRecord(m_db.blockTableId(), m_lastInserted, name, r.line);
        m_awaitedBlocks.emplace_back(m_lastInserted, r.line);
    }
    if (namePair)
        m_lastInsertedBytes.assign(namePair->value.data(), namePair->value.size());
    else
        m_lastInsertedBytes.clear();
}

void Reader::insert(Record& r, NcDbBlockTableRecord* owner)
{
    // Inserts come in runs of one block: its name is decoded and looked up once a run.
    const Pair* namePair = r.find(2);
    const std::string_view nameBytes = namePair ? namePair->value : std::string_view();
    if (__builtin_expect(!m_lastInserted || nameBytes != m_lastInsertedBytes, 0))
        noteInsertedBlock(r, namePair);
    NcDbBlockTableRecord* btr = m_lastInserted;
    const NcGeVector3d n = vector(r, 210, NcGeVector3d::kZAxis);
    auto* ref = make<NcDbBlockReference>(ocsToWorld(n, point(r, 10)), btr->objectId());
    ref->setNormal(n);
    const double sx = real(r, 41, 1), sy = real(r, 42, 1), sz = real(r, 43, 1);
    ref->setScaleFactors(NcGeScale3d(sx != 0 ? sx : 1, sy != 0 ? sy : 1, sz != 0 ? sz : 1));
    ref->setRotation(real(r, 50) * kDegToRad);
    const bool hasAttributes = integer(r, 66) == 1;
    const XItems own = takeOwnXData(r, ref);
    // Values of dynamic properties, gathered in a list of the reader's that the reference copies
    // only where it differs from the last one's.
    std::size_t i = 0;
    m_dynValues.clear();
    while (i < own.size()) {
        if (item(own, i, 1000, r.line).text != L"VALUES")
            fail(r.line, QStringLiteral("неверные значения свойств динамического блока"));
        for (std::size_t k = 0; i < own.size(); ++k) {
            const NcDbSharedName& prop = propertyName(k, item(own, i, 1000, r.line).text);
            // References of one block mostly hold the same texts: one copy for all of them, taken
            // as it is where the text is the last reference's.
            if (k >= m_lastDynValues.size())
                m_lastDynValues.resize(k + 1);
            NcDbCompactVariant& last = m_lastDynValues[k];
            const std::wstring* lastText = last.textHeld();
            if (i < own.size() && own[i].code == 1000 && lastText && *lastText == own[i].text) {
                ++i;
                m_dynValues.push_back({prop, last});
                continue;
            }
            m_dynValues.push_back({prop, dynValue(own, i, r.line)});
            NcDbCompactVariant& value = m_dynValues.back().value;
            value.shareTextWith(last);
            // Only a text is looked at again: a number after a number need not be kept.
            if (value.textHeld() || last.textHeld())
                last = value;
        }
    }
    ref->shareDynamicValues(m_dynValues, m_sharedDynValues);
    const NcDbObjectId refId = m_db.addObject(ref, owner->objectId());
    adopted(ref);
    owner->mutableEntityIds().push_back(refId);
    rememberHandle(r, ref);
    commonProperties(r, ref);
    keepSpaceFlag(r, ref, owner);
    keepGroups(r, refId);
    keepOthers(r, ref, dxfgroups::insert());
    if (const Pair* block = r.find(2); block && escaped(*block))
        keepNameAsWritten(ref, L"AcDbBlockReference", *block);
    keepLeftOut(r, ref, {}, &dxfgroups::insert());
    keepGroupOrder(r, ref, &dxfgroups::insert(), false);
    readRecord(r);
    if (!hasAttributes)
        return;
    // Room for as many attributes as the reference before had, at once rather than grown.
    ref->reserveAttributes(m_lastAttributeCount);
    while (r.type == "ATTRIB") {
        auto* att = make<NcDbAttribute>(NcGePoint3d::kOrigin, L"", scratch(r, 2));
        textBody(r, att);
        att->setVerticalMode(NcDb::TextVertMode(std::clamp<long long>(integer(r, 74), 0, 3)));
        att->setInvisible(integer(r, 70) & 1);
        att->setFieldLength(int(integer(r, 73)));
        NcDbObject::Internal::setWriteOpen(ref, true);
        NcDbObjectId attId;
        ref->appendAttribute(attId, att);
        adopted(att);
        NcDbObject::Internal::resetOpens(att);
        NcDbObject::Internal::resetOpens(ref);
        commonProperties(r, att);
        keepSpaceFlag(r, att, owner);
        keepOwnerLeftOut(r);
        keepSequenceOwner(att, L"ATTRIB", ownerPair(r), ref);
        mtextExtras(takeOwnXData(r, att), nullptr, att, r.line);
        rememberHandle(r, att);
        keepGroups(r, attId);
        keepTextAsWritten(r, att, L"AcDbText");
        keepLeftAlignment(r, att);
        keepOthers(r, att, dxfgroups::attribute());
        if (const Pair* tag = r.find(2); tag && escaped(*tag))
            keepNameAsWritten(att, L"AcDbAttribute", *tag);
        if (alignedAway(r, 74))
            keepLeftOut(r, att, {7, 11, 73, 280}, &dxfgroups::attribute());
        else
            keepLeftOut(r, att, {7, 73, 280}, &dxfgroups::attribute());
        keepGroupOrder(r, att, &dxfgroups::attribute(), false);
        readRecord(r);
    }
    if (r.type != "SEQEND")
        fail(r.line, QStringLiteral("после атрибутов ожидалось «0 SEQEND»"));
    m_lastAttributeCount = ref->attributeIds().size();
    keepSequenceHandles(ref, {}, r);
    keepOwnerLeftOut(r);
    keepSequenceOwner(ref, L"SEQEND", ownerPair(r), ref);
    keepSequenceEndLook(r, ref);
    readRecord(r);
}

} // namespace dxfread

std::vector<std::string> ncdbDxfEntityTypesRead()
{
    std::vector<std::string> names;
    for (const auto& entry : dxfread::kEntityTypes)
        names.emplace_back(entry.first);
    return names;
}
