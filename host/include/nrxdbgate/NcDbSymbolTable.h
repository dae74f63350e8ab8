#pragma once

// Symbol tables and their records: blocks, layers, line types, coordinate systems and viewports.
// Names are unique ignoring case; iteration follows creation order.

#include "NcDbDynBlockDefinition.h"
#include "NcDbObject.h"

#include <unordered_map>

class NcDbEntity;
class NcDbBlockTableRecordIterator;
class NcDbSortentsTable;

// The one rule for the names of symbol table records, for every table and for
// the code that builds names for them.
// A character no name may hold: a control character or one of < > / \ " : ; ? * | , = `
// ("*" only begins the names of layouts and anonymous blocks).
bool ncdbSymbolNameRefuses(wchar_t c);
// A valid name: not empty, at most 255 characters, no blank at either end and
// no refused character, except a leading "*" where starNames allows it.
bool ncdbIsValidSymbolName(const wchar_t* name, bool starNames = false);

class NcDbSymbolTableRecord : public NcDbObject {
public:
    NCRX_DECLARE_MEMBERS(NcDbSymbolTableRecord)

    Nc::ErrorStatus getName(const wchar_t*& name) const;
    Nc::ErrorStatus getName(std::wstring& name) const;
    std::wstring getName() const { return m_name; }
    // Refuses a name that ncdbIsValidSymbolName refuses (block records also
    // take the "*" names of layouts and anonymous blocks).
    Nc::ErrorStatus setName(const wchar_t* name);
    // A name as a drawing file holds it, for a record not yet in a table: the file format allows
    // names a user may not give (a layer of an attached reference, "SITE|WALLS"; a leading blank).
    // Only an empty name or one with a control character is refused.
    Nc::ErrorStatus setNameAsRead(const std::wstring& name);
    bool isDependent() const { return false; }

protected:
    NcDbSymbolTableRecord() = default;
    NcDbSymbolTableRecord(const NcDbSymbolTableRecord&) = default;
    virtual bool acceptsStarNames() const { return false; }
    // Called once the record has another name.
    virtual void nameChanged() {}

private:
    std::wstring m_name;
};

class NcDbSymbolTableIterator;

class NcDbSymbolTable : public NcDbObject {
public:
    NCRX_DECLARE_MEMBERS(NcDbSymbolTable)

    bool has(const wchar_t* name) const;
    bool has(NcDbObjectId id) const;
    Nc::ErrorStatus getAt(const wchar_t* name, NcDbObjectId& id, bool getErased = false) const;
    Nc::ErrorStatus getAt(const wchar_t* name, NcDbSymbolTableRecord*& record, NcDb::OpenMode mode,
                          bool openErased = false) const;
    // Needs a write open; duplicates (ignoring case) are refused and the record stays with the caller.
    Nc::ErrorStatus add(NcDbSymbolTableRecord* record);
    Nc::ErrorStatus add(NcDbObjectId& id, NcDbSymbolTableRecord* record);
    Nc::ErrorStatus newIterator(NcDbSymbolTableIterator*& iterator, bool atBeginning = true, bool skipDeleted = true) const;

    // All record ids in creation order, erased included (for the file writer and the iterators).
    const std::vector<NcDbObjectId>& recordIds() const { return m_records; }
    // The database calls this when a record changes its name or is erased.
    void reindex();
    // Which records the table takes.
    virtual const NcRxClass* recordClass() const = 0;

protected:
    NcDbSymbolTable() = default;
    NcDbSymbolTable(const NcDbSymbolTable&) = default;
    NcDbObjectId lookup(const wchar_t* name, bool getErased) const;

private:
    std::vector<NcDbObjectId> m_records;
    std::unordered_map<std::wstring, NcDbObjectId> m_byName;   // upper-cased names of live records
};

class NcDbSymbolTableIterator {
public:
    virtual ~NcDbSymbolTableIterator() = default;
    void start(bool atBeginning = true, bool skipDeleted = true);
    void step(bool forward = true, bool skipDeleted = true);
    bool done() const;
    Nc::ErrorStatus getRecordId(NcDbObjectId& id) const;
    Nc::ErrorStatus getRecord(NcDbSymbolTableRecord*& record, NcDb::OpenMode mode = NcDb::kForRead,
                              bool openErased = false) const;
    Nc::ErrorStatus seek(NcDbObjectId id);

protected:
    friend class NcDbSymbolTable;
    explicit NcDbSymbolTableIterator(const NcDbSymbolTable* table) : m_table(table) {}
    void skip(bool forward);
    const NcDbSymbolTable* m_table;
    int m_pos = 0;
    bool m_skipDeleted = true;
};

template <class Record, class Iterator>
class NcDbTypedSymbolTable;

