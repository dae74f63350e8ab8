#pragma once

// Dictionaries of named objects and groups of entities. The drawing's group dictionary holds
// its groups by name (NcDbDatabase::getGroupDictionary).

#include "NcDbObject.h"

#include <map>
#include <unordered_set>

class NcDbDictionaryIterator;

class NcDbDictionary : public NcDbObject {
public:
    NCRX_DECLARE_MEMBERS(NcDbDictionary)
    NCDB_DECLARE_CLONE(NcDbDictionary)
    NcDbDictionary() = default;

    // Needs a write open of the dictionary. A new object joins the dictionary's drawing and is open for
    // write (the caller closes it). An existing key is refused with eDuplicateKey: the old entry stays
    // and the new object is left with the caller.
    Nc::ErrorStatus setAt(const wchar_t* key, NcDbObject* object, NcDbObjectId& id);
    bool has(const wchar_t* key) const;
    bool has(NcDbObjectId id) const;
    Nc::ErrorStatus getAt(const wchar_t* key, NcDbObjectId& id) const;
    Nc::ErrorStatus getAt(const wchar_t* key, NcDbObject*& object, NcDb::OpenMode mode) const;
    Nc::ErrorStatus nameAt(NcDbObjectId id, std::wstring& key) const;
    // Needs a write open; the object stays in the drawing.
    Nc::ErrorStatus remove(const wchar_t* key);
    int numEntries() const;
    // Entries in the order they were added; the caller deletes the iterator.
    NcDbDictionaryIterator* newIterator() const;

    // Entries in the order they were added, erased objects left out.
    std::vector<std::pair<std::wstring, NcDbObjectId>> entries() const;
    // Internal: the file reader adds entries of objects already in the drawing.
    void addEntryInternal(const std::wstring& key, NcDbObjectId id);

private:
    NcDbDictionary(const NcDbDictionary&) = default;
    std::vector<std::pair<std::wstring, NcDbObjectId>> m_entries;
};

class NcDbDictionaryIterator {
public:
    explicit NcDbDictionaryIterator(std::vector<std::pair<std::wstring, NcDbObjectId>> entries) : m_entries(std::move(entries)) {}
    bool done() const { return m_pos >= m_entries.size(); }
    bool next() { ++m_pos; return !done(); }
    std::wstring name() const { return done() ? std::wstring() : m_entries[m_pos].first; }
    NcDbObjectId objectId() const { return done() ? NcDbObjectId() : m_entries[m_pos].second; }
    Nc::ErrorStatus getObject(NcDbObject*& object, NcDb::OpenMode mode) const;

private:
    std::vector<std::pair<std::wstring, NcDbObjectId>> m_entries;
    std::size_t m_pos = 0;
};

class NcDbGroup : public NcDbObject {
public:
    NCRX_DECLARE_MEMBERS(NcDbGroup)
    NCDB_DECLARE_CLONE(NcDbGroup)
    NcDbGroup() = default;
    explicit NcDbGroup(const wchar_t* description, bool selectable = true)
        : m_description(description ? description : L""), m_selectable(selectable) {}

    // Ids in the order appended; an id already in the group is refused.
    Nc::ErrorStatus append(NcDbObjectId id);
    Nc::ErrorStatus append(const NcDbObjectIdArray& ids);
    int numEntities() const { return int(m_ids.size()); }
    int allEntityIds(NcDbObjectIdArray& ids) const;
    bool has(NcDbObjectId id) const;
    std::wstring description() const { return m_description; }
    void setDescription(const wchar_t* text) { m_description = text ? text : L""; }
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable) { m_selectable = selectable; }
    // The key under which the group dictionary holds it ("" when it holds none).
    std::wstring name() const;

    const std::vector<NcDbObjectId>& ids() const { return m_ids; }
    // Internal: the file reader gives the members read at once, having refused any twice.
    void setIdsInternal(std::vector<NcDbObjectId> ids);

private:
    NcDbGroup(const NcDbGroup&) = default;
    std::wstring m_description;
    bool m_selectable = true;
    std::vector<NcDbObjectId> m_ids;
    std::unordered_set<NcDbObjectId> m_members;   // the ids of m_ids, for the test of each append
};
