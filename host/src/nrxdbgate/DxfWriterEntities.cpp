// The ENTITIES section and the entities of blocks: their common groups, lines, curves, polylines, block references, viewports.

#include "DxfWriting.h"

namespace dxfwrite {

// Goes through model space first and then paper space, in the order of each block's entity ids.
// The group names and the END of the section are written even where a space has no block record.
// The flag given to entity() is true for paper space alone and ends up as group 67.
void Writer::entities()
{
    sectionStart("ENTITIES");
    // The spaces looked up once: each look-up searches the block table by name.
    const NcDbObjectId paperId = m_db.paperSpaceId();
    for (NcDbObjectId spaceId : {m_db.modelSpaceId(), paperId})
        if (auto* space = object<NcDbBlockTableRecord>(spaceId))
            for (const NcDbObjectId& id : space->entityIds())
                entity(object<NcDbEntity>(id), spaceId, spaceId == paperId);
    sectionEnd("ENTITIES");
}

// Writes back an entity held as a list of records. Record 0 is the entity itself, with its own
// handle and the given owner; each later one gets a handle made from the entity's handle and its
// index, and the entity as its owner. An empty layer name falls back to "0", and the one layer is
// handed to all the records.
void Writer::foreignEntity(const NcDbForeignEntity* f, NcDbObjectId owner, bool paper)
{
    const std::wstring layer = f->layer().empty() ? std::wstring(L"0") : f->layer();
    const auto& records = f->records();
    // In a block other than the spaces', the space flag as read: only the ENTITIES section's is read.
    const int space = paper ? 1 : owner == m_db.modelSpaceId() ? 0 : -1;
    // Nothing points at an entity of an R12 file: one read without a handle is written without (its
    // style kept by its id).
    const auto readWithout = [](const NcDbForeignRecord& record) {
        // Looks for a pair that is both a handle and of code 5; a 5 of another kind does not count
        // as the record's handle.
        return std::none_of(record.pairs.begin(), record.pairs.end(),
                            [](const NcDbForeignPair& p) { return p.kind == NcDbForeignPair::Handle && p.code == 5; });
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::int64_t own =
            i == 0 ? f->objectId().handle() : ownAsRead(records[i], dxfkeys::vertex(f->objectId().handle(), i));
        // Handle 0 stands for writing the record without one, while the real key still goes in as
        // the last argument. The space value goes with record 0 alone, the later ones getting -1.
        foreignRecord(records[i], m_r12 && readWithout(records[i]) ? 0 : own, i == 0 ? owner.handle() : f->objectId().handle(),
                      &layer, i == 0 ? space : -1, 5, own);
    }
}

// Tells by class and erasure whether an entity is one that gets written. The list answers to the
// branches of entity(), so a class added there belongs here as well. Attributes and their
// definitions pass through the cast to text, though attributes are written by insert() and not by
// entity().
bool Writer::written(NcDbObjectId id) const
{
    auto* ent = object<NcDbEntity>(id);
    return ent && !ent->isErased() && (NcDbHatch::cast(ent) || NcDbForeignEntity::cast(ent) || NcDbTable::cast(ent) || NcDbLine::cast(ent) || NcDbCircle::cast(ent)
                                       || NcDbArc::cast(ent) || NcDbPoint::cast(ent) || NcDbPolyline::cast(ent)
                                       || NcDb2dPolyline::cast(ent) || NcDbText::cast(ent) || NcDbMText::cast(ent)
                                       || NcDbBlockReference::cast(ent) || NcDbViewport::cast(ent));
}

// Writes the groups shared by entities, up to the subclass marker of the caller. A handle of 0
// means that ent itself is written, with the groups kept from reading. Another value means a
// record that borrows the looks of ent, such as a VERTEX of polyline2d(): it takes that handle,
// and its line type and colour as read come from m_vertexCommon.
void Writer::common(const NcDbEntity* ent, const char* type, NcDbObjectId owner, bool paper, std::int64_t handle)
{
    e.str(0, type);
    if (!handle)
        styleOfRecord(ent->objectId().handle());
    holdInOrderRead(handle ? 0 : ent->objectId().handle());
    if (handle)
        e.handle(5, handle);
    else
        e.fileHandle(5, m_files.ofObject(ent));
    leftOutOf(handle ? NcDbObjectId() : ent->objectId());
    if (!handle)
        keptGroups(ent->objectId());
    // Starts the kept groups that the takeOther() calls draw on. A borrowed record ends them
    // instead, so a caller must claim what it still needs of the entity's kept groups before its
    // first vertex, as polyline2d() does.
    if (!handle)
        startOthers(ent->objectId());
    else
        endOthers();
    // An attribute's owner as read; a vertex's or an end's is given.
    ownerUnlessLeftOut(handle ? handle : ent->objectId().handle(), handle ? owner.handle() : sequenceOwner(L"ATTRIB", owner.handle()));
    e.str(100, "AcDbEntity");
    // The space flag of an entity of a block as read (see keepSpaceFlag).
    const NcDbForeignPair* space = handle ? nullptr : takeOther(67, {L"AcDbEntity"});
    if (paper)
        e.integer(67, 1);
    else if (space)
        keptPair(*space);
    // The layer as named while the record's name is the same but for case (or its escapes).
    const std::wstring& layer = ent->layerHeld().empty() ? names().layerZero : ent->layerHeld();
    if (const NcDbForeignPair* named = handle ? nullptr : takeOther(8, {L"AcDbEntity"}); named && sameName(nameRead(*named), layer))
        keptPair(*named);
    else
        e.str(8, layer, NcDbAttribute::cast(ent) ? m_repeated.attributeLayer : m_repeated.referenceLayer);
    // The layer given again as read, while the entity keeps the one read (a reader taking the last
    // would find another).
    if (!handle)
        if (const auto again = takeOthers(8, {dxfkeys::kLayerGivenAgain}); again.size() > 1 && sameName(nameRead(*again.front()), layer))
            for (std::size_t k = 1; k < again.size(); ++k)
                keptPair(*again[k]);
    // The line type as written while it names the one the entity has (or one the tables lack). A
    // vertex read without one stays without.
    const bool vertexAsRead = handle && m_vertexCommon.asRead;
    const NcDbForeignPair* linetype = handle ? m_vertexCommon.linetype : takeOther(6, {L"AcDbEntity"});
    const std::wstring& own = ent->linetypeHeld().empty() ? names().byLayer : ent->linetypeHeld();
    if (linetype && (sameName(linetype->text, own) || own == L"ByLayer"))
        keptPair(*linetype);
    else if (own != L"ByLayer" && !(vertexAsRead && !linetype))
        e.str(6, own);
    const NcCmColor c = ent->color();
    bool noIndexRead = false;
    // Comes before the 62 is asked for below: where a 420 was read, trueColorIndex() claims the 62
    // beside it, and what remains for byLayer is a 62 that stood alone.
    const int trueIndex = trueColorIndex(c, L"AcDbEntity", &noIndexRead);
    const NcDbForeignPair* byLayer = handle ? nullptr : takeOther(62, {L"AcDbEntity"});
    // A vertex's colour as read while it is the polyline's, none while it was read without.
    const NcDbForeignPair* vertexColour = handle ? m_vertexCommon.colour : nullptr;
    // A vertex read with colour 1 keeps its text while the polyline's index is 1. Once the
    // polyline is 3, the test fails and the branches below write 3. A vertex read without a colour
    // stays without, whatever the polyline's is.
    if (vertexAsRead && (!vertexColour || (!c.isByColor() && QByteArray::fromStdString(vertexColour->value).trimmed().toInt() == c.colorIndex()))) {
        if (vertexColour)
            keptPair(*vertexColour);
    } else if (c.isByColor()) {
        if (!noIndexRead)
            e.integer(62, trueIndex);
        // The exact colour follows the index, so a reader that knows indices alone still finds a
        // near one. A colour read as 420 without a 62 gets no index added while it is unchanged.
        e.integer(420, c.rgb());
    } else if (c.colorIndex() != 256) {
        // 256 is the index of "by layer", which is what a reader assumes when the group is absent;
        // it is therefore written only where it was read.
        e.integer(62, c.colorIndex());
    } else if (byLayer) {   // written out as read
        keptPair(*byLayer);
    }
    if (!ent->visibility())
        e.integer(60, 1);
    // The remaining kept groups of this subclass have to go out here, before the caller writes its
    // own marker, or they would be read as belonging to that one.
    if (!handle)
        others({L"AcDbEntity"});
}

// Finds the index to write beside a true colour: the one read while the 420 read still equals the
// colour, else the nearest. With 62 = -5 and 420 = 255 read and the colour still 255, the result
// is 5. For a colour that is not a true one it returns 0 and leaves noIndexRead alone, so callers
// must set that beforehand and use the result for true colours alone.
int Writer::trueColorIndex(const NcCmColor& c, const wchar_t* marker, bool* noIndexRead)
{
    const NcDbForeignPair* read = takeOther(420, {marker});
    // Claims the index only beside a 420; a lone 62 is left for the caller.
    const NcDbForeignPair* index = read ? takeOther(62, {marker}) : nullptr;
    if (!c.isByColor())
        return 0;
    if (noIndexRead)
        *noIndexRead = read && !index && QByteArray::fromStdString(read->value).trimmed().toLongLong() == c.rgb();
    if (index && read && QByteArray::fromStdString(read->value).trimmed().toLongLong() == c.rgb()) {
        const long long i = std::llabs(QByteArray::fromStdString(index->value).trimmed().toLongLong());
        // An index read as 0 or 256 names a block's or layer's colour and not one near to the true
        // colour, so it falls through to the nearest.
        if (i >= 1 && i <= 255)
            return int(i);
    }
    return NcCmColor::nearestIndex(c.rgb());
}

// Writes the numbers of an extended data item in the very texts read, while these still give the
// item's values. With code 1010 and the texts "1.50", "2.0" and "0", the values 1.5, 2 and 0 give
// groups 1010, 1020 and 1030 unchanged. False means nothing was written, and xdata() then writes
// the values themselves.
bool Writer::realsAsRead(const NcDbObject::XDataItem& item)
{
    if (item.reals.empty())
        return false;
    QList<QByteArray> texts = QByteArray::fromStdString(item.reals).split('\n');
    // The comparison is finished before the first group is written, so an item never comes out
    // half as read and half anew. Where fewer than three texts were read, a value of 0 passes for
    // a missing one.
    for (int k = 0; k < 3; ++k)
        if (keptNumber(texts.value(k).toStdString()) != item.values[k] && (k < texts.size() || item.values[k] != 0))
            return false;
    for (int k = 0; k < texts.size(); ++k)
        e.raw(item.code + 10 * k, texts[k].toStdString());
    return true;
}

// Closes an entity: first the kept groups nobody has claimed, then the extended data, which has to
// come after the entity's ordinary groups. Whatever asks for kept groups of this object must
// therefore run before this call.
void Writer::xdata(const NcDbObject* o)
{
    if (m_others && m_othersOf == o->objectId())
        restOfOthers();
    inOrderRead();
    for (const auto& item : o->xDataItems()) {
        if (item.code == 1001 || item.code == 1000 || item.code == 1002 || item.code == 1003 || item.code == 1004 || item.code == 1005)
            e.str(item.code, item.text);
        else if (realsAsRead(item))
            continue;
        else if (item.code >= 1010 && item.code <= 1013) {
            // A point is one item but three groups: code 1011 gives 1011, 1021 and 1031.
            e.real(item.code, item.values[0]);
            e.real(item.code + 10, item.values[1]);
            e.real(item.code + 20, item.values[2]);
        } else if (item.code >= 1040 && item.code <= 1042)
            e.real(item.code, item.values[0]);
        else if (item.code == 1070 || item.code == 1071)
            e.integer(item.code, item.integer);
    }
}

// Picks the writer by class. The order of the branches matters: an attribute definition is also a
// text and must be tested first, and the R12 forms of polylines and viewports stand before the
// general ones. Branches that fall through get their extended data from the call at the end; those
// that return have it written before the records that follow the entity, such as attributes and
// vertices.
void Writer::entity(const NcDbEntity* ent, NcDbObjectId owner, bool paper)
{
    if (!ent || ent->isErased())
        return;
    // The commonest classes told at once (a block reference, most of a drawing of marks; a line, a
    // circle, a text): each cast below asks the entity's class and walks its ancestry.
    const NcRxClass* cls = ent->isA();
    // Compares the exact class. A class derived from the block reference does not match here and
    // goes on to the casts below.
    if (cls == NcDbBlockReference::desc()) {
        insert(static_cast<const NcDbBlockReference*>(ent), owner, paper);
        return;
    }
    const NcRxClass* known = cls == NcDbLine::desc() || cls == NcDbCircle::desc() || cls == NcDbText::desc() ? cls : nullptr;
    if (auto* foreign = as<NcDbForeignEntity>(ent, known)) {
        foreignEntity(foreign, owner, paper);
    } else if (auto* line = as<NcDbLine>(ent, known)) {
        common(ent, "LINE", owner, paper);
        e.str(100, "AcDbLine");
        const double thickness = line->thickness();
        realAsRead(39, thickness, 0, [&](double read) { return read == thickness; }, thickness);
        // The ends of a line are written in world coordinates. The centre of a circle or an arc
        // and the position of a block reference are given in the plane of their normal instead,
        // hence planePoint() there.
        pointAsRead(10, line->startPoint());
        pointAsRead(11, line->endPoint());
        extrusion(line->normal());
    } else if (auto* circle = as<NcDbCircle>(ent, known)) {
        common(ent, "CIRCLE", owner, paper);
        e.str(100, "AcDbCircle");
        planePoint(10, circle->normal(), circle->center());
        e.real(40, circle->radius());
        extrusion(circle->normal());
    } else if (auto* arc = as<NcDbArc>(ent, known)) {
        common(ent, "ARC", owner, paper);
        e.str(100, "AcDbCircle");
        planePoint(10, arc->normal(), arc->center());
        e.real(40, arc->radius());
        // The extrusion belongs to the circle's part of an arc, so it goes before the AcDbArc
        // marker, under which the two angles stand alone.
        extrusion(arc->normal());
        e.str(100, "AcDbArc");
        e.degrees(50, arc->startAngle());
        e.degrees(51, arc->endAngle());
    } else if (auto* point = as<NcDbPoint>(ent, known)) {
        common(ent, "POINT", owner, paper);
        e.str(100, "AcDbPoint");
        pointAsRead(10, point->position());
    } else if (auto* pline = as<NcDbPolyline>(ent, known); pline && m_r12 && !m_laterForm) {
        polylineOfR12(pline, owner, paper);
        return;
    } else if (auto* pline = as<NcDbPolyline>(ent, known)) {
        const LaterForm light(e, m_laterForm);
        common(ent, "LWPOLYLINE", owner, paper);
        e.str(100, "AcDbPolyline");
        e.integer(90, pline->numVerts());
        e.integer(70, keptFlags(70, pline->isClosed() ? 1 : 0, 1));
        double cw = 0;
        // Succeeds when one width holds for the whole polyline. If it was read without a 43 and
        // has since been given a width of 2 throughout, 43 is written as 2 after all and its
        // vertices get no 40 or 41.
        const bool constant = pline->getConstantWidth(cw) == Nc::eOk;
        // Read without one, none while its widths are its vertices' or none at all. Its own width
        // stays beside its vertices' (the width of those read without their own).
        if (!(leftOut(43) && (!constant || cw == 0)))
            e.real(43, cw);
        realAsRead(38, pline->elevation(), 0);
        realAsRead(39, pline->thickness(), 0);
        const auto widthsRead = m_db.foreignData().vertexWidthsRead.find(pline->objectId().handle());
        const std::vector<std::uint8_t>* read = widthsRead == m_db.foreignData().vertexWidthsRead.end() ? nullptr : &widthsRead->second;
        std::size_t k = 0;
        for (const auto& v : pline->vertices()) {
            e.real(10, v.point.x);
            e.real(20, v.point.y);
            // One width for all is the polyline's (43); a width a vertex was read without (the
            // polyline's own) stays out.
            const std::uint8_t asRead = read && k < read->size() ? (*read)[k] : 3;
            ++k;
            // Bit 1 stands for a start width that was read, bit 2 for an end width. With asRead 1
            // and both widths equal to cw, 40 is written and 41 is not; an end width that differs
            // from cw is written all the same. Vertices with no entry count as 3 and get both.
            if (!constant && (asRead & 1 || v.startWidth != cw))
                e.real(40, v.startWidth);
            if (!constant && (asRead & 2 || v.endWidth != cw))
                e.real(41, v.endWidth);
            if (v.bulge != 0)
                e.real(42, v.bulge);
        }
        // Without this group a reader takes the Z axis as the normal.
        if (!pline->normal().isEqualTo(NcGeVector3d::kZAxis))
            e.vector(210, pline->normal());
    } else if (auto* heavy = as<NcDb2dPolyline>(ent, known)) {
        polyline2d(heavy, owner, paper);
        return;
    } else if (auto* attdef = as<NcDbAttributeDefinition>(ent, known)) {
        common(ent, "ATTDEF", owner, paper);
        textBody(attdef);
        e.str(100, "AcDbAttributeDefinition");
        attributeVersion(L"AcDbAttributeDefinition");
        textAsWritten(attdef->prompt(), false, 3, L"AcDbAttributeDefinition");
        nameAsRead(2, attdef->tag(), L"AcDbAttributeDefinition");
        // The bits add up: an invisible, preset definition gives 1 + 8 = 9.
        int flags = 0;
        if (attdef->isInvisible()) flags |= 1;
        if (attdef->isConstant()) flags |= 2;
        if (attdef->isVerifiable()) flags |= 4;
        if (attdef->isPreset()) flags |= 8;
        e.integer(70, flags);
        integerAsRead(73, attdef->fieldLength(), 0);
        // Definitions and attributes give the vertical alignment in 74, because their 73 is the
        // field length; a plain TEXT gives it in 73.
        if (attdef->verticalMode() != NcDb::kTextBase)
            e.integer(74, attdef->verticalMode());
        if (const NcDbForeignPair* lock = takeOther(280, {L"AcDbAttributeDefinition"}))   // the lock of its position
            keptPair(*lock);
    } else if (auto* text = as<NcDbText>(ent, known); text && !as<NcDbAttribute>(ent, known)) {
        common(ent, "TEXT", owner, paper);
        // Claimed ahead of textBody() because the group's place is after the second marker,
        // written below. It is put back only while the text stands on its baseline; another
        // alignment is written from the drawing.
        const NcDbForeignPair* base = takeOther(73, {L"AcDbText"});   // written out as read
        textBody(text);
        e.str(100, "AcDbText");
        if (text->verticalMode() != NcDb::kTextBase)
            e.integer(73, text->verticalMode());
        else if (base)
            keptPair(*base);
    } else if (auto* mtext = as<NcDbMText>(ent, known)) {
        common(ent, "MTEXT", owner, paper);
        mtextBody(mtext);
        // The extras follow the extended data, so this branch writes that itself and returns
        // before the call at the end.
        xdata(ent);
        if (!standardAttachment(mtext))
            mtextExtras(mtext, false);
        return;
    } else if (auto* ref = as<NcDbBlockReference>(ent, known)) {
        insert(ref, owner, paper);
        return;
    } else if (auto* vp = as<NcDbViewport>(ent, known); vp && (m_r12 || (version() < "AC1015" && hasR12View(vp)))) {
        // The R12 form also serves later versions before AC1015 when the viewport has an R12 view.
        viewportOfR12(vp, owner, paper);
    } else if (auto* vp = as<NcDbViewport>(ent, known)) {
        viewport(vp, owner, paper);
    } else if (auto* h = as<NcDbHatch>(ent, known)) {
        hatch(h, owner, paper);
    } else if (auto* t = as<NcDbTable>(ent, known)) {
        table(t, owner, paper);
    } else {
        // Nothing has been written for a class that gets here, so its extended data must not be
        // either: it would be read as part of the entity before. An attribute met on its own ends
        // here too.
        return;
    }
    xdata(ent);
}

// Writes a block reference, its extended data, then its attributes and the SEQEND that closes
// them. A reference whose block is missing or erased is dropped before the first group, and its
// attributes with it.
void Writer::insert(const NcDbBlockReference* ref, NcDbObjectId owner, bool paper)
{
    auto* btr = object<NcDbBlockTableRecord>(ref->blockTableRecord());
    if (!btr || btr->isErased())
        return;
    // A member, so that its storage is reused from one reference to the next; its contents hold
    // until the next call. Erased attributes are left out here, so a reference with no others gets
    // neither the 66 nor a SEQEND.
    std::vector<const NcDbAttribute*>& atts = m_attributes;
    atts.clear();
    for (const NcDbObjectId& id : ref->attributeIds())
        if (auto* att = object<NcDbAttribute>(id); att && !att->isErased())
            atts.push_back(att);
    common(ref, "INSERT", owner, paper);
    // An array of inserts keeps its rows and columns (kept groups) and its subclass.
    e.str(100, keepsMarker(L"AcDbMInsertBlock") ? "AcDbMInsertBlock" : "AcDbBlockReference");
    // Announces that attributes follow. It rests on the same test as the seqend() call at the end;
    // one without the other would leave a reader looking for the wrong records.
    if (!atts.empty())
        e.integer(66, 1);
    if (m_lastBlock.first != btr)   // most references of a drawing are of one block
        m_lastBlock = {btr, blockName(btr)};
    if (const NcDbForeignPair* read = takeOther(2, {L"AcDbBlockReference"});
        read && read->kind == NcDbForeignPair::Value && nameRead(*read) == m_lastBlock.second)
        keptPair(*read);   // as written with escapes (see keepNameAsWritten)
    else
        e.str(2, m_lastBlock.second, m_repeated.block);
    planePoint(10, ref->normal(), ref->position());
    const NcGeScale3d s = ref->scaleFactors();
    for (const auto& [code, value] : {std::pair{41, s.sx}, {42, s.sy}, {43, s.sz}}) {
        // As read while the drawing's value is the one read; a scale of 0, which the drawing
        // takes as 1, stays 0.
        const NcDbForeignPair* read = takeOther(code);
        // A factor read as 0 with a value of 1 goes back as 0. One read as 2 and now 1 is written
        // as 1, since a group was there; with none read, a value of 1 stays out.
        const double was = read ? keptNumber(read->value) : 1;
        if (read && (was == value || (was == 0 && value == 1)))
            keptPair(*read);
        else if (value != 1 || read)
            e.real(code, value);
    }
    // As read while it turns the reference as the drawing does (360° as 0°, -135° as 225°).
    const double rotation = ref->rotation();
    const NcDbForeignPair* turn = takeOther(50);
    // The remainder is the difference taken to the nearest full turn, so angles on either side of
    // 0° compare as close. Read as 360 with a rotation of 0, it is 0 and the text is kept. Read as
    // 90 and since turned to 0, the group is dropped, its absence meaning 0.
    if (turn
        && std::abs(std::remainder(keptNumber(turn->value) * kDegToRad - rotation,
                                   2 * M_PI))
               < 1e-12)
        keptPair(*turn);
    else if (rotation != 0)
        e.degrees(50, rotation);
    extrusion(ref->normal());
    // The owner and the look of the SEQEND are fetched now, since xdata() writes out the kept
    // groups still unclaimed and common() then starts those of the first attribute.
    const std::int64_t endOwner = sequenceOwner(L"SEQEND", ref->objectId().handle());
    const std::vector<NcDbForeignPair> endLook = sequenceEndLook();
    xdata(ref);
    // The dynamic values form a further block of extended data under their own application name,
    // after the reference's own: "VALUES", then each name followed by its value.
    if (!ref->dynamicValues().empty()) {
        e.str(1001, "CADHOST_DYN");
        e.str(1000, "VALUES");
        std::size_t k = 0;
        for (const auto& v : ref->dynamicValues()) {
            e.str(1000, v.name, RepeatedTexts::at(m_repeated.names, k));
            dynValue(v.value, &RepeatedTexts::at(m_repeated.values, k));
            ++k;
        }
    }
    for (std::size_t i = 0; i < atts.size(); ++i) {
        const NcDbAttribute* att = atts[i];
        common(att, "ATTRIB", ref->objectId(), paper);
        textBody(att);
        e.str(100, "AcDbAttribute");
        attributeVersion(L"AcDbAttribute");
        if (const NcDbForeignPair* read = takeOther(2, {L"AcDbAttribute"});
            read && read->kind == NcDbForeignPair::Value && nameRead(*read) == att->tag())
            keptPair(*read);   // as written with escapes (see keepNameAsWritten)
        else
            e.str(2, att->tag(), RepeatedTexts::at(m_repeated.tags, i));
        // An attribute has two of the four bits of its definition.
        int flags = 0;
        if (att->isInvisible()) flags |= 1;
        if (att->isConstant()) flags |= 2;
        e.integer(70, flags);
        integerAsRead(73, att->fieldLength(), 0);
        if (att->verticalMode() != NcDb::kTextBase)
            e.integer(74, att->verticalMode());
        if (const NcDbForeignPair* lock = takeOther(280, {L"AcDbAttribute"}))   // the lock of its position
            keptPair(*lock);
        xdata(att);
        if (att->isMTextAttribute()) {
            // The caller owns the returned text, so it is freed at the end of this block.
            std::unique_ptr<NcDbMText> m(att->getMTextAttribute());
            mtextExtras(m.get(), true);
        }
    }
    if (!atts.empty())
        seqend(ref, paper, endOwner, endLook);
}

// Writes a point held in world coordinates as one in the plane of the normal. The numbers read are
// turned into world coordinates and compared there: with a normal of (0, 0, -1), a read (5, 2, 0)
// stands for (-5, 2, 0). If that is still the point, the texts read go back, which spares them the
// rounding of a conversion there and back.
void Writer::planePoint(int code, const NcGeVector3d& normal, const NcGePoint3d& world)
{
    const NcDbForeignPair* x = takeOther(code);
    const NcDbForeignPair* y = takeOther(code + 10);
    const NcDbForeignPair* z = takeOther(code + 20);
    const auto number = [](const NcDbForeignPair* p) {
        return p ? keptNumber(p->value) : 0.0;
    };
    const NcGePoint3d read = fromOcs(normal, NcGePoint3d(number(x), number(y), number(z)));
    // The match is exact, so that even a tiny move is written. A missing Z counts as 0 and stays
    // missing.
    if (x && y && read.x == world.x && read.y == world.y && read.z == world.z) {
        keptPair(*x);
        keptPair(*y);
        if (z)
            keptPair(*z);
    } else {
        pointAsRead(code, toOcs(normal, world));
    }
}

// Closes the vertices of a polyline or the attributes of a reference. The owner and look come from
// the caller, who must have taken them before the entity's kept groups were ended. The layer is
// written first, from the look or else the entity's own, then the other pairs of the look in their
// order.
void Writer::seqend(const NcDbEntity* entity, bool paper, std::int64_t owner, const std::vector<NcDbForeignPair>& look)
{
    e.str(0, "SEQEND");
    const std::int64_t handle = sequenceEndHandle(entity->objectId().handle());
    e.handle(5, handle);
    ownerUnlessLeftOut(handle, owner);
    e.str(100, "AcDbEntity");
    if (paper)
        e.integer(67, 1);
    const auto layer = std::find_if(look.begin(), look.end(), [](const NcDbForeignPair& p) { return p.code == 8; });
    if (layer != look.end())
        keptPair(*layer);
    else
        e.str(8, entity->layerHeld(), m_repeated.sequenceEndLayer);
    for (const NcDbForeignPair& p : look)
        if (p.code != 8)
            keptPair(p);
}

// Writes the older form of a polyline: a header, one VERTEX record for each vertex, and a SEQEND.
void Writer::polyline2d(const NcDb2dPolyline* pl, NcDbObjectId owner, bool paper)
{
    common(pl, "POLYLINE", owner, paper);
    e.str(100, "AcDb2dPolyline");
    if (!leftOut(66))   // read without it, as some programs write polylines: their vertices follow all the same
        e.integer(66, 1);
    // The header's point carries just the elevation, in its Z; its X and Y are 0.
    e.point(10, NcGePoint3d(0, 0, pl->elevation()));
    // Left out only for an open polyline that was read without it; a closed one needs the bit.
    if (pl->isClosed() || !leftOut(70))
        e.integer(70, pl->isClosed() ? 1 : 0);
    if (!pl->normal().isEqualTo(NcGeVector3d::kZAxis))
        e.vector(210, pl->normal());
    const std::int64_t vertexOwner = sequenceOwner(L"VERTEX", pl->objectId().handle());
    const std::int64_t endOwner = sequenceOwner(L"SEQEND", pl->objectId().handle());
    const std::vector<NcDbForeignPair> endLook = sequenceEndLook();
    // What common() needs for the VERTEX records below, claimed before xdata() writes out the
    // rest. It is cleared after the loop so that it does not reach the records of another entity.
    m_vertexCommon = {keepsMarker(L"AcDbVertex"), takeOther(6, {L"AcDbVertex"}), takeOther(62, {L"AcDbVertex"})};
    xdata(pl);
    const auto& vertices = pl->shape().vertices();
    const auto& allKept = m_db.foreignData().keptVertices;
    const auto found = allKept.find(pl->objectId().handle());
    const auto* read = found != allKept.end() ? &found->second.vertices : nullptr;
    // The heights read hold while the elevation is the one they were read with. After a change,
    // the vertices are written at the new elevation.
    const bool heightsAsRead = read && found->second.heights && found->second.elevation == pl->elevation();
    const std::vector<std::uint8_t>* without = found != allKept.end() ? &found->second.without : nullptr;
    using Kept = NcDbForeignDrawingData::KeptVertices;
    for (std::size_t k = 0; k < vertices.size(); ++k) {
        const auto& v = vertices[k];
        // The vertex read at this place; none for one appended since.
        const NcDbForeignDrawingData::KeptVertex* kept = read && k < read->size() ? &(*read)[k] : nullptr;
        const std::uint8_t leftOutHere = without && k < without->size() ? (*without)[k] : 0;
        // Passing the polyline with a handle of its own for the vertex makes common() write the
        // polyline's layer and colour on a record that is not the polyline.
        common(pl, "VERTEX", NcDbObjectId(vertexOwner), paper, sequenceHandle(dxfkeys::vertex(pl->objectId().handle(), k)));
        e.str(100, "AcDbVertex");
        e.str(100, "AcDb2dVertex");
        if (kept && heightsAsRead) {
            e.real(10, v.point.x);
            e.real(20, v.point.y);
            // A vertex that was read without a height has another code here and stays without one.
            if (kept->z.code == 30)
                keptPair(kept->z);
        } else {
            e.real(10, v.point.x);
            e.real(20, v.point.y);
            // Read without it at an elevation of 0, as programs take it: without it while there.
            if (!((leftOutHere & Kept::kWithoutZ) && pl->elevation() == 0))
                e.real(30, pl->elevation());
        }
        // The widths come from the vertex read at this place; an appended vertex gets none.
        if (kept)
            keptPairs(kept->widths);
        if (v.bulge != 0)
            e.real(42, v.bulge);
        if (!(leftOutHere & Kept::kWithoutFlags))
            e.integer(70, 0);
    }
    m_vertexCommon = {};
    seqend(pl, paper, endOwner, endLook);
}

// Writes what the drawing holds of the view and, for the rest, the group read or else a default.
// Groups kept but not named here go out with the xdata() call in entity().
void Writer::viewport(const NcDbViewport* vp, NcDbObjectId owner, bool paper)
{
    common(vp, "VIEWPORT", owner, paper);
    e.str(100, "AcDbViewport");
    // The groups the host does not interpret: as read (zoom lock, frozen layers, grid and snap...),
    // else the host's values.
    e.point(10, vp->centerPoint());
    e.real(40, vp->width());
    e.real(41, vp->height());
    integerUnlessKept(68, 1);
    integerUnlessKept(69, 2);
    e.real(12, vp->viewCenter().x);
    e.real(22, vp->viewCenter().y);
    snapAndGrid();
    e.vector(16, vp->viewDirection());
    e.point(17, vp->viewTarget());
    realUnlessKept(42, 50);
    realUnlessKept(43, 0);
    realUnlessKept(44, 0);
    e.real(45, vp->viewHeight());
    realUnlessKept(50, 0);
    e.degrees(51, vp->twistAngle());
    integerUnlessKept(72, 1000);
    long long status = 0;
    // The bits read are kept except 0x10000, which follows the drawing. A status read as 98304
    // (0x18000) gives 32768 once the clipping is off; with none read, the others are 0.
    if (const NcDbForeignPair* read = takeOther(90))
        status = QByteArray::fromStdString(read->value).trimmed().toLongLong() & ~0x10000LL;
    e.integer(90, status | (vp->isNonRectClipOn() ? 0x10000 : 0));
    if (!vp->nonRectClipEntityId().isNull())
        e.handle(340, vp->nonRectClipEntityId().handle());
    integerUnlessKept(281, 0);
    integerUnlessKept(71, 1);
    integerUnlessKept(74, 0);
    NcGePoint3d o;
    NcGeVector3d x, y;
    vp->getUcs(o, x, y);
    e.point(110, o);
    e.vector(111, x);
    e.vector(112, y);
    integerUnlessKept(79, 0);
    realUnlessKept(146, 0);
}

} // namespace dxfwrite
