// The OBJECTS section and records kept as read.

#include "DxfDrawOrder.h"
#include "DxfWriting.h"

#include <functional>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace dxfwrite {

void Writer::objects()
{
    sectionStart("OBJECTS");
    // Each record (a draw order: its dictionary, then its table) with its place among those read;
    // the ones the file lacked after them, in the order below.
    std::vector<std::pair<std::int64_t, std::function<void()>>> toWrite;
    std::unordered_map<std::int64_t, std::size_t> placeRead;
    const auto& order = m_db.foreignData().objectsOrder;
    for (std::size_t i = 0; i < order.size(); ++i)
        placeRead.emplace(order[i], i);
    const auto add = [&](std::int64_t id, std::function<void()> write) {
        const std::int64_t file = id <= 0 ? m_files.of(id) : fileHandleOf(id);
        const auto read = file ? placeRead.find(file) : placeRead.end();
        toWrite.emplace_back(read != placeRead.end() ? std::int64_t(read->second) : std::int64_t(order.size()), std::move(write));
    };

    auto* groups = object<NcDbDictionary>(const_cast<NcDbDatabase&>(m_db).groupDictionaryId());
    if (!m_root)
        m_root = madeAsRead("ROOT");
    const std::int64_t root = m_root, groupsHandle = groups ? groups->objectId().handle() : madeAsRead("GROUPS");
    const NcDbForeignDrawingData& data = m_db.foreignData();
    static const std::vector<NcDbForeignPair> none;
    const auto rootRead = data.recordPairs.find(dxfkeys::kRootDictionary);
    const auto groupsRead = data.recordPairs.find(dxfkeys::kGroupDictionary);
    const auto& rootPairs = rootRead != data.recordPairs.end() ? rootRead->second : none;
    add(root, [&] {
        dictionary(rootPairs, root, 0, [&] {
            // The entries as read, the group dictionary's as the drawing has it; those of objects
            // gone left out, those that named nothing in the file as they were.
            bool groupEntry = false;
            const auto& pairs = rootPairs;
            for (std::size_t i = 0; i + 1 < pairs.size(); ++i) {
                if (!isEntry(pairs, i) || pairs[i].code != 3)
                    continue;
                const NcDbForeignPair& target = pairs[i + 1];
                if (pairs[i].text == L"ACAD_GROUP") {
                    // A hard owner (360) as read; an entry that named no object (its name
                    // followed by another name) gets the group dictionary as a soft owner.
                    e.str(3, "ACAD_GROUP");
                    e.handle(target.code == 360 ? 360 : 350, groupsHandle);
                    groupEntry = true;
                } else if (target.code != 350 && target.code != 360) {
                    keptPair(pairs[i]);   // a name without its object, as read
                } else if (target.kind != NcDbForeignPair::Handle || target.root || kept(target.handle)) {
                    keptPairs({pairs[i], target});
                }
            }
            if (!groupEntry) {
                e.str(3, "ACAD_GROUP");
                e.handle(350, groupsHandle);
            }
            if (pairs.empty())   // a drawing of no root read
                for (const auto& [name, id] : data.namedObjects)
                    if (kept(id.handle())) {
                        e.str(3, name);
                        e.handle(350, id.handle());
                    }
        });
    });
    std::vector<std::pair<std::wstring, const NcDbGroup*>> written;
    if (groups)
        for (const auto& [name, id] : groups->entries())
            if (auto* g = object<NcDbGroup>(id))
                written.emplace_back(name, g);
    const auto& groupPairs = groupsRead != data.recordPairs.end() ? groupsRead->second : none;
    // The names read with escapes (see Reader::keptPair), as written while a group has the name.
    std::map<std::wstring, const NcDbForeignPair*> escapedNames;
    for (const NcDbForeignPair& p : groupPairs)
        if (p.code == 3 && p.kind == NcDbForeignPair::Text && !p.value.empty())
            escapedNames.emplace(p.text, &p);
    add(groupsHandle, [&] {
        dictionary(groupPairs, groupsHandle, root, [&] {
            for (const auto& [name, g] : written) {
                if (const auto asRead = escapedNames.find(name); asRead != escapedNames.end())
                    keptPair(*asRead->second);
                else
                    e.str(3, name);
                e.handle(350, g->objectId().handle());
            }
        });
    });
    for (const auto& entry : written)
        add(entry.second->objectId().handle(), [this, g = entry.second, groupsHandle] { group(g, groupsHandle); });
    for (auto* btr : records<NcDbBlockTableRecord>(m_db.blockTableId()))
        if (auto* table = object<NcDbSortentsTable>(btr->sortentsTableId()); table && m_sortentsDictionaries.count(btr->objectId())) {
            if (!m_keptSortentsDictionaries.count(btr->objectId()))
                add(m_sortentsDictionaries.at(btr->objectId()), [this, btr, table] { sortentsDictionary(btr, table); });
            add(table->objectId().handle(), [this, btr, table] { sortents(btr, table); });
        }
    const auto& tableRecords = m_db.foreignData().tableRecords;
    const std::set<NcDbObjectId> inTables(tableRecords.begin(), tableRecords.end());
    for (std::size_t i = 0; i < m_db.objectCount(); ++i)
        if (auto* f = NcDbForeignObject::cast(m_db.objectAt(i)); f && !f->isErased() && !inTables.count(f->objectId()))
            add(f->objectId().handle(), [this, f] { foreignRecord(f->record(), f->objectId().handle(), 0, nullptr); });
    std::stable_sort(toWrite.begin(), toWrite.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& record : toWrite)
        record.second();
    sectionEnd("OBJECTS");
}

