#pragma once

// Drawing objects and entities: identity, the open/close discipline, layer, colour and line type.

#include "NcCmColor.h"
#include "NcDbObjectId.h"
#include "NcDbSharedName.h"
#include "NcGeMatrix3d.h"
#include "NcRxObject.h"
#include "ncdb.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NcDbDatabase;
struct resbuf;

// The bounding box of an entity.
class NcDbExtents {
public:
    NcDbExtents();
    NcDbExtents(const NcGePoint3d& minPoint, const NcGePoint3d& maxPoint) : m_min(minPoint), m_max(maxPoint) {}
    NcGePoint3d minPoint() const { return m_min; }
    NcGePoint3d maxPoint() const { return m_max; }
    bool isValid() const { return m_min.x <= m_max.x; }
    void addPoint(const NcGePoint3d& p);
    void addExt(const NcDbExtents& e);
    void expandBy(const NcGeVector3d& v);
    void transformBy(const NcGeMatrix3d& m);

private:
    NcGePoint3d m_min, m_max;
};

class NcDbObject : public NcRxObject {
public:
    NCRX_DECLARE_MEMBERS(NcDbObject)
    NcDbObject()
        : m_handle(0), m_readers(0), m_writer(0), m_erased(0), m_inArena(0), m_fileHandleAside(0), m_owner(0),
          m_ownerAside(0), m_database(0), m_xdataInArena(0), m_entityColorSet(0), m_entityVisible(1)
    {
    }
    ~NcDbObject() override;

    NcDbObjectId objectId() const { return NcDbObjectId(std::int64_t(m_handle)); }
    NcDbObjectId ownerId() const { return NcDbObjectId(m_ownerAside ? ownerAside() : std::int64_t(m_owner)); }
    NcDbDatabase* database() const { return s_databases[m_database]; }
    bool isErased() const { return m_erased; }
    bool isReadEnabled() const { return !m_database || m_readers > 0 || m_writer; }
    bool isWriteEnabled() const { return !m_database || m_writer; }
    bool isNewObject() const { return !m_database; }

    // Ends one open; an object that belongs to no database is the caller's and is left alone.
    Nc::ErrorStatus close();
    // Needs a write open; erasing a block reference erases its attributes too.
    Nc::ErrorStatus erase(bool erasing = true);
    Nc::ErrorStatus upgradeOpen();
    Nc::ErrorStatus downgradeOpen();

    // Extended data: a list of items that starts with 1001 and the application name.
    resbuf* xData(const wchar_t* appName = nullptr) const;   // caller releases with ncutRelRb
    Nc::ErrorStatus setXData(const resbuf* xdata);

    // A copy of the object outside any database (used by cloning).
    virtual NcDbObject* clone() const = 0;

    // Internal bookkeeping of the database; not for callers.
    struct XDataItem {
        short code = 0;
        std::wstring text;
        double values[3] = {0, 0, 0};
        std::int64_t integer = 0;
        // The texts of its reals as a file wrote them, a line each (a point's read without its z
        // has two), where the host writes them otherwise ("50" for "50.0"): written so while they
        // are the values.
        std::string reals;
    };
    // The items of one object unpacked: held packed, they take a tenth of the room (every mark of a
    // position has some). The list is one the calling thread keeps for reuse and takes back when
    // this ends (on that thread), so that asking costs no allocation; lists held at once are each
    // their own.
    class XDataList {
    public:
        using Spare = std::vector<std::unique_ptr<std::vector<XDataItem>>>;
        XDataList() = default;
        XDataList(XDataList&& other) noexcept
            : m_items(std::move(other.m_items)), m_shown(other.m_shown), m_spare(other.m_spare)
        {
        }
        XDataList& operator=(XDataList&&) = delete;
        ~XDataList()
        {
            if (m_items)
                m_spare->push_back(std::move(m_items));
        }
        // What points into the list is asked of a held list only: asked of the one a call returns,
        // it would point into a list given back when the statement ends.
        const std::vector<XDataItem>& items() const& { return *m_shown; }
        const std::vector<XDataItem>& items() const&& = delete;
        std::vector<XDataItem>::const_iterator begin() const& { return items().begin(); }
        std::vector<XDataItem>::const_iterator begin() const&& = delete;
        std::vector<XDataItem>::const_iterator end() const& { return items().end(); }
        std::vector<XDataItem>::const_iterator end() const&& = delete;
        const XDataItem& operator[](std::size_t i) const& { return items()[i]; }
        const XDataItem& operator[](std::size_t i) const&& = delete;
        std::size_t size() const { return m_shown->size(); }
        bool empty() const { return m_shown->empty(); }

