/*
 * Keeps dictionaries of named objects and groups of entities, both as lists of object ids resolved
 * through the registry. Erasing an object does not touch these lists; lookups by key and listings
 * leave it out through live() instead. A group does not store its name but asks its owner
 * dictionary for the key. getGroupDictionary makes the drawing's dictionary when it is first
 * needed.
 */
#include "NcDbDatabase.h"
#include "NcDbGroup.h"
#include "ObjectRegistry.h"

#include <QString>

#include <algorithm>

NCRX_DEFINE_MEMBERS(NcDbDictionary, NcDbObject)
NCRX_DEFINE_MEMBERS(NcDbGroup, NcDbObject)

namespace {

NcDbObject* live(NcDbObjectId id)
{
    NcDbObject* o = ncdbregistry::find(id.handle());
    return o && !o->isErased() ? o : nullptr;
}

} // namespace

// ---------------------------------------------------------------- dictionary

Nc::ErrorStatus NcDbDictionary::setAt(const wchar_t* key, NcDbObject* object, NcDbObjectId& id)
{
    if (!key || !*key || !object)
        return Nc::eInvalidInput;
    if (!isWriteEnabled())
        return Nc::eNotOpenForWrite;
    // Only entries of live objects count here, so the key of an erased group can be used again.
    if (has(key))
        return Nc::eDuplicateKey;
    if (object->database()) {
        if (object->database() != database())
            return Nc::eAlreadyInDb;
        id = object->objectId();
    } else {
        if (!database())
            return Nc::eNoDatabase;
        // A new object joins the database here and is left open for write, so the caller can go on
        // filling it and must close it.
        id = database()->addObject(object, objectId());
        NcDbObject::Internal::setWriteOpen(object, true);
    }
    m_entries.emplace_back(key, id);
    return Nc::eOk;
}

bool NcDbDictionary::has(const wchar_t* key) const
{
    NcDbObjectId id;
    return getAt(key, id) == Nc::eOk;
}

bool NcDbDictionary::has(NcDbObjectId id) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e.second == id && live(id); });
}

Nc::ErrorStatus NcDbDictionary::getAt(const wchar_t* key, NcDbObjectId& id) const
{
    if (!key)
        return Nc::eInvalidInput;
    // Keys compare without regard to case, as symbol names do.
    const QString wanted = QString::fromWCharArray(key);
    for (const auto& [name, entry] : m_entries)
        if (live(entry) && QString::fromStdWString(name).compare(wanted, Qt::CaseInsensitive) == 0) {
            id = entry;
            return Nc::eOk;
        }
    return Nc::eKeyNotFound;
}

Nc::ErrorStatus NcDbDictionary::getAt(const wchar_t* key, NcDbObject*& object, NcDb::OpenMode mode) const
{
    object = nullptr;
    NcDbObjectId id;
    const Nc::ErrorStatus es = getAt(key, id);
    return es != Nc::eOk ? es : ncdbOpenObject(object, id, mode);
}

Nc::ErrorStatus NcDbDictionary::nameAt(NcDbObjectId id, std::wstring& key) const
{
    // Unlike in getAt, an erased object's entry still matches; with several keys for one id the
    // first added wins.
    for (const auto& [name, entry] : m_entries)
        if (entry == id) {
            key = name;
            return Nc::eOk;
        }
    return Nc::eKeyNotFound;
}

Nc::ErrorStatus NcDbDictionary::remove(const wchar_t* key)
{
    if (!isWriteEnabled())
        return Nc::eNotOpenForWrite;
    NcDbObjectId id;
    if (getAt(key, id) != Nc::eOk)
        return Nc::eKeyNotFound;
    m_entries.erase(std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e.second == id; }));
    return Nc::eOk;
}

int NcDbDictionary::numEntries() const { return int(entries().size()); }