std::int64_t Writer::fileHandleOf(std::int64_t id) const
{
    const NcDbObject* o = ncdbregistry::find(id);
    return o ? NcDbObject::Internal::fileHandle(o) : 0;
}

// The handle seed is known only once every record is written.
void Writer::handSeed()
{
    Emitter seed;
    seed.numbers = e.numbers;
    // Its group codes as read (see Writer::header).
    const auto& variables = m_db.foreignData().headerVariables;
    const auto read = std::find_if(variables.begin(), variables.end(), [](const NcDbForeignRecord& v) { return v.type == L"$HANDSEED"; });
    if (read != variables.end())
        codesOfRecord(dxfkeys::headerVariable(std::size_t(read - variables.begin())), seed);
    seed.str(9, "$HANDSEED");
    seed.handle(5, m_files.seed());
    seed.variableStarts();
    m_head.insert(m_handseedPos, seed.out);
}

void Writer::otherSections()
{
    for (const NcDbForeignRecord& section : m_db.foreignData().sections) {
        // The name as its bytes were read (each held as the character of its number).
        const std::string name = QString::fromStdWString(section.type).toLatin1().toStdString();
        sectionStart(name);
        for (const NcDbForeignPair& p : section.pairs)
            e.raw(p.code, p.value);
        sectionEnd(name);
    }
}

