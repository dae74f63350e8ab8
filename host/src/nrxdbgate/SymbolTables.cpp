/*
 * Implements the named tables of a drawing, their records and the iterators over both tables and
 * blocks. A table keeps its records' ids in order of addition, erased ones among them, and beside
 * that an index from upper-cased name to id, which add() extends and reindex() builds anew after a
 * renaming. Both lists hold ids, and the objects are reached through the registry by handle. New
 * records and entities go through checks first, are then given to the database, and are left open
 * for writing. Iterators walk the live id lists by position, so they depend on the table or block
 * they were made from.
 */
#include "NcDbSymbolTable.h"
#include "NcDbBlockReference.h"
#include "NcDbDatabase.h"
#include "NcDbTexts.h"
#include "ObjectRegistry.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

NCRX_DEFINE_MEMBERS(NcDbSymbolTableRecord, NcDbObject)
NCRX_DEFINE_MEMBERS(NcDbSymbolTable, NcDbObject)
NCRX_DEFINE_MEMBERS(NcDbBlockTableRecord, NcDbSymbolTableRecord)
NCRX_DEFINE_MEMBERS(NcDbBlockTable, NcDbSymbolTable)
NCRX_DEFINE_MEMBERS(NcDbLayerTableRecord, NcDbSymbolTableRecord)
NCRX_DEFINE_MEMBERS(NcDbLayerTable, NcDbSymbolTable)
NCRX_DEFINE_MEMBERS(NcDbLinetypeTableRecord, NcDbSymbolTableRecord)
NCRX_DEFINE_MEMBERS(NcDbLinetypeTable, NcDbSymbolTable)
NCRX_DEFINE_MEMBERS(NcDbUCSTableRecord, NcDbSymbolTableRecord)
NCRX_DEFINE_MEMBERS(NcDbUCSTable, NcDbSymbolTable)
NCRX_DEFINE_MEMBERS(NcDbViewportTableRecord, NcDbSymbolTableRecord)
NCRX_DEFINE_MEMBERS(NcDbViewportTable, NcDbSymbolTable)

namespace {

// Names are compared without case: Latin and Cyrillic letters alike. Most names are ASCII, whose
// letters need no look-up in the locale's tables.
wchar_t upperLetter(wchar_t c)
{
    if (c < 0x80)
        return c >= L'a' && c <= L'z' ? wchar_t(c - (L'a' - L'A')) : c;
    return wchar_t(std::towupper(c));
}

// Null gives an empty text, since a std::wstring can't be made from a null pointer.
std::wstring upper(const wchar_t* s)
{
    std::wstring r = s ? s : L"";
    for (wchar_t& c : r)
        c = upperLetter(c);
    return r;
}

} // namespace

// ---------------------------------------------------------------- names

bool ncdbSymbolNameRefuses(wchar_t c)
{
    return c < 32 || std::wcschr(L"<>/\\\":;?*|,=`", c) != nullptr;
}

// A star is accepted just as the first character and when `starNames` allows it: "*U1" can pass,
// "A*1" can't. The length limit is 255 characters, and a space may stand inside the name but not
// at either end.
bool ncdbIsValidSymbolName(const wchar_t* name, bool starNames)
{
    if (!name || !*name)
        return false;
    const std::size_t size = std::wcslen(name);
    if (size > 255 || name[0] == L' ' || name[size - 1] == L' ')
        return false;
    for (std::size_t i = 0; i < size; ++i)
        if (ncdbSymbolNameRefuses(name[i]) && !(name[i] == L'*' && i == 0 && starNames))
            return false;
    return true;
}

// ---------------------------------------------------------------- records

Nc::ErrorStatus NcDbSymbolTableRecord::getName(const wchar_t*& name) const
{
    name = m_name.c_str();
    return Nc::eOk;
}