    private:
        friend class NcDbObject;
        std::unique_ptr<std::vector<XDataItem>> m_items;
        const std::vector<XDataItem>* m_shown = &noXData();   // m_items, or none
        Spare* m_spare = nullptr;   // the asking thread's lists to reuse
    };
    struct Internal;
    XDataList xDataItems() const;
    void setXDataItems(const XDataItem* items, std::size_t count);
    void setXDataItems(const std::vector<XDataItem>& items) { setXDataItems(items.data(), items.size()); }
    void setXDataItems(const XDataList& items) { setXDataItems(items.items()); }

    // Handles (process-wide, see ncdbregistry::newHandle) are held in this many bits.
    static constexpr int kHandleBits = 40;
    // The drawings living at once are numbered in this many bits.
    static constexpr int kDatabaseBits = 16;
    // Read opens held at once at most: one more is refused.
    static constexpr std::uint32_t kMostReaders = (std::uint32_t(1) << 20) - 1;

protected:
    NcDbObject(const NcDbObject& other);
    NcDbObject& operator=(const NcDbObject&) = delete;
    virtual void onErase(bool erasing);

private:
    friend struct Internal;
    static const std::vector<XDataItem>& noXData();
    // An owner, or a handle in the drawing's file, too wide for the room it has here: held aside,
    // by the object, as few are.
    std::int64_t ownerAside() const;
    std::int64_t fileHandleAside() const;
    void setAside(bool owner, std::int64_t value);
    void dropAside();

    // The drawings living, by the number their objects hold (see ncdbregistry::numberDatabase);
    // number 0 is none.
    static NcDbDatabase* s_databases[std::size_t(1) << kDatabaseBits];

    // A drawing holds its objects by the million: the bookkeeping is packed into two words.
    // The items packed (see XDataPacked.cpp); most objects have none. The object's own allocation,
    // or, for an object read from a file, room in its drawing's arena (m_xdataInArena).
    char* m_xdata = nullptr;
    std::uint64_t m_handle : kHandleBits;
    std::uint64_t m_readers : 20;
    std::uint64_t m_writer : 1;
    std::uint64_t m_erased : 1;
    std::uint64_t m_inArena : 1;            // made in its drawing's room for objects (see ObjectArena.h)
    std::uint64_t m_fileHandleAside : 1;    // the file handle is held aside (see m_fileHandle)
    std::uint64_t m_owner : kHandleBits;    // its handle, or 0 when m_ownerAside
    std::uint64_t m_ownerAside : 1;
    std::uint64_t m_database : kDatabaseBits;   // its drawing's number, 0 for none (the caller's)
    std::uint64_t m_xdataInArena : 1;           // m_xdata is room in the drawing's arena, not its own

protected:
    // The entity's flags (see NcDbEntity), in the room of the word above.
    std::uint64_t m_entityColorSet : 1;   // a colour or layer was given
    std::uint64_t m_entityVisible : 1;

private:
    // The handle the object has in its drawing's file: as read, or given by the first save; 0 for
    // none yet (or held aside, when wider). A copy has none. Last, so that a derived class's small
    // fields fill the room after it.
    std::uint32_t m_fileHandle = 0;
};

class NcDbEntity : public NcDbObject {
public:
    NCRX_DECLARE_MEMBERS(NcDbEntity)
    NcDbEntity() = default;

    std::wstring layer() const { return m_layer; }
    // The layer's and the line type's names as held, without a copy (empty for none set, and for
    // "ByLayer"): a save names them at each of a drawing's entities.
    const std::wstring& layerHeld() const { return m_layer.str(); }
    const std::wstring& linetypeHeld() const { return m_linetype.str(); }
    NcDbObjectId layerId() const;
    // Refuses a layer that the drawing (the entity's own, else the working one) does not have.
    Nc::ErrorStatus setLayer(const wchar_t* name, bool doSubents = true, bool allowHiddenLayer = false);
    Nc::ErrorStatus setLayer(NcDbObjectId layerId, bool doSubents = true, bool allowHiddenLayer = false);

    int colorIndex() const;   // 256 (by layer) until set
    Nc::ErrorStatus setColorIndex(int color, bool doSubents = true);   // 0..256
    NcCmColor color() const { return NcCmColor::fromPacked(m_color); }
    Nc::ErrorStatus setColor(const NcCmColor& color, bool doSubents = true);

    std::wstring linetype() const { return m_linetype.empty() ? std::wstring(L"ByLayer") : m_linetype.str(); }
    NcDbObjectId linetypeId() const;
    Nc::ErrorStatus setLinetype(const wchar_t* name, bool doSubents = true);
    Nc::ErrorStatus setLinetype(NcDbObjectId linetypeId, bool doSubents = true);