void Writer::foreignRecord(const NcDbForeignRecord& record, std::int64_t own, std::int64_t owner, const std::wstring* layer,
                   int space, short ownCode, std::int64_t styleKey)
{
    const LaterForm asRead(e, m_laterForm);
    e.name(0, record.type);
    styleOfRecord(own > 0 ? own : styleKey);
    // A record read without a handle gets its own, so that others may point at it, and the owner
    // given.
    const bool hasHandle = std::any_of(record.pairs.begin(), record.pairs.end(), [&](const NcDbForeignPair& p) {
        return p.kind == NcDbForeignPair::Handle && p.code == ownCode;
    });
    // The owner stands before the first subclass marker but an entity's; a 330 after one points
    // elsewhere (a layout's block record).
    const auto firstMarker = std::find_if(record.pairs.begin(), record.pairs.end(), [](const NcDbForeignPair& p) {
        return p.code == 100 && !(p.kind == NcDbForeignPair::Text && p.text == L"AcDbEntity");
    });
    const bool hasOwner = std::any_of(record.pairs.begin(), firstMarker, [](const NcDbForeignPair& p) {
        return p.kind == NcDbForeignPair::Handle && p.code == 330;
    });
    // R12 gives a dimension style no handle (105): one read without it gets none.
    if (own && !hasHandle && !(m_r12 && ownCode == 105))
        e.handle(ownCode, own);
    // The owner given to a record read without one follows its handle, as every record's does.
    bool ownerWritten = false;
    if (owner && !hasOwner && !hasHandle) {
        e.handle(330, owner);
        ownerWritten = true;
    }
    // The flag is read before the extended data only; it goes after the entity subclass marker,
    // or where the extended data starts when there is none.
    const auto xdataStart = std::find_if(record.pairs.begin(), record.pairs.end(),
                                         [](const NcDbForeignPair& p) { return p.code == 1001; });
    const bool marker = std::any_of(record.pairs.begin(), xdataStart, [](const NcDbForeignPair& p) {
        return p.code == 100 && p.kind == NcDbForeignPair::Text && p.text == L"AcDbEntity";
    });
    bool spaceWritten = space != 1;
    auto writeSpace = [&] {
        if (!spaceWritten)
            e.integer(67, 1);
        spaceWritten = true;
    };
    bool inGroup = false, ownWritten = false;
    for (auto it = record.pairs.begin(); it != record.pairs.end(); ++it) {
        const NcDbForeignPair& p = *it;
        if (space >= 0 && it == xdataStart)
            writeSpace();
        if (space >= 0 && p.code == 67 && it < xdataStart)
            continue;
        switch (p.kind) {
        case NcDbForeignPair::Text:
            if (p.code == 102)
                inGroup = !p.text.empty() && p.text.front() == L'{';
            if (p.code == 8 && layer)   // the layer as named while the same but for case
                e.str(8, sameName(p.text, *layer) ? p.text : *layer);
            else if (!escapedAsRead(p))
                e.str(p.code, p.text);
            if (space >= 0 && marker && p.code == 100 && p.text == L"AcDbEntity")
                writeSpace();
            break;
        case NcDbForeignPair::Value:
            if (p.code == 8 && layer && !sameName(nameRead(p), *layer))   // a layer with escapes, renamed
                e.str(8, *layer);
            else
                e.raw(p.code, p.value);
            break;
        case NcDbForeignPair::Handle:
            if (p.code != ownCode && pointerAsWritten(p)) {
                ownerWritten = ownerWritten || (p.code == 330 && !inGroup && it < firstMarker);
            } else if (p.code == ownCode && !ownWritten) {
                e.handle(ownCode, own);
                ownWritten = true;
                if (owner && !hasOwner && !ownerWritten) {
                    ownerUnlessLeftOut(own, owner);
                    ownerWritten = true;
                }
            } else if (p.code == 330 && !inGroup && !ownerWritten && it < firstMarker) {
                // An object whose owner is gone is the root dictionary's; a table record keeps
                // the owner it was read with while that is in the drawing, or none as read.
                const bool asRead = space < 0 && !p.root && kept(p.handle);
                if (!(space < 0 && owner && noOwnerAsRead(p)))
                    e.handle(330, asRead ? p.handle : owner ? owner : p.root || !kept(p.handle) ? m_root : p.handle);
                ownerWritten = true;
            } else {
                e.handle(p.code, p.root ? m_root : kept(p.handle) ? p.handle : 0);
            }
            break;
        }
    }
    if (space >= 0)
        writeSpace();
}

void Writer::group(const NcDbGroup* g, std::int64_t owner)
{
    e.str(0, "GROUP");
    e.handle(5, g->objectId().handle());
    keptGroups(g->objectId());
    e.handle(330, owner);
    e.str(100, "AcDbGroup");
    e.str(300, g->description());
    e.integer(70, m_db.foreignData().recordHandles.count(dxfkeys::unnamedGroup(g->objectId().handle())) ? 1 : 0);
    e.integer(71, g->isSelectable() ? 1 : 0);
    for (const NcDbObjectId& id : g->ids())
        if (written(id))
            e.handle(340, id.handle());
}