template <class Record>
class NcDbTypedSymbolTableIterator : public NcDbSymbolTableIterator {
public:
    using NcDbSymbolTableIterator::getRecord;
    Nc::ErrorStatus getRecord(Record*& record, NcDb::OpenMode mode = NcDb::kForRead, bool openErased = false) const
    {
        NcDbObjectId id;
        const Nc::ErrorStatus es = getRecordId(id);
        if (es != Nc::eOk) {
            record = nullptr;
            return es;
        }
        return ncdbOpenNcDbObject(record, id, mode, openErased);
    }

protected:
    template <class, class>
    friend class NcDbTypedSymbolTable;
    explicit NcDbTypedSymbolTableIterator(const NcDbSymbolTable* table) : NcDbSymbolTableIterator(table) {}
};

template <class Record, class Iterator>
class NcDbTypedSymbolTable : public NcDbSymbolTable {
public:
    using NcDbSymbolTable::getAt;
    using NcDbSymbolTable::newIterator;
    using NcDbSymbolTable::add;
    Nc::ErrorStatus getAt(const wchar_t* name, Record*& record, NcDb::OpenMode mode, bool openErased = false) const
    {
        NcDbObjectId id = lookup(name, openErased);
        if (id.isNull()) {
            record = nullptr;
            return Nc::eKeyNotFound;
        }
        return ncdbOpenNcDbObject(record, id, mode, openErased);
    }
    Nc::ErrorStatus newIterator(Iterator*& iterator, bool atBeginning = true, bool skipDeleted = true) const
    {
        // Made as the typed iterator itself: a base iterator must not be cast down to it.
        iterator = new Iterator(this);
        iterator->start(atBeginning, skipDeleted);
        return Nc::eOk;
    }
    const NcRxClass* recordClass() const override { return Record::desc(); }

protected:
    NcDbTypedSymbolTable() = default;
    NcDbTypedSymbolTable(const NcDbTypedSymbolTable&) = default;
};

// ---------------------------------------------------------------- blocks

class NcDbBlockTableRecord : public NcDbSymbolTableRecord {
public:
    NCRX_DECLARE_MEMBERS(NcDbBlockTableRecord)
    NCDB_DECLARE_CLONE(NcDbBlockTableRecord)
    NcDbBlockTableRecord() = default;

    // Needs a write open of the record; the entity is then open for write and must be closed.
    Nc::ErrorStatus appendNcDbEntity(NcDbObjectId& id, NcDbEntity* entity);
    Nc::ErrorStatus appendNcDbEntity(NcDbEntity* entity);
    // Entities in append order.
    Nc::ErrorStatus newIterator(NcDbBlockTableRecordIterator*& iterator, bool atBeginning = true,
                                bool skipDeleted = true) const;
    const std::vector<NcDbObjectId>& entityIds() const { return m_entities; }

    // References to this block (direct ones; directOnly is accepted for form's sake).
    Nc::ErrorStatus getBlockReferenceIds(NcDbObjectIdArray& ids, bool directOnly = true, bool forceValidity = false) const;

    bool isAnonymous() const;   // "*U…", "*D…" and the like
    bool isLayout() const;      // model and paper spaces
    bool hasAttributeDefinitions() const;
    NcGePoint3d origin() const { return m_origin; }
    void setOrigin(const NcGePoint3d& origin) { m_origin = origin; }
    std::wstring comments() const { return m_comments; }
    void setComments(const wchar_t* text) { m_comments = text ? text : L""; }

    // Dynamic blocks: a named definition declares typed properties; an anonymous instance made from it
    // knows that definition.
    bool isDynamicBlock() const { return !m_dynProperties.empty(); }
    const std::vector<NcDbDynBlockPropertyDefinition>& dynamicProperties() const { return m_dynProperties; }
    // Refuses a duplicate name, a type other than 1, 40, 70, 90, or a default outside the allowed list.
    Nc::ErrorStatus addDynamicProperty(const NcDbDynBlockPropertyDefinition& definition);
    void setDynamicProperties(std::vector<NcDbDynBlockPropertyDefinition> properties) { m_dynProperties = std::move(properties); }
    NcDbObjectId dynamicBlockDefinitionId() const { return NcDbObjectId(m_dynDefinition); }
    void setDynamicBlockDefinitionId(NcDbObjectId id) { m_dynDefinition = id.handle(); }

    // The draw order of the block; creating it needs a write open of the record.
    Nc::ErrorStatus getSortentsTable(NcDbSortentsTable*& table, NcDb::OpenMode mode, bool createIfNecessary = false);
    NcDbObjectId sortentsTableId() const;   // null while the block has none
    void setSortentsTableIdInternal(NcDbObjectId id) { m_sortents = id.handle(); }