    bool visibility() const { return m_entityVisible; }
    void setVisibility(bool visible) { m_entityVisible = visible; }

    // Current layer, colour by layer, line type by layer of the database (the working one when null).
    void setDatabaseDefaults(NcDbDatabase* db = nullptr);
    // Layer, colour, line type and visibility of another entity.
    Nc::ErrorStatus setPropertiesFrom(const NcDbEntity* other, bool doSubents = true);

    virtual Nc::ErrorStatus transformBy(const NcGeMatrix3d& xform);
    virtual Nc::ErrorStatus getGeomExtents(NcDbExtents& extents) const;

    // True until a colour or layer was given: appending then applies the database defaults.
    bool hasLayer() const { return !m_layer.empty(); }
    bool hasColor() const { return m_entityColorSet; }

protected:
    NcDbEntity(const NcDbEntity& other) = default;
    // Passes layer, colour or line type on to the entity's own parts (attributes of a block reference).
    enum SubentProperty { kSubentLayer = 1, kSubentColor = 2, kSubentLinetype = 4 };
    virtual void applyToSubents(int /*properties*/) {}

private:
    // Its flags are NcDbObject's (m_entityColorSet, m_entityVisible). The colour first: it takes the
    // room after NcDbObject's last field.
    std::uint32_t m_color = NcCmColor().packed();   // see NcCmColor::packed()
    NcDbSharedName m_layer;
    NcDbSharedName m_linetype;
};

// Walks the objects an object owns (the attributes of a block reference).
class NcDbObjectIterator {
public:
    explicit NcDbObjectIterator(std::vector<NcDbObjectId> ids) : m_ids(std::move(ids)) {}
    void start(bool atEnd = false);
    void step(bool backwards = false, bool skipErased = true);
    bool done() const { return m_pos < 0 || m_pos >= int(m_ids.size()); }
    NcDbObjectId objectId() const { return done() ? NcDbObjectId() : m_ids[m_pos]; }
    NcDbEntity* entity() const;   // without opening: for a quick look only
    bool seek(NcDbObjectId id);

private:
    void skipErasedForward();
    void skipErasedBackward();
    std::vector<NcDbObjectId> m_ids;
    int m_pos = 0;
};

// Opens an object by id. Fails with eNotThatKindOfClass when it is not of the class asked for,
// eWasErased for erased objects (unless openErased), eOnLockedLayer for a write open of an entity on
// a locked layer, eWasOpenForWrite / eWasOpenForRead when the opens would conflict.
Nc::ErrorStatus ncdbOpenObjectOfClass(NcDbObject*& object, NcDbObjectId id, NcDb::OpenMode mode, bool openErased,
                                      const NcRxClass* cls);

template <class T>
inline Nc::ErrorStatus ncdbOpenNcDbObject(T*& object, NcDbObjectId id, NcDb::OpenMode mode, bool openErased = false)
{
    NcDbObject* opened = nullptr;
    const Nc::ErrorStatus es = ncdbOpenObjectOfClass(opened, id, mode, openErased, T::desc());
    object = es == Nc::eOk ? static_cast<T*>(opened) : nullptr;
    return es;
}

inline Nc::ErrorStatus ncdbOpenObject(NcDbObject*& object, NcDbObjectId id, NcDb::OpenMode mode, bool openErased = false)
{
    return ncdbOpenNcDbObject(object, id, mode, openErased);
}

inline Nc::ErrorStatus ncdbOpenNcDbEntity(NcDbEntity*& entity, NcDbObjectId id, NcDb::OpenMode mode, bool openErased = false)
{
    return ncdbOpenNcDbObject(entity, id, mode, openErased);
}

// Closes an open object when it goes out of scope.
template <class T>
class NcDbObjectPointer {
public:
    NcDbObjectPointer(NcDbObjectId id, NcDb::OpenMode mode, bool openErased = false)
    {
        m_status = ncdbOpenNcDbObject(m_object, id, mode, openErased);
    }
    ~NcDbObjectPointer()
    {
        if (m_object)
            m_object->close();
    }
    NcDbObjectPointer(const NcDbObjectPointer&) = delete;
    NcDbObjectPointer& operator=(const NcDbObjectPointer&) = delete;
    Nc::ErrorStatus openStatus() const { return m_status; }
    T* object() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
    Nc::ErrorStatus m_status = Nc::eNullObjectId;
};

#define NCDB_DECLARE_CLONE(CLASS) \
    NcDbObject* clone() const override { return new CLASS(*this); }