void Writer::sortentsDictionary(const NcDbBlockTableRecord* btr, const NcDbSortentsTable* table)
{
    static const std::vector<NcDbForeignPair> none;
    const auto& all = m_db.foreignData().recordPairs;
    const auto read = all.find(dxfkeys::sortentsDictionary(btr->objectId().handle()));
    const std::vector<NcDbForeignPair>& pairs = read != all.end() ? read->second : none;
    // The entry names the draw order as an owned object (360), or as some programs write it (350).
    short code = 360;
    for (std::size_t i = 0; i + 1 < pairs.size(); ++i)
        if (pairs[i].code == 3 && pairs[i].text == L"ACAD_SORTENTS" && (pairs[i + 1].code == 350 || pairs[i + 1].code == 360))
            code = pairs[i + 1].code;
    dictionary(pairs, m_sortentsDictionaries.at(btr->objectId()), btr->objectId().handle(), [&] {
        e.str(3, "ACAD_SORTENTS");
        e.handle(code, table->objectId().handle());
    });
}

void Writer::sortents(const NcDbBlockTableRecord* btr, const NcDbSortentsTable* table)
{
    std::vector<NcDbObjectId> appended;
    for (const NcDbObjectId& id : btr->entityIds())
        if (written(id))
            appended.push_back(id);
    std::vector<NcDbObjectId> order;
    for (const NcDbObjectId& id : ncdbDrawOrder(btr->objectId()))
        if (written(id))
            order.push_back(id);
    const std::int64_t dict = m_sortentsDictionaries.at(btr->objectId());
    e.str(0, "SORTENTSTABLE");
    e.handle(5, table->objectId().handle());
    e.handle(330, dict);
    e.str(100, "AcDbSortentsTable");
    e.handle(330, btr->objectId().handle());
    if (const auto* read = entriesAsRead(table, appended, order)) {
        keptPairs(*read);
        return;
    }
    std::vector<std::int64_t> sortHandles;
    for (const NcDbObjectId& id : appended)
        sortHandles.push_back(m_files.of(id.handle()));
    std::sort(sortHandles.begin(), sortHandles.end(), unsignedLess);
    for (std::size_t i = 0; i < order.size() && i < sortHandles.size(); ++i) {
        e.handle(331, order[i].handle());
        e.handle(5, m_files.literal(sortHandles[i]));
    }
}

const std::vector<NcDbForeignPair>* Writer::entriesAsRead(const NcDbSortentsTable* table,
                                                          const std::vector<NcDbObjectId>& written,
                                                          const std::vector<NcDbObjectId>& order)
{
    const auto& all = m_db.foreignData().otherPairs;
    const auto it = all.find(table->objectId().handle());
    if (it == all.end())
        return nullptr;
    const std::optional<std::vector<dxfdraworder::Entry>> entries = dxfdraworder::entriesOf(it->second.pairs());
    if (!entries || order.size() != written.size())
        return nullptr;
    std::vector<std::uint64_t> handles;
    for (const NcDbObjectId& id : written)
        handles.push_back(std::uint64_t(m_files.of(id.handle())));
    const std::unordered_set<std::uint64_t> present(handles.begin(), handles.end());
    for (const dxfdraworder::Entry& entry : *entries)
        if (entry.entity != 0 && !present.count(entry.entity))
            return nullptr;   // an entity listed is no longer written
    const std::vector<std::size_t> drawn = dxfdraworder::drawOrder(handles, *entries);
    for (std::size_t i = 0; i < order.size(); ++i)
        if (written[drawn[i]] != order[i])
            return nullptr;
    it->second.unpack(m_entriesRead);
    return &m_entriesRead;
}

} // namespace dxfwrite