Nc::ErrorStatus NcDbSymbolTableRecord::getName(std::wstring& name) const
{
    name = m_name;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbSymbolTableRecord::setName(const wchar_t* name)
{
    if (!ncdbIsValidSymbolName(name, acceptsStarNames()))
        return Nc::eInvalidSymbolTableName;
    const std::wstring n(name);
    if (isWriteEnabled() == false)
        return Nc::eNotOpenForWrite;
    // A record not yet in a table has no table to ask, so its name is checked for duplicates when
    // add() takes it.
    auto* table = NcDbSymbolTable::cast(ncdbregistry::find(ownerId().handle()));
    NcDbObjectId other;
    // The lookup ignores case, so renaming "Walls" to "WALLS" finds the record itself, which is no
    // duplicate. An erased record may take a name in use, because reindex() leaves it out of the
    // index.
    if (table && !isErased() && table->getAt(name, other) == Nc::eOk && other != objectId())
        return Nc::eDuplicateRecordName;
    m_name = n;
    nameChanged();
    // The index still has the old name as a key; a rebuild drops it and enters the new one, at the
    // cost of a pass over all records of the table.
    if (table)
        table->reindex();
    return Nc::eOk;
}

Nc::ErrorStatus NcDbSymbolTableRecord::setNameAsRead(const std::wstring& name)
{
    // Wider than setName(): up to 2048 characters, with the punctuation that one refuses, but no
    // control characters. It is limited to records outside a database, so no index needs renewing
    // here.
    if (name.empty() || name.size() > 2048 || database()
        || std::any_of(name.begin(), name.end(), [](wchar_t c) { return c < 32; }))
        return Nc::eInvalidSymbolTableName;
    m_name = name;
    nameChanged();
    return Nc::eOk;
}

// ---------------------------------------------------------------- tables

NcDbObjectId NcDbSymbolTable::lookup(const wchar_t* name, bool getErased) const
{
    // Names are looked up for nearly every entity opened for writing: the key's room is kept.
    thread_local std::wstring key;
    // assign() reuses the room the string already has. The text must be folded just as upper()
    // folds the index's keys, or names would not be found.
    key.assign(name ? name : L"");
    for (wchar_t& c : key)
        c = upperLetter(c);
    auto it = m_byName.find(key);
    if (it != m_byName.end())
        return it->second;
    // The index comes first, so a name found there wins over an erased record of the same name.
    if (getErased) {
        // Searched from the end, so that of several erased records with one name the one added
        // last is found.
        for (auto rit = m_records.rbegin(); rit != m_records.rend(); ++rit) {
            auto* r = NcDbSymbolTableRecord::cast(ncdbregistry::find(rit->handle()));
            // upper() builds a string of its own and leaves the shared `key` as it is.
            if (r && upper(r->getName().c_str()) == key)
                return *rit;
        }
    }
    return NcDbObjectId();
}

bool NcDbSymbolTable::has(const wchar_t* name) const { return !lookup(name, false).isNull(); }

// A linear search through the records; an erased record's id is still in the list but counts as
// not there.
bool NcDbSymbolTable::has(NcDbObjectId id) const
{
    return std::find(m_records.begin(), m_records.end(), id) != m_records.end() && !id.isErased();
}

Nc::ErrorStatus NcDbSymbolTable::getAt(const wchar_t* name, NcDbObjectId& id, bool getErased) const
{
    id = lookup(name, getErased);
    return id.isNull() ? Nc::eKeyNotFound : Nc::eOk;
}

// `openErased` serves twice: it lets the lookup find erased records and lets the opening accept
// them.
Nc::ErrorStatus NcDbSymbolTable::getAt(const wchar_t* name, NcDbSymbolTableRecord*& record, NcDb::OpenMode mode,
                                       bool openErased) const
{
    record = nullptr;
    const NcDbObjectId id = lookup(name, openErased);
    if (id.isNull())
        return Nc::eKeyNotFound;
    return ncdbOpenNcDbObject(record, id, mode, openErased);
}

Nc::ErrorStatus NcDbSymbolTable::add(NcDbSymbolTableRecord* record)
{
    NcDbObjectId id;
    return add(id, record);
}

// Everything is checked before anything changes, so after an error the record is still outside the
// database and the caller's to delete, and `id` is as it was.
Nc::ErrorStatus NcDbSymbolTable::add(NcDbObjectId& id, NcDbSymbolTableRecord* record)
{
    if (!record)
        return Nc::eNullObjectPointer;
    if (!database())
        return Nc::eNoDatabase;
    if (!isWriteEnabled())
        return Nc::eNotOpenForWrite;
    if (record->database())
        return Nc::eAlreadyInDb;
    if (!record->isKindOf(recordClass()))
        return Nc::eNotThatKindOfClass;
    // Only an empty name is refused here; the characters are not checked again, since
    // setNameAsRead() lets through names that setName() would not.
    if (record->getName().empty())
        return Nc::eInvalidSymbolTableName;
    if (has(record->getName().c_str()))
        return Nc::eDuplicateRecordName;
    id = database()->addObject(record, objectId());
    m_records.push_back(id);
    // The index must learn the name now, as no reindex() follows.
    m_byName[upper(record->getName().c_str())] = id;
    // The caller gets the record back open for writing and has to close it.
    NcDbObject::Internal::setWriteOpen(record, true);
    return Nc::eOk;
}

// Erased records stay in m_records but get no key. Should two live records share a name, the later
// one takes the key.
void NcDbSymbolTable::reindex()
{
    m_byName.clear();
    for (const NcDbObjectId& id : m_records) {
        auto* r = NcDbSymbolTableRecord::cast(ncdbregistry::find(id.handle()));
        if (r && !r->isErased())
            m_byName[upper(r->getName().c_str())] = id;
    }
}

Nc::ErrorStatus NcDbSymbolTable::newIterator(NcDbSymbolTableIterator*& iterator, bool atBeginning, bool skipDeleted) const
{
    // The caller owns the iterator. It keeps a pointer to this table, which must outlive it.
    iterator = new NcDbSymbolTableIterator(this);
    iterator->start(atBeginning, skipDeleted);
    return Nc::eOk;
}

// ---------------------------------------------------------------- table iterator

void NcDbSymbolTableIterator::skip(bool forward)
{
    const auto& ids = m_table->recordIds();
    // Ends on a record that is not erased or just outside the list, at -1 or at its size. With A,
    // B (erased), C, going forward from 1 stops at 2 and going backward stops at 0.
    while (m_skipDeleted && m_pos >= 0 && m_pos < int(ids.size()) && ids[m_pos].isErased())
        m_pos += forward ? 1 : -1;
}

void NcDbSymbolTableIterator::start(bool atBeginning, bool skipDeleted)
{
    m_skipDeleted = skipDeleted;
    // In an empty table this is 0 or -1, and done() holds for both.
    m_pos = atBeginning ? 0 : int(m_table->recordIds().size()) - 1;
    skip(atBeginning);
}

void NcDbSymbolTableIterator::step(bool forward, bool skipDeleted)
{
    // The choice replaces the one given to start().
    m_skipDeleted = skipDeleted;
    m_pos += forward ? 1 : -1;
    skip(forward);
}

// The size is read anew each time, so records added during a walk are reached too.
bool NcDbSymbolTableIterator::done() const { return m_pos < 0 || m_pos >= int(m_table->recordIds().size()); }

Nc::ErrorStatus NcDbSymbolTableIterator::getRecordId(NcDbObjectId& id) const
{
    if (done())
        return Nc::eInvalidIndex;
    id = m_table->recordIds()[m_pos];
    return Nc::eOk;
}

Nc::ErrorStatus NcDbSymbolTableIterator::getRecord(NcDbSymbolTableRecord*& record, NcDb::OpenMode mode,
                                                   bool openErased) const
{
    NcDbObjectId id;
    const Nc::ErrorStatus es = getRecordId(id);
    // Past the end the caller's pointer is cleared, so it can't keep the record of an earlier
    // step.
    if (es != Nc::eOk) {
        record = nullptr;
        return es;
    }
    return ncdbOpenNcDbObject(record, id, mode, openErased);
}

// Goes to the record even if it is erased, as no skipping follows. An id not found leaves the
// position unchanged.
Nc::ErrorStatus NcDbSymbolTableIterator::seek(NcDbObjectId id)
{
    const auto& ids = m_table->recordIds();
    for (int i = 0; i < int(ids.size()); ++i)
        if (ids[i] == id) {
            m_pos = i;
            return Nc::eOk;
        }
    return Nc::eKeyNotFound;
}

// ---------------------------------------------------------------- block table records

NcDbBlockTableRecord::NcDbBlockTableRecord(const NcDbBlockTableRecord& other)
    : NcDbSymbolTableRecord(other), m_origin(other.m_origin), m_comments(other.m_comments),
      m_dynProperties(other.m_dynProperties), m_dynDefinition(other.m_dynDefinition)
{
    // Entities are not copied here: cloning copies them one by one into the new database.
}

Nc::ErrorStatus NcDbBlockTableRecord::appendNcDbEntity(NcDbEntity* entity)
{
    NcDbObjectId id;
    return appendNcDbEntity(id, entity);
}

Nc::ErrorStatus NcDbBlockTableRecord::appendNcDbEntity(NcDbObjectId& id, NcDbEntity* entity)
{
    if (!entity)
        return Nc::eNullObjectPointer;
    if (!database())
        return Nc::eNoDatabase;
    if (!isWriteEnabled())
        return Nc::eNotOpenForWrite;
    if (entity->database())
        return Nc::eAlreadyInDb;
    // An entity that was never given a layer or colour takes the drawing's defaults.
    if (!entity->hasLayer()) {
        // The defaults may replace a colour the caller chose before appending, so it is copied
        // first and put back after.
        const NcCmColor color = entity->color();
        const bool colorSet = entity->hasColor();
        entity->setDatabaseDefaults(database());
        if (colorSet)
            entity->setColor(color, false);
    }
    // From here the database holds the entity, with this block as its owner. The id is then listed
    // in m_entities, where draw order and iterators look for it.
    id = database()->addObject(entity, objectId());
    m_entities.push_back(id);
    NcDbObject::Internal::setWriteOpen(entity, true);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbBlockTableRecord::newIterator(NcDbBlockTableRecordIterator*& iterator, bool atBeginning,
                                                  bool skipDeleted) const
{
    iterator = new NcDbBlockTableRecordIterator(this);
    iterator->start(atBeginning, skipDeleted);
    return Nc::eOk;
}

// No list of references is kept: every object of the drawing is looked at, so the cost grows with
// the drawing and not with the number of references. Both flags are ignored.
Nc::ErrorStatus NcDbBlockTableRecord::getBlockReferenceIds(NcDbObjectIdArray& ids, bool, bool) const
{
    ids.removeAll();
    NcDbDatabase* db = database();
    if (!db)
        return Nc::eNoDatabase;
    for (std::size_t i = 0; i < db->objectCount(); ++i) {
        auto* ref = NcDbBlockReference::cast(db->objectAt(i));
        if (ref && !ref->isErased() && ref->blockTableRecord() == objectId())
            ids.append(ref->objectId());
    }
    return Nc::eOk;
}

bool NcDbBlockTableRecord::isLayout() const
{
    const std::wstring n = upper(getName().c_str());
    // Model space must match in full, while paper space needs just the beginning: "*Paper_Space0"
    // is a layout, "*Model_Space1" is not. rfind() from position 0 tests the beginning alone.
    return n == L"*MODEL_SPACE" || n.rfind(L"*PAPER_SPACE", 0) == 0;
}

// A name with a star that is no layout's, such as "*U12".
bool NcDbBlockTableRecord::isAnonymous() const
{
    const std::wstring n = getName();
    return !n.empty() && n[0] == L'*' && !isLayout();
}

bool NcDbBlockTableRecord::hasAttributeDefinitions() const
{
    // Looked for at each call, so erasing the last definition shows at once.
    for (const NcDbObjectId& id : m_entities) {
        NcDbObject* o = ncdbregistry::find(id.handle());
        if (o && !o->isErased() && NcDbAttributeDefinition::cast(o))
            return true;
    }
    return false;
}

Nc::ErrorStatus NcDbBlockTableRecord::addDynamicProperty(const NcDbDynBlockPropertyDefinition& definition)
{
    // The four types accepted are 1 for text, 40 for a real, 70 for a 16-bit and 90 for a 32-bit
    // integer, as typeMatches below pairs them.
    const short t = definition.type;
    if (definition.name.empty() || (t != 1 && t != 40 && t != 70 && t != 90))
        return Nc::eInvalidInput;
    // Compared exactly, unlike symbol names: "Width" and "width" are two properties.
    for (const auto& p : m_dynProperties)
        if (p.name == definition.name)
            return Nc::eDuplicateKey;
    // No value is converted: a 32-bit integer is refused for type 70 even if it would fit.
    auto typeMatches = [t](const NcDbEvalVariant& v) {
        return (t == 1 && v.isText()) || (t == 40 && v.isReal()) || (t == 70 && v.isInt16()) || (t == 90 && v.isInt32());
    };
    if (!typeMatches(definition.defaultValue))
        return Nc::eInvalidInput;
    // An empty list of allowed values means no restriction. Otherwise the default must be one of
    // them: with 10.0 and 20.0 allowed, a default of 15.0 gives eNotAllowedValue. The loop runs to
    // its end even after a match, because each allowed value's type has to be checked.
    bool defaultAllowed = definition.allowedValues.empty();
    for (const NcDbEvalVariant& v : definition.allowedValues) {
        if (!typeMatches(v))
            return Nc::eInvalidInput;
        defaultAllowed = defaultAllowed || v.isSameValue(definition.defaultValue);
    }
    if (!defaultAllowed)
        return Nc::eNotAllowedValue;
    m_dynProperties.push_back(definition);
    return Nc::eOk;
}

// ---------------------------------------------------------------- block iterator

void NcDbBlockTableRecordIterator::skip(bool forward)
{
    const auto& ids = m_record->entityIds();
    // The bounds are tested before the id is read, so a run of erased entities at either end stops
    // the loop outside the list.
    while (m_skipDeleted && m_pos >= 0 && m_pos < int(ids.size()) && ids[m_pos].isErased())
        m_pos += forward ? 1 : -1;
}

void NcDbBlockTableRecordIterator::start(bool atBeginning, bool skipDeleted)
{
    m_skipDeleted = skipDeleted;
    // An empty block starts at 0 or -1, both of which done() takes as the end.
    m_pos = atBeginning ? 0 : int(m_record->entityIds().size()) - 1;
    skip(atBeginning);
}

void NcDbBlockTableRecordIterator::step(bool forward, bool skipDeleted)
{
    m_skipDeleted = skipDeleted;
    m_pos += forward ? 1 : -1;
    skip(forward);
}

bool NcDbBlockTableRecordIterator::done() const { return m_pos < 0 || m_pos >= int(m_record->entityIds().size()); }

Nc::ErrorStatus NcDbBlockTableRecordIterator::getEntityId(NcDbObjectId& id) const
{
    if (done())
        return Nc::eInvalidIndex;
    id = m_record->entityIds()[m_pos];
    return Nc::eOk;
}

Nc::ErrorStatus NcDbBlockTableRecordIterator::getEntity(NcDbEntity*& entity, NcDb::OpenMode mode, bool openErased) const
{
    NcDbObjectId id;
    const Nc::ErrorStatus es = getEntityId(id);
    if (es != Nc::eOk) {
        entity = nullptr;
        return es;
    }
    return ncdbOpenNcDbObject(entity, id, mode, openErased);
}

// As with tables, an erased entity can be the target and a failed search keeps the position.
Nc::ErrorStatus NcDbBlockTableRecordIterator::seek(NcDbObjectId id)
{
    const auto& ids = m_record->entityIds();
    for (int i = 0; i < int(ids.size()); ++i)
        if (ids[i] == id) {
            m_pos = i;
            return Nc::eOk;
        }
    return Nc::eKeyNotFound;
}

// ---------------------------------------------------------------- layers, viewports

Nc::ErrorStatus NcDbLayerTableRecord::setColorIndex(int index)
{
    // 0 and 256 are refused as well; the layer keeps its former colour.
    if (index < 1 || index > 255)
        return Nc::eInvalidColorIndex;
    m_color.setColorIndex(index);
    return Nc::eOk;
}

Nc::ErrorStatus NcDbViewportTableRecord::setUcs(NcDbObjectId ucsRecordId)
{
    auto* ucs = NcDbUCSTableRecord::cast(ncdbregistry::find(ucsRecordId.handle()));
    if (!ucs || ucs->isErased())
        return Nc::eKeyNotFound;
    // The handle is kept together with a copy of the origin and axes, so a later change to the UCS
    // record does not reach the viewport until this is called again.
    m_ucs = ucsRecordId.handle();
    m_ucsOrigin = ucs->origin();
    m_ucsX = ucs->xAxis();
    m_ucsY = ucs->yAxis();
    return Nc::eOk;
}

Nc::ErrorStatus NcDbViewportTableRecord::setUcs(const NcGePoint3d& origin, const NcGeVector3d& xAxis,
                                                const NcGeVector3d& yAxis)
{
    // Just a zero length is refused; the axes are otherwise stored as given, neither scaled nor
    // made perpendicular.
    if (xAxis.isZeroLength() || yAxis.isZeroLength())
        return Nc::eInvalidInput;
    // No record stands behind these values, so a handle left from an earlier call must go.
    m_ucs = 0;
    m_ucsOrigin = origin;
    m_ucsX = xAxis;
    m_ucsY = yAxis;
    return Nc::eOk;
}

// Gives the stored copies and never looks up the record, so it works alike after either setUcs(),
// even if the record has since been erased.
void NcDbViewportTableRecord::getUcs(NcGePoint3d& origin, NcGeVector3d& xAxis, NcGeVector3d& yAxis) const
{
    origin = m_ucsOrigin;
    xAxis = m_ucsX;
    yAxis = m_ucsY;
}
