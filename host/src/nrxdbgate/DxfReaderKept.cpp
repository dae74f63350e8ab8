// Records kept as read, their groups and their handles.

#include "DxfReading.h"

#include <cwchar>

namespace dxfread {

NcDbForeignRecord Reader::foreignRecord(const Record& r, bool tableRecord) const
{
    NcDbForeignRecord f;
    f.type = recordName(r.type);
    f.pairs.reserve(r.pairs.size());
    const bool dimensionStyle = tableRecord && r.type == "DIMSTYLE";
    for (const Pair& p : r.pairs)
        f.pairs.push_back(keptPair(p, !(dimensionStyle && p.code == 5)));
    return f;
}

void Reader::keepGroups(const Record& r, NcDbObjectId id)
{
    keepPairs(id, groupsOf(r));
}

std::vector<NcDbForeignPair> Reader::groupsOf(const Record& r) const
{
    if (!r.find(102))   // no group opens
        return {};
    std::vector<NcDbForeignPair> kept, group;
    for (std::size_t i = 0; i < r.xdataStart; ++i) {
        const Pair& p = r.pairs[i];
        const std::string_view v = trimmed(p.value);
        if (p.code == 102 && !v.empty() && v.front() == '{') {
            group.assign(1, keptPair(p));
        } else if (!group.empty()) {
            group.push_back(keptPair(p));
            if (p.code == 102) {   // "}": a group is kept whole or not at all
                kept.insert(kept.end(), group.begin(), group.end());
                group.clear();
            }
        }
    }
    return kept;
}

void Reader::keepOthers(const Record& r, const NcDbObject* o, const dxfgroups::Roles& roles, std::size_t skipFrom,
                std::size_t skipTo, const dxfgroups::Roles* tail)
{
    // Most records hold only groups the host interprets: those are looked through first.
    const std::size_t end = std::min(r.xdataStart, skipFrom);
    std::size_t first = 0;
    for (; first < end; ++first) {
        const Pair& p = r.pairs[first];
        const dxfgroups::Role role = roles.of(p.code);
        if (role != dxfgroups::Interpreted && role != dxfgroups::Marker
            && !(role == dxfgroups::Fixed && roles.isHostValue(p.code, p.value)))
            break;
    }
    if (first == r.xdataStart)
        return;
    // Packed as they come: the entity subclass's groups go first, under its marker.
    NcDbKeptPairs& entityPart = m_keptEntityPart;
    NcDbKeptPairs& rest = m_keptRest;
    entityPart.clear();
    rest.clear();
    std::string_view marker, restMarker;
    bool inGroup = false, embedded = false, anyRest = false;
    const dxfgroups::Roles* now = &roles;
    for (std::size_t i = 0; i < r.xdataStart; ++i) {
        if (i == skipFrom) {
            i = skipTo - 1;
            now = tail ? tail : &roles;
            continue;
        }
        const Pair& p = r.pairs[i];
        dxfgroups::Role role = now->of(p.code);
        if (role == dxfgroups::Interpreted && !embedded)
            continue;
        if (role == dxfgroups::Marker) {
            marker = p.value;
            continue;
        }
        if (role == dxfgroups::Group || inGroup) {
            if (p.code == 102)
                inGroup = !trimmed(p.value).empty() && trimmed(p.value).front() == '{';
            continue;
        }
        if (role == dxfgroups::Embedded)
            embedded = true;
        if (embedded)
            role = dxfgroups::Kept;
        if (role == dxfgroups::Fixed && now->isHostValue(p.code, p.value))
            continue;
        if (role == dxfgroups::EntityKept) {
            if (entityPart.empty())
                entityPart.pushText(100, L"AcDbEntity");
            packPair(entityPart, p);
            continue;
        }
        if (!anyRest || marker != restMarker) {
            rest.pushText(100, markerText(marker));
            restMarker = marker;
            anyRest = true;
        }
        packPair(rest, p);
    }
    if (entityPart.empty() && rest.empty())
        return;
    // Copied once into the drawing: the entity subclass's groups are seldom any.
    if (!entityPart.empty())
        entityPart.append(rest);
    m_db.foreignData().otherPairs[o->objectId().handle()].append(entityPart.empty() ? rest : entityPart);
    m_othersKept.push_back(o->objectId().handle());
}

void Reader::keepRecordHandle(const Record& r, std::string key)
{
    if (const Pair* h = r.find(5)) {
        const std::int64_t handle = toHandle(*h);
        noteHighest(handle);
        m_db.foreignData().recordHandles[std::move(key)] = handle;
    }
}

void Reader::noteHandle(std::int64_t handle, NcDbObject* o)
{
    if (handle == 0)
        return;
    m_handles.emplace_back(handle, o);
    m_handlesSorted = false;
    NcDbObject::Internal::setFileHandle(o, handle);
    noteHighest(handle);
}

void Reader::keepAside(const NcDbObject* o, const wchar_t* marker, std::initializer_list<const Pair*> pairs)
{
    auto& kept = m_db.foreignData().otherPairs[o->objectId().handle()];
    kept.pushText(100, marker);
    for (const Pair* p : pairs)
        packPair(kept, *p);
    m_othersKept.push_back(o->objectId().handle());
}

void Reader::keepTextAsWritten(const Record& r, const NcDbObject* o, const wchar_t* marker, bool multiLine, int code)
{
    const Pair* last = r.find(code);
    if (!last)
        return;
    // A multi-line text's chunks before its last part, joined: an escape may go on from one chunk
    // to the next. A text of one value is looked through where it stands.
    std::vector<const Pair*> chunks;
    std::string joined;
    for (std::size_t i = 0; multiLine && i < r.xdataStart; ++i)
        if (r.pairs[i].code == 3) {
            chunks.push_back(&r.pairs[i]);
            joined.append(r.pairs[i].value);
        }
    if (multiLine)
        joined.append(last->value);
    const std::string_view bytes = multiLine ? std::string_view(joined) : last->value;
    if (bytes.find("\\U+") == std::string_view::npos)
        return;
    keepAside(o, marker, {});
    auto& kept = m_db.foreignData().otherPairs[o->objectId().handle()];
    for (const Pair* p : chunks)
        kept.pushValue(short(p->code), p->value);
    kept.pushValue(short(last->code), last->value);
}

void Reader::keepNameAsWritten(const NcDbObject* o, const wchar_t* marker, const Pair& name)
{
    if (!escaped(name)) {
        keepAside(o, marker, {&name});
        return;
    }
    keepAside(o, marker, {});
    m_db.foreignData().otherPairs[o->objectId().handle()].pushValue(short(name.code), name.value);
}

void Reader::keepLeftOut(const Record& r, const NcDbObject* o, std::initializer_list<int> codes)
{
    // The groups of an embedded object (a multi-line text's columns) are its own, not the record's.
    const Pair* embedded = r.find(101);
    auto has = [&](int code) {
        const Pair* p = r.find(code);
        return p && (!embedded || p < embedded);
    };
    // Gathered on the stack: most records leave nothing out, the others a group or two.
    short left[16];
    std::size_t count = 0;
    for (int k = 0; k < 10; ++k)
        if (has(10 + k) && !has(30 + k))
            left[count++] = short(30 + k);
    for (int code : codes)
        if (!has(code) && count < std::size(left))
            left[count++] = short(code);
    if (count > 0)
        m_db.foreignData().groupsLeftOut.add(o->objectId().handle(), left, count);
}

void Reader::keepGroupOrder(const Record& r, const NcDbObject* o, const dxfgroups::Roles* roles, bool always)
{
    if (!always && inHostOrderAsBefore(r, roles))
        return;
    std::vector<short> codes;
    bool inGroup = false;
    for (std::size_t i = 0; i < r.xdataStart && r.pairs[i].code != 101; ++i) {
        const Pair& p = r.pairs[i];
        if (p.code == 102) {
            const bool opens = !trimmed(p.value).empty() && trimmed(p.value).front() == '{';
            if (opens)
                codes.push_back(102);
            inGroup = opens;
        } else if (!inGroup) {
            codes.push_back(short(p.code));
        }
    }
    NcDbForeignDrawingData& data = m_db.foreignData();
    const auto shared = m_groupOrders.emplace(std::move(codes), std::uint32_t(data.groupOrders.size()));
    if (shared.second)
        data.groupOrders.push_back(shared.first->first);
    data.groupOrder[o->objectId().handle()] = shared.first->second;
}

bool Reader::inHostOrderAsBefore(const Record& r, const dxfgroups::Roles* roles)
{
    // What inHostOrder() looks at: the codes up to an embedded object, and which markers are the
    // entity subclass's.
    auto orderCode = [](const Pair& p) { return p.code == 100 && trimmed(p.value) == "AcDbEntity" ? -100 : p.code; };
    auto told = std::find_if(m_ordersTold.begin(), m_ordersTold.end(), [&](const OrderTold& t) { return t.roles == roles; });
    const bool known = told != m_ordersTold.end();
    if (!known)
        told = m_ordersTold.insert(told, OrderTold{roles, {}, false});
    // Compared where they stand with those told last: mostly the same.
    std::vector<int>& codes = told->codes;
    bool same = known;
    std::size_t n = 0;
    for (; same && n < r.xdataStart && r.pairs[n].code != 101; ++n)
        same = n < codes.size() && codes[n] == orderCode(r.pairs[n]);
    if (same && n == codes.size())
        return told->inHostOrder;
    codes.clear();
    for (std::size_t i = 0; i < r.xdataStart && r.pairs[i].code != 101; ++i)
        codes.push_back(orderCode(r.pairs[i]));
    told->inHostOrder = inHostOrder(r, roles);
    return told->inHostOrder;
}

bool Reader::inHostOrder(const Record& r, const dxfgroups::Roles* roles)
{
    // The rank of each group in the host's order; the groups of one rank in any order. Each
    // subclass after the entity's has two: the groups the writer writes in their place, then the
    // other kept ones.
    bool entitySubclass = true;   // under "AcDbEntity", or before any marker (R12)
    bool anyMarker = false;
    int subclass = 0, last = 0;
    bool inGroup = false;
    for (std::size_t i = 0; i < r.xdataStart && r.pairs[i].code != 101; ++i) {
        const Pair& p = r.pairs[i];
        if (inGroup) {
            inGroup = p.code != 102;
            continue;
        }
        int rank = 0;
        switch (p.code) {
        case 5: rank = 0; break;
        case 102: rank = 1; inGroup = true; break;
        case 330: rank = 2; break;
        case 100:
            anyMarker = true;
            entitySubclass = trimmed(p.value) == "AcDbEntity";
            rank = entitySubclass ? 3 : 11 + 2 * ++subclass;
            break;
        case 67: rank = 4; break;
        case 8: rank = 5; break;
        case 6: rank = 6; break;
        case 62: rank = 7; break;
        case 420: rank = 8; break;
        case 60: rank = 9; break;
        default: {
            const dxfgroups::Role role = roles ? roles->of(p.code) : dxfgroups::Interpreted;
            if (role == dxfgroups::EntityKept || (entitySubclass && (anyMarker || !roles)))
                rank = 10;
            else
                rank = 11 + 2 * subclass
                     + (role == dxfgroups::Interpreted || role == dxfgroups::Fixed || roles->isInPlace(p.code) ? 0 : 1);
        }
        }
        if (rank < last)
            return false;
        last = rank;
    }
    return true;
}

const Pair* Reader::ownerPair(const Record& r)
{
    bool inGroup = false;
    for (std::size_t i = 0; i < r.xdataStart; ++i) {
        const Pair& p = r.pairs[i];
        if (p.code == 102)
            inGroup = !trimmed(p.value).empty() && trimmed(p.value).front() == '{';
        else if (p.code == 330 && !inGroup)
            return &p;
    }
    return nullptr;
}

void Reader::keepOwnerLeftOut(const Record& r, int ownCode)
{
    if (!m_version.empty() && m_version <= "AC1009")
        return;
    const Pair* own = r.find(ownCode);
    const std::int64_t handle = own ? toHandle(*own) : 0;
    if (handle > 0 && !ownerPair(r))   // a handle of the highest bit gets its owner
        m_db.foreignData().ownersLeftOut.insert(handle);
}

void Reader::keepOwner(const Record& r, const NcDbObject* o)
{
    if (const Pair* owner = ownerPair(r); owner && toHandle(*owner) != m_tableHandle)
        keepAside(o, L"AcDbSymbolTableRecord", {owner});
}

void Reader::keepBlockEnd(const Record& r, const NcDbBlockTableRecord* btr, const wchar_t* marker)
{
    keepAside(btr, marker, {});
    auto& kept = m_db.foreignData().otherPairs[btr->objectId().handle()];
    if (const Pair* owner = ownerPair(r); owner && toHandle(*owner) != NcDbObject::Internal::fileHandle(btr)) {
        // The block records are read by now: an owner that names none of them is kept as written.
        NcDbForeignPair p = keptPair(*owner);
        if (mapped(toHandle(*owner)).isNull()) {
            p.kind = NcDbForeignPair::Value;
            noteHighest(toHandle(*owner));
        }
        kept.push_back(p);
    }
    if (const Pair* space = r.find(67))
        kept.push_back(keptPair(*space));
    // An end's layer as read (the host writes "0").
    if (const Pair* layer = r.find(8); layer && std::wcscmp(marker, L"ENDBLK") == 0 && trimmed(layer->value) != "0")
        kept.push_back(keptPair(*layer));
}

void Reader::keepSequenceOwner(const NcDbObject* o, const wchar_t* marker, const Pair* owner, const NcDbEntity* ent)
{
    if (!m_version.empty() && m_version <= "AC1009")
        return;
    if (owner && toHandle(*owner) != NcDbObject::Internal::fileHandle(ent))
        keepAside(o, marker, {owner});
}

void Reader::keepSequenceEndLook(const Record& end, const NcDbEntity* ent)
{
    const Pair* layer = end.find(8);
    const Pair* colour = end.find(62);
    if (layer && text(*layer) == ent->layer())
        layer = nullptr;
    if (layer && colour)
        keepAside(ent, dxfkeys::kSequenceEndLook, {layer, colour});
    else if (layer || colour)
        keepAside(ent, dxfkeys::kSequenceEndLook, {layer ? layer : colour});
}

void Reader::keepSequenceHandles(const NcDbEntity* ent, const std::vector<std::int64_t>& vertices, const Record& end)
{
    auto& kept = m_db.foreignData().recordHandles;
    const std::int64_t id = ent->objectId().handle();
    for (std::size_t k = 0; k < vertices.size(); ++k)
        if (vertices[k])
            kept[dxfkeys::vertex(id, k)] = vertices[k];
    if (const std::int64_t handle = ownHandle(end))
        m_db.foreignData().sequenceEnds[id] = handle;
}

NcDbObjectId Reader::keepObject(NcDbForeignRecord record, std::int64_t handle)
{
    auto* o = make<NcDbForeignObject>(std::move(record));
    const NcDbObjectId id = m_db.addObject(o, NcDbObjectId());
    adopted(o);
    noteHandle(handle, o);
    m_foreign.push_back(o);
    return id;
}

namespace {

// The entries in the order of their ids' decimal digits as text ("10" before "9"), as keys naming
// them would sort: an id of n digits padded on the right to 19, the shorter first where equal.
std::vector<std::pair<std::int64_t, std::int64_t>> inTextOrderOfIds(
    const std::unordered_map<std::int64_t, std::int64_t>& byId)
{
    struct Place {
        std::uint64_t padded;
        int digits;
        const std::pair<const std::int64_t, std::int64_t>* entry;
    };
    std::vector<Place> places;
    places.reserve(byId.size());
    for (const auto& entry : byId) {
        std::uint64_t padded = static_cast<std::uint64_t>(entry.first);
        int digits = 1;
        for (std::uint64_t rest = padded / 10; rest; rest /= 10)
            ++digits;
        for (int k = digits; k < 19; ++k)
            padded *= 10;
        places.push_back({padded, digits, &entry});
    }
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return a.padded != b.padded ? a.padded < b.padded : a.digits < b.digits;
    });
    std::vector<std::pair<std::int64_t, std::int64_t>> entries;
    entries.reserve(places.size());
    for (const Place& p : places)
        entries.emplace_back(*p.entry);
    return entries;
}

} // namespace