    // Internal: the database keeps the list of entities.
    std::vector<NcDbObjectId>& mutableEntityIds() { return m_entities; }

protected:
    bool acceptsStarNames() const override { return true; }

private:
    NcDbBlockTableRecord(const NcDbBlockTableRecord& other);
    std::vector<NcDbObjectId> m_entities;
    NcGePoint3d m_origin;
    std::wstring m_comments;
    std::vector<NcDbDynBlockPropertyDefinition> m_dynProperties;
    std::int64_t m_dynDefinition = 0;
    std::int64_t m_sortents = 0;
};

class NcDbBlockTableRecordIterator {
public:
    void start(bool atBeginning = true, bool skipDeleted = true);
    void step(bool forward = true, bool skipDeleted = true);
    bool done() const;
    Nc::ErrorStatus getEntityId(NcDbObjectId& id) const;
    Nc::ErrorStatus getEntity(NcDbEntity*& entity, NcDb::OpenMode mode = NcDb::kForRead, bool openErased = false) const;
    Nc::ErrorStatus seek(NcDbObjectId id);

private:
    friend class NcDbBlockTableRecord;
    explicit NcDbBlockTableRecordIterator(const NcDbBlockTableRecord* record) : m_record(record) {}
    void skip(bool forward);
    const NcDbBlockTableRecord* m_record;
    int m_pos = 0;
    bool m_skipDeleted = true;
};

using NcDbBlockTableIterator = NcDbTypedSymbolTableIterator<NcDbBlockTableRecord>;

class NcDbBlockTable : public NcDbTypedSymbolTable<NcDbBlockTableRecord, NcDbBlockTableIterator> {
public:
    NCRX_DECLARE_MEMBERS(NcDbBlockTable)
    NCDB_DECLARE_CLONE(NcDbBlockTable)
    NcDbBlockTable() = default;
};

#define NCDB_MODEL_SPACE L"*Model_Space"
#define NCDB_PAPER_SPACE L"*Paper_Space"

// ---------------------------------------------------------------- layers

class NcDbLayerTableRecord : public NcDbSymbolTableRecord {
public:
    NCRX_DECLARE_MEMBERS(NcDbLayerTableRecord)
    NCDB_DECLARE_CLONE(NcDbLayerTableRecord)
    NcDbLayerTableRecord() { m_color.setColorIndex(7); }

    NcCmColor color() const { return m_color; }
    void setColor(const NcCmColor& color) { m_color = color; }
    int colorIndex() const { return m_color.colorIndex(); }
    Nc::ErrorStatus setColorIndex(int index);   // 1..255
    bool isLocked() const { return m_locked; }
    void setIsLocked(bool locked) { m_locked = locked; }
    bool isOff() const { return m_off; }
    void setIsOff(bool off) { m_off = off; }
    bool isFrozen() const { return m_frozen; }
    void setIsFrozen(bool frozen) { m_frozen = frozen; }
    bool isHidden() const { return m_hidden; }
    void setIsHidden(bool hidden) { m_hidden = hidden; }
    NcDbObjectId linetypeObjectId() const { return NcDbObjectId(m_linetype); }
    void setLinetypeObjectId(NcDbObjectId id) { m_linetype = id.handle(); }
    // The name as the entities on the layer hold it: given to each without looking it up again.
    const NcDbSharedName& sharedName() const { return m_sharedName; }

private:
    NcDbLayerTableRecord(const NcDbLayerTableRecord&) = default;
    void nameChanged() override
    {
        const wchar_t* name = nullptr;
        getName(name);
        m_sharedName = NcDbSharedName(name);
    }
    NcDbSharedName m_sharedName;
    NcCmColor m_color;
    bool m_locked = false, m_off = false, m_frozen = false, m_hidden = false;
    std::int64_t m_linetype = 0;
};

using NcDbLayerTableIterator = NcDbTypedSymbolTableIterator<NcDbLayerTableRecord>;

class NcDbLayerTable : public NcDbTypedSymbolTable<NcDbLayerTableRecord, NcDbLayerTableIterator> {
public:
    NCRX_DECLARE_MEMBERS(NcDbLayerTable)
    NCDB_DECLARE_CLONE(NcDbLayerTable)
    NcDbLayerTable() = default;
};

// ---------------------------------------------------------------- line types

class NcDbLinetypeTableRecord : public NcDbSymbolTableRecord {
public:
    NCRX_DECLARE_MEMBERS(NcDbLinetypeTableRecord)
    NCDB_DECLARE_CLONE(NcDbLinetypeTableRecord)
    NcDbLinetypeTableRecord() = default;
    std::wstring comments() const { return m_comments; }
    void setComments(const wchar_t* text) { m_comments = text ? text : L""; }

private:
    NcDbLinetypeTableRecord(const NcDbLinetypeTableRecord&) = default;
    std::wstring m_comments;
};

