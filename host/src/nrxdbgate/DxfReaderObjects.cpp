// The OBJECTS section: dictionaries, groups, draw orders.

#include "DxfDrawOrder.h"
#include "DxfReading.h"

#include <tuple>
#include <unordered_set>

namespace dxfread {

void Reader::objects()
{
    std::vector<DictionaryRecord> dictionaries;
    std::unordered_map<std::int64_t, GroupRecord> groups;
    // The objects kept as read, by the line they were read at: which dictionaries are kept is
    // known only at the section's end, and all are kept then, in the order read.
    std::vector<std::tuple<int, NcDbForeignRecord, std::int64_t>> keptAsRead;
    Record r;
    readRecord(r);
    while (r.type != "ENDSEC") {
        if (r.type == "EOF" || r.type == "SECTION")
            fail(r.line, QStringLiteral("ожидалось «0 ENDSEC» (конец раздела)"));
        const std::int64_t handle = r.ownHandle();
        if (handle)
            m_db.foreignData().objectsOrder.push_back(handle);
        if (r.type == "DICTIONARY") {
            DictionaryRecord d;
            d.handle = handle;
            d.line = r.line;
            if (const Pair* o = r.find(330))
                d.owner = toHandle(*o);
            std::wstring key;
            bool haveKey = false;
            for (std::size_t i = 0; i < r.xdataStart; ++i) {
                const Pair& p = r.pairs[i];
                if (p.code == 3) {
                    key = text(p);
                    haveKey = true;
                } else if ((p.code == 350 || p.code == 360) && haveKey) {
                    d.entries.emplace_back(key, toHandle(p));
                    haveKey = false;
                }
            }
            d.record = foreignRecord(r);
            dictionaries.push_back(std::move(d));
        } else if (r.type == "GROUP") {
            GroupRecord g;
            g.line = r.line;
            g.description = str(r, 300);
            g.selectable = integer(r, 71, 1) != 0;
            g.anonymous = integer(r, 70) == 1;
            g.groups = groupsOf(r);
            for (std::size_t i = 0; i < r.xdataStart; ++i)
                if (r.pairs[i].code == 340)
                    g.members.push_back(toHandle(r.pairs[i]));
            groups[handle] = std::move(g);
        } else if (r.type == "SORTENTSTABLE") {
            sortentsTable(r);
        } else if (!isStructural(r.type)) {
            keptAsRead.emplace_back(r.line, foreignRecord(r), handle);
        }
        readRecord(r);
    }
    // The group dictionary: the "ACAD_GROUP" entry of the root dictionary.
    // The root dictionary is the first one that has no owner.
    const auto root = std::find_if(dictionaries.begin(), dictionaries.end(),
                                   [](const DictionaryRecord& d) { return d.owner == 0; });
    std::int64_t groupDictionary = 0;
    if (root != dictionaries.end())
        for (const auto& [key, h] : root->entries)
            if (key == L"ACAD_GROUP")
                groupDictionary = h;
    // The root dictionary, the group dictionary and the draw orders' dictionaries are the
    // drawing's own; every other dictionary is kept as read, and the root's entries that
    // name kept objects stay in the root.
    if (root != dictionaries.end()) {
        m_rootHandle = root->handle;
        m_db.foreignData().rootHandle = root->handle;
        m_db.foreignData().recordPairs[dxfkeys::kRootDictionary] = root->record.pairs;
        noteHighest(root->handle);
    }
    if (groupDictionary)
        m_db.foreignData().recordHandles["GROUPS"] = groupDictionary;
    for (const DictionaryRecord& d : dictionaries)
        if (groupDictionary && d.handle == groupDictionary && (root == dictionaries.end() || &d != &*root))
            m_db.foreignData().recordPairs[dxfkeys::kGroupDictionary] = d.record.pairs;
    for (auto d = dictionaries.begin(); d != dictionaries.end(); ++d) {
        const bool sortents = std::any_of(d->entries.begin(), d->entries.end(),
                                          [](const auto& entry) { return entry.first == L"ACAD_SORTENTS"; });
        // A block's extension dictionary holding its draw order and more (its geolocation) is
        // kept as read: the draw order is then written into it.
        const bool more = sortents && d->entries.size() > 1;
        if (sortents && d->handle && !mapped(d->owner).isNull()) {
            const std::string block = std::to_string(mapped(d->owner).handle());
            m_db.foreignData().recordHandles["SORTENTS " + block] = d->handle;
            if (more)
                m_db.foreignData().recordHandles["SORTENTS KEPT " + block] = d->handle;
            if (!refersToExtensionDictionary(mapped(d->owner)))
                m_db.foreignData().recordHandles[dxfkeys::sortentsUnreferenced(mapped(d->owner).handle())] = 0;
            if (!more)
                m_db.foreignData().recordPairs[dxfkeys::sortentsDictionary(mapped(d->owner).handle())] = d->record.pairs;
            noteHighest(d->handle);
        }
        if (d != root && (d->handle != groupDictionary || groupDictionary == 0) && (!sortents || more))
            keptAsRead.emplace_back(d->line, std::move(d->record), d->handle);
    }
    std::stable_sort(keptAsRead.begin(), keptAsRead.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    for (auto& [line, record, handle] : keptAsRead)
        keepObject(std::move(record), handle);
    if (root != dictionaries.end())
        for (const auto& [key, h] : root->entries) {
            const NcDbObjectId id = key == L"ACAD_GROUP" ? NcDbObjectId() : mapped(h);
            if (NcDbForeignObject::cast(ncdbregistry::find(id.handle())))
                m_db.foreignData().namedObjects.emplace_back(key, id);
        }
    for (const DictionaryRecord& d : dictionaries) {
        if (d.handle != groupDictionary || groupDictionary == 0 || d.entries.empty())
            continue;
        if (!m_db.groupDictionaryId().isNull())
            fail(d.line, QStringLiteral("второй словарь групп"));
        auto* dict = make<NcDbDictionary>();
        NcDbObjectId dictId;
        m_db.addNcDbObject(dictId, dict);
        adopted(dict);
        noteHandle(d.handle, dict);
        m_db.setGroupDictionaryIdInternal(dictId);
        for (const auto& [entry, h] : d.entries) {
            const std::wstring key(entry.c_str());   // a name ends at its first NUL, as the dictionary takes it
            auto it = groups.find(h);
            if (it == groups.end())
                fail(d.line, QStringLiteral("группа «%1» без объекта группы").arg(shown(key)));
            if (key.empty() || dict->has(key.c_str()))
                fail(it->second.line, QStringLiteral("повторяющееся или пустое имя группы «%1»").arg(shown(key)));
            auto* group = make<NcDbGroup>(it->second.description.c_str(), it->second.selectable);
            NcDbObjectId groupId;
            dict->setAt(key.c_str(), group, groupId);
            adopted(group);
            noteHandle(h, group);
            if (it->second.anonymous)
                m_db.foreignData().recordHandles[dxfkeys::unnamedGroup(groupId.handle())] = 0;
            keepPairs(groupId, std::move(it->second.groups));
            // Members are looked up in a set: a group of many entities appended one by one
            // cost the square of their number.
            std::vector<NcDbObjectId> members;
            std::unordered_set<std::int64_t> seen;
            for (std::int64_t member : it->second.members) {
                const NcDbObjectId id = mapped(member);
                if (id.isNull() || !NcDbEntity::cast(ncdbregistry::find(id.handle())))
                    fail(it->second.line, QStringLiteral("группа «%1» ссылается на отсутствующий объект").arg(shown(key)));
                if (!seen.insert(id.handle()).second)
                    fail(it->second.line, QStringLiteral("группа «%1» содержит объект дважды").arg(shown(key)));
                members.push_back(id);
            }
            group->setIdsInternal(std::move(members));
        }
        break;
    }
}

void Reader::sortentsTable(const Record& r)
{
    // The entries (331, each with the sort handle 5 after it) are kept as read: a save writes them
    // back while the order they give is the one to save (see dxfdraworder).
    std::int64_t block = 0;
    bool afterSubclass = false;
    std::vector<NcDbForeignPair> entries;
    for (std::size_t i = 0; i < r.xdataStart; ++i) {
        const Pair& p = r.pairs[i];
        if (p.code == 100 && p.value == "AcDbSortentsTable")
            afterSubclass = true;
        else if (afterSubclass && p.code == 330 && block == 0)
            block = toHandle(p);
        else if (afterSubclass && p.code == 331) {
            for (std::size_t k = i; k <= i + 1 && k < r.xdataStart && (k == i || r.pairs[k].code == 5); ++k) {
                toHandle(r.pairs[k]);   // refuses what is no handle
                NcDbForeignPair kept;
                kept.code = short(r.pairs[k].code);
                kept.value = std::string(r.pairs[k].value);
                entries.push_back(std::move(kept));
            }
            const std::int64_t handle = toHandle(p);
            if (handle != 0 && mapped(handle).isNull())
                fail(p.line, QStringLiteral("порядок прорисовки отсутствующего объекта"));
        }
    }
    auto* btr = NcDbBlockTableRecord::cast(ncdbregistry::find(mapped(block).handle()));
    if (!btr)
        fail(r.line, QStringLiteral("порядок прорисовки отсутствующего блока"));
    if (!btr->sortentsTableId().isNull())
        fail(r.line, QStringLiteral("второй порядок прорисовки одного блока"));
    std::vector<std::uint64_t> handles;
    std::unordered_set<std::uint64_t> inBlock;
    for (const NcDbObjectId& id : btr->entityIds()) {
        const NcDbObject* o = ncdbregistry::find(id.handle());
        handles.push_back(o ? std::uint64_t(NcDbObject::Internal::fileHandle(o)) : 0);
        inBlock.insert(handles.back());
    }
    const std::optional<std::vector<dxfdraworder::Entry>> listed = dxfdraworder::entriesOf(entries);
    for (const dxfdraworder::Entry& entry : *listed)
        if (entry.entity != 0 && !inBlock.count(entry.entity))
            fail(r.line, QStringLiteral("порядок прорисовки объекта другого блока"));
    std::vector<NcDbObjectId> order;
    for (std::size_t place : dxfdraworder::drawOrder(handles, *listed))
        order.push_back(btr->entityIds()[place]);
    auto* table = make<NcDbSortentsTable>();
    table->setBlockIdInternal(btr->objectId());
    table->setOrderInternal(std::move(order));
    const NcDbObjectId id = m_db.addObject(table, btr->objectId());
    adopted(table);
    rememberHandle(r, table);
    btr->setSortentsTableIdInternal(id);
    m_db.foreignData().otherPairs[id.handle()] = std::move(entries);   // for a save of the same order
}

} // namespace dxfread