std::vector<std::pair<std::wstring, NcDbObjectId>> NcDbDictionary::entries() const
{
    std::vector<std::pair<std::wstring, NcDbObjectId>> out;
    for (const auto& e : m_entries)
        if (live(e.second))
            out.push_back(e);
    return out;
}

// The iterator gets a copy of the live entries, so later additions do not show in it; the caller
// owns it.
NcDbDictionaryIterator* NcDbDictionary::newIterator() const { return new NcDbDictionaryIterator(entries()); }

// Nothing is checked: neither an empty or repeated key nor write access.
void NcDbDictionary::addEntryInternal(const std::wstring& key, NcDbObjectId id) { m_entries.emplace_back(key, id); }

Nc::ErrorStatus NcDbDictionaryIterator::getObject(NcDbObject*& object, NcDb::OpenMode mode) const
{
    object = nullptr;
    if (done())
        return Nc::eInvalidIndex;
    return ncdbOpenObject(object, objectId(), mode);
}

// ---------------------------------------------------------------- group

Nc::ErrorStatus NcDbGroup::append(NcDbObjectId id)
{
    if (id.isNull())
        return Nc::eNullObjectId;
    // A group not yet in a database can be filled without being open for write.
    if (database() && !isWriteEnabled())
        return Nc::eNotOpenForWrite;
    // The set refuses repeats without a search through the list, while m_ids keeps the order of
    // adding.
    if (!m_members.insert(id).second)
        return Nc::eAlreadyInDb;
    m_ids.push_back(id);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbGroup::append(const NcDbObjectIdArray& ids)
{
    // Stops at the first refused id; those before it stay in the group.
    for (const NcDbObjectId& id : ids)
        if (const Nc::ErrorStatus es = append(id); es != Nc::eOk)
            return es;
    return Nc::eOk;
}

int NcDbGroup::allEntityIds(NcDbObjectIdArray& ids) const
{
    ids.removeAll();
    // Erased members are left out of the result but stay in m_ids, and has() still finds them.
    for (const NcDbObjectId& id : m_ids)
        if (live(id))
            ids.append(id);
    return ids.length();
}

bool NcDbGroup::has(NcDbObjectId id) const { return m_members.count(id) != 0; }

void NcDbGroup::setIdsInternal(std::vector<NcDbObjectId> ids)
{
    m_ids = std::move(ids);
    // Built from m_ids because ids has just been moved from.
    m_members = std::unordered_set<NcDbObjectId>(m_ids.begin(), m_ids.end());
}

std::wstring NcDbGroup::name() const
{
    std::wstring key;
    if (auto* dict = NcDbDictionary::cast(ncdbregistry::find(ownerId().handle())))
        dict->nameAt(objectId(), key);
    return key;
}

// ---------------------------------------------------------------- the drawing's group dictionary

Nc::ErrorStatus NcDbDatabase::getGroupDictionary(NcDbDictionary*& dictionary, NcDb::OpenMode mode)
{
    dictionary = nullptr;
    auto* existing = NcDbDictionary::cast(ncdbregistry::find(m_groupDictionary));
    // A handle that finds nothing, an object of another type, one of another database or an erased
    // one leads to a new dictionary.
    if (!existing || existing->database() != this || existing->isErased()) {
        auto* created = new NcDbDictionary;
        NcDbObjectId id;
        addNcDbObject(id, created);
        // Closed first, so that it can be opened below in the mode the caller asked for.
        created->close();
        m_groupDictionary = id.handle();
    }
    return ncdbOpenNcDbObject(dictionary, NcDbObjectId(m_groupDictionary), mode);
}

NcDbObjectId NcDbDatabase::groupDictionaryId() const
{
    // Creates nothing: the id is null while the drawing has no group dictionary.
    auto* existing = NcDbDictionary::cast(ncdbregistry::find(m_groupDictionary));
    return existing && existing->database() == this ? NcDbObjectId(m_groupDictionary) : NcDbObjectId();
}