void Reader::settleHandles()
{
    sortHandles();
    // An object read again under another handle (a table repeated) carries the later one.
    auto carries = [](const std::pair<std::int64_t, NcDbObject*>& entry) {
        return NcDbObject::Internal::fileHandle(entry.second) == entry.first;
    };
    for (std::size_t i = 0, end = 0; i < m_handles.size(); i = end) {
        end = i + 1;
        while (end < m_handles.size() && m_handles[end].first == m_handles[i].first)
            ++end;
        const NcDbObject* keeper = nullptr;
        for (std::size_t k = end; k-- > i;) {
            if (!carries(m_handles[k]))
                continue;
            if (!keeper && m_handles[k].first != m_rootHandle)
                keeper = m_handles[k].second;
            else if (m_handles[k].second != keeper)
                NcDbObject::Internal::setFileHandle(m_handles[k].second, 0);
        }
    }
    std::unordered_set<std::int64_t> records;   // taken by records that are no objects
    std::int64_t highest = 0;
    auto take = [&](std::int64_t handle) {
        if (handle == 0)
            return true;
        auto it = std::lower_bound(m_handles.begin(), m_handles.end(), std::make_pair(handle, nullptr), byHandle);
        for (; it != m_handles.end() && it->first == handle; ++it)
            if (carries(*it))
                return false;
        if (handle == m_rootHandle || !records.insert(handle).second)
            return false;
        highest = higherHandle(highest, handle);
        return true;
    };
    NcDbForeignDrawingData& data = m_db.foreignData();
    // A block's draw order dictionary kept as read is an object, which took its handle.
    auto keptObject = [&](const std::string& key) {
        const std::string sortents = "SORTENTS ", kept = "SORTENTS KEPT ";
        return key.compare(0, kept.size(), kept) == 0
            || (key.compare(0, sortents.size(), sortents) == 0 && data.recordHandles.count(kept + key.substr(sortents.size())));
    };
    // In the order of their keys, each found once (a drawing of a million marks has a key for the
    // end of each mark's attributes).
    std::vector<std::pair<const std::string, std::int64_t>*> entries;
    entries.reserve(data.recordHandles.size());
    for (auto& entry : data.recordHandles)
        if (!keptObject(entry.first))
            entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    // The ends of sequences come where their keys, "SEQEND " and the entity's id, would sort among
    // the others: together, by the id's digits as text.
    const std::string sequenceEndPrefix = "SEQEND ";
    const auto sequenceEndsAt = std::lower_bound(entries.begin(), entries.end(), sequenceEndPrefix,
        [](const auto* entry, const std::string& prefix) { return entry->first < prefix; });
    for (auto it = entries.begin(); it != sequenceEndsAt; ++it)
        if (!take((*it)->second)) {
            const std::string key = (*it)->first;
            data.recordHandles.erase(key);   // the writer gives it a new one
        }
    for (const auto& [id, handle] : inTextOrderOfIds(data.sequenceEnds))
        if (!take(handle))
            data.sequenceEnds.erase(id);   // the writer gives it a new one
    for (auto it = sequenceEndsAt; it != entries.end(); ++it)
        if (!take((*it)->second)) {
            const std::string key = (*it)->first;
            data.recordHandles.erase(key);   // the writer gives it a new one
        }
    auto takeOwn = [&](NcDbForeignRecord& record) {
        for (NcDbForeignPair& p : record.pairs)
            if (p.kind == NcDbForeignPair::Handle && p.code == 5) {
                if (!take(p.handle))
                    p.handle = 0;   // the writer gives it a new one
                return;
            }
    };
    for (NcDbForeignRecord& application : data.applications)
        takeOwn(application);
    for (NcDbObject* o : m_foreign)
        if (auto* f = NcDbForeignEntity::cast(o))
            for (std::size_t i = 1; i < f->mutableRecords().size(); ++i)
                takeOwn(f->mutableRecords()[i]);
    data.handleSeed = higherHandle(m_handleSeed, higherHandle(m_highestHandle + 1, highest + 1));
}

} // namespace dxfread