using NcDbLinetypeTableIterator = NcDbTypedSymbolTableIterator<NcDbLinetypeTableRecord>;

class NcDbLinetypeTable : public NcDbTypedSymbolTable<NcDbLinetypeTableRecord, NcDbLinetypeTableIterator> {
public:
    NCRX_DECLARE_MEMBERS(NcDbLinetypeTable)
    NCDB_DECLARE_CLONE(NcDbLinetypeTable)
    NcDbLinetypeTable() = default;
};

// ---------------------------------------------------------------- named coordinate systems

class NcDbUCSTableRecord : public NcDbSymbolTableRecord {
public:
    NCRX_DECLARE_MEMBERS(NcDbUCSTableRecord)
    NCDB_DECLARE_CLONE(NcDbUCSTableRecord)
    NcDbUCSTableRecord() = default;

    NcGePoint3d origin() const { return m_origin; }
    void setOrigin(const NcGePoint3d& origin) { m_origin = origin; }
    NcGeVector3d xAxis() const { return m_xAxis; }
    void setXAxis(const NcGeVector3d& axis) { m_xAxis = axis; }
    NcGeVector3d yAxis() const { return m_yAxis; }
    void setYAxis(const NcGeVector3d& axis) { m_yAxis = axis; }

private:
    NcDbUCSTableRecord(const NcDbUCSTableRecord&) = default;
    NcGePoint3d m_origin;
    NcGeVector3d m_xAxis = NcGeVector3d::kXAxis;
    NcGeVector3d m_yAxis = NcGeVector3d::kYAxis;
};

using NcDbUCSTableIterator = NcDbTypedSymbolTableIterator<NcDbUCSTableRecord>;

class NcDbUCSTable : public NcDbTypedSymbolTable<NcDbUCSTableRecord, NcDbUCSTableIterator> {
public:
    NCRX_DECLARE_MEMBERS(NcDbUCSTable)
    NCDB_DECLARE_CLONE(NcDbUCSTable)
    NcDbUCSTable() = default;
};

// ---------------------------------------------------------------- model-space viewports ("*ACTIVE")

class NcDbViewportTableRecord : public NcDbSymbolTableRecord {
public:
    NCRX_DECLARE_MEMBERS(NcDbViewportTableRecord)
    NCDB_DECLARE_CLONE(NcDbViewportTableRecord)
    NcDbViewportTableRecord() = default;

    NcGePoint2d centerPoint() const { return m_center; }
    void setCenterPoint(const NcGePoint2d& p) { m_center = p; }
    double height() const { return m_height; }
    void setHeight(double h) { m_height = h; }
    double width() const { return m_width; }
    void setWidth(double w) { m_width = w; }
    NcGeVector3d viewDirection() const { return m_viewDirection; }
    void setViewDirection(const NcGeVector3d& v) { m_viewDirection = v; }
    NcGePoint3d target() const { return m_target; }
    void setTarget(const NcGePoint3d& p) { m_target = p; }

    // The coordinate system of the viewport: a named one, or origin and axes of its own.
    Nc::ErrorStatus setUcs(NcDbObjectId ucsRecordId);
    Nc::ErrorStatus setUcs(const NcGePoint3d& origin, const NcGeVector3d& xAxis, const NcGeVector3d& yAxis);
    NcDbObjectId ucsName() const { return NcDbObjectId(m_ucs); }
    void getUcs(NcGePoint3d& origin, NcGeVector3d& xAxis, NcGeVector3d& yAxis) const;

protected:
    bool acceptsStarNames() const override { return true; }   // "*ACTIVE"

private:
    NcDbViewportTableRecord(const NcDbViewportTableRecord&) = default;
    NcGePoint2d m_center;
    double m_height = 100, m_width = 100;
    NcGeVector3d m_viewDirection = NcGeVector3d::kZAxis;
    NcGePoint3d m_target;
    std::int64_t m_ucs = 0;
    NcGePoint3d m_ucsOrigin;
    NcGeVector3d m_ucsX = NcGeVector3d::kXAxis, m_ucsY = NcGeVector3d::kYAxis;
};

using NcDbViewportTableIterator = NcDbTypedSymbolTableIterator<NcDbViewportTableRecord>;

class NcDbViewportTable : public NcDbTypedSymbolTable<NcDbViewportTableRecord, NcDbViewportTableIterator> {
public:
    NCRX_DECLARE_MEMBERS(NcDbViewportTable)
    NCDB_DECLARE_CLONE(NcDbViewportTable)
    NcDbViewportTable() = default;
};
