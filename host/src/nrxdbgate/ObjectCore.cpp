/*
 * Keeps the drawing objects' shared ground: a process-wide table from handle to object, the
 * numbers of open drawings, and the rules for opening, erasing and extending objects. An id holds
 * just a handle, so its questions, the opening of an object and the iterators go through the
 * registry's find. Opening allows either one writer or several readers, and close, upgradeOpen and
 * downgradeOpen move between those states. The drawing numbers and the values held aside are
 * guarded by locks, while the handle table and the list of forgetters have none, so their callers
 * must not use them from several threads at once.
 */
#include "NcDbObject.h"
#include "NcDbDatabase.h"
#include "NcDbDrawingForgetter.h"
#include "NcDbHostApplicationServices.h"
#include "NcDbSymbolTable.h"
#include "MatrixMoves.h"
#include "ObjectRegistry.h"
#include "adsdefs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

// ---------------------------------------------------------------- registry

namespace ncdbregistry {
namespace {

// Handles are handed out in sequence, so the objects sit in pages indexed by handle: a slot per
// object and no hashing. A page goes once its last object has gone.
constexpr int kPageBits = 12;
// 4096 slots to a page: handle 0x1005 lies in page 1, slot 5.
constexpr std::int64_t kPageSize = std::int64_t(1) << kPageBits;

// live counts the filled slots, so that remove knows when the page is empty without scanning it.
struct Page {
    NcDbObject* slots[kPageSize] = {};
    int live = 0;
};

// Never destroyed: databases that live until the process ends may still look objects up.
std::vector<std::unique_ptr<Page>>& pages()
{
    static auto* table = new std::vector<std::unique_ptr<Page>>;
    return *table;
}
// Starting at 0x100 keeps 0 from being handed out, the value a copied object holds until it gets a
// handle.
std::int64_t g_nextHandle = 0x100;

} // namespace

std::int64_t newHandle()
{
    // An object holds its handle in NcDbObject::kHandleBits: a process would make objects for weeks
    // on end, a million a second, to use them all.
    if (g_nextHandle >= (std::int64_t(1) << NcDbObject::kHandleBits)) {
        std::fputs("the drawing objects' handles are used up\n", stderr);
        std::abort();
    }
    return g_nextHandle++;
}

std::int64_t nextHandle()
{
    // Only looks at the next handle; newHandle is what uses it up.
    return g_nextHandle;
}

namespace {

// The numbers of drawings gone, to give again; the next never given.
struct DatabaseNumbers {
    std::mutex lock;
    std::vector<std::uint16_t> free;
    // Starts at 1, because 0 in an object means that it is in no drawing.
    std::uint32_t next = 1;
};

DatabaseNumbers& databaseNumbers()
{
    static auto* numbers = new DatabaseNumbers;
    return *numbers;
}

} // namespace

std::uint16_t numberDatabase(NcDbDatabase* db)
{
    DatabaseNumbers& n = databaseNumbers();
    std::lock_guard<std::mutex> guard(n.lock);
    std::uint16_t number = 0;
    // Numbers given back are used first, the latest first, so the limit applies to drawings open
    // together and not to all ever opened.
    if (!n.free.empty()) {
        number = n.free.back();
        n.free.pop_back();
    } else if (n.next < (std::uint32_t(1) << NcDbObject::kDatabaseBits)) {
        number = std::uint16_t(n.next++);
    } else {
        // An object holds its drawing's number in NcDbObject::kDatabaseBits.
        std::fputs("too many drawings are open at once\n", stderr);
        std::abort();
    }
    // Entered while the lock is held, so the number leads to its drawing before the caller can put
    // it into an object.
    NcDbObject::Internal::setDatabase(number, db);
    return number;
}

void forgetDatabase(std::uint16_t number)
{
    DatabaseNumbers& n = databaseNumbers();
    std::lock_guard<std::mutex> guard(n.lock);
    // The entry is cleared before the number becomes free; numberDatabase may hand it out again as
    // soon as the lock is let go.
    NcDbObject::Internal::setDatabase(number, nullptr);
    n.free.push_back(number);
}

void add(std::int64_t handle, NcDbObject* object)
{
    if (handle < 0)
        return;
    auto& table = pages();
    const std::size_t index = std::size_t(handle >> kPageBits);
    // At least doubles the table, so that handles given in sequence do not resize it for each
    // page. New entries are empty pointers until an object needs the page.
    if (index >= table.size())
        table.resize(std::max(index + 1, table.size() * 2));
    if (!table[index])
        table[index] = std::make_unique<Page>();
    Page& page = *table[index];
    NcDbObject*& slot = page.slots[handle & (kPageSize - 1)];
    // Putting another object into a filled slot must not count twice, or the page would never
    // reach zero.
    if (!slot)
        ++page.live;
    slot = object;
}

void remove(std::int64_t handle)
{
    auto& table = pages();
    const std::size_t index = std::size_t(handle >> kPageBits);
    if (handle < 0 || index >= table.size() || !table[index])
        return;
    Page& page = *table[index];
    NcDbObject*& slot = page.slots[handle & (kPageSize - 1)];
    // An empty slot was not counted, so taking it off would free a page that is still in use.
    if (!slot)
        return;
    slot = nullptr;
    // Frees the page but leaves its entry empty, so the indexes of the other pages stay the same.
    if (--page.live == 0)
        table[index].reset();
}

NcDbObject* find(std::int64_t handle)
{
    const auto& table = pages();
    const std::size_t index = std::size_t(handle >> kPageBits);
    // A negative handle would turn into a huge index, and a page may be absent; both give null
    // rather than an error.
    if (handle < 0 || index >= table.size() || !table[index])
        return nullptr;
    return table[index]->slots[handle & (kPageSize - 1)];
}

} // namespace ncdbregistry

// ---------------------------------------------------------------- drawings gone

namespace {

// Never destroyed: a drawing that lives until the process ends may go after the statics made
// before it; a forgetter that is itself a static leaves the list as it goes.
std::vector<NcDbDrawingForgetter*>& forgetters()
{
    static auto* list = new std::vector<NcDbDrawingForgetter*>;
    return *list;
}

} // namespace

NcDbDrawingForgetter::NcDbDrawingForgetter(std::function<void(const NcDbDatabase*)> forget)
    : m_forget(std::move(forget))
{
    // Registers the address of the object itself, so it must stay where it is until its destructor
    // takes it off the list.
    forgetters().push_back(this);
}

NcDbDrawingForgetter::~NcDbDrawingForgetter()
{
    auto& list = forgetters();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void NcDbDrawingForgetter::drawingGoes(const NcDbDatabase* db)
{
    // A forgetter may end (or another begin) while the drawing is forgotten: only those living
    // both when the drawing went and at their turn are called.
    const std::vector<NcDbDrawingForgetter*> round = forgetters();
    // The pointer is looked up in the current list before it is used, since a forgetter that ended
    // during this round must not be touched.
    for (NcDbDrawingForgetter* f : round)
        if (std::find(forgetters().begin(), forgetters().end(), f) != forgetters().end())
            f->m_forget(db);
}

// ---------------------------------------------------------------- classes

bool NcRxClass::isDerivedFrom(const NcRxClass* other) const
{
    // The walk begins at the class itself, so a class counts as derived from itself.
    for (const NcRxClass* c = this; c; c = c->m_parent)
        if (c == other)
            return true;
    return false;
}

NcRxClass* NcRxObject::desc()
{
    static NcRxClass cls(L"NcRxObject", nullptr);
    return &cls;
}
NcRxClass* NcRxObject::isA() const { return desc(); }

NCRX_DEFINE_MEMBERS(NcDbObject, NcRxObject)
NCRX_DEFINE_MEMBERS(NcDbEntity, NcDbObject)

// ---------------------------------------------------------------- ids

const NcDbObjectId NcDbObjectId::kNull;

// An erased object is still registered, so its id remains valid; isErased tells the two apart.
bool NcDbObjectId::isValid() const { return ncdbregistry::find(m_handle) != nullptr; }

bool NcDbObjectId::isErased() const
{
    NcDbObject* o = ncdbregistry::find(m_handle);
    // An id without an object reports false, so false does not mean that the object exists.
    return o && o->isErased();
}

NcDbDatabase* NcDbObjectId::database() const
{
    NcDbObject* o = ncdbregistry::find(m_handle);
    return o ? o->database() : nullptr;
}

NcRxClass* NcDbObjectId::objectClass() const
{
    NcDbObject* o = ncdbregistry::find(m_handle);
    return o ? o->isA() : nullptr;
}

// ---------------------------------------------------------------- extents

NcDbExtents::NcDbExtents()
    : m_min(std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), std::numeric_limits<double>::max()),
      m_max(-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), -std::numeric_limits<double>::max())
{
}

namespace {

// std::fmin and std::fmax as the C library has them (a missing number, NaN, gives way to the
// other; of two equal numbers the second), written out so that they need no call: extents add
// points by the million.
inline double lesser(double a, double b) { return a < b ? a : (a >= b || b == b ? b : a); }
// With a = 3 and b = NaN both comparisons fail and b == b is false, so a is returned. With the two
// exchanged b == b holds and gives 3.
inline double greater(double a, double b) { return a > b ? a : (a <= b || b == b ? b : a); }

} // namespace

void NcDbExtents::addPoint(const NcGePoint3d& p)
{
    // An empty box has its lowest corner at the largest double and its highest at the smallest, so
    // the first point becomes both corners.
    m_min = {lesser(m_min.x, p.x), lesser(m_min.y, p.y), lesser(m_min.z, p.z)};
    m_max = {greater(m_max.x, p.x), greater(m_max.y, p.y), greater(m_max.z, p.z)};
}

void NcDbExtents::addExt(const NcDbExtents& e)
{
    // Adding the reversed corners of an empty box would stretch this one over the whole range of
    // doubles.
    if (!e.isValid())
        return;
    addPoint(e.m_min);
    addPoint(e.m_max);
}

void NcDbExtents::expandBy(const NcGeVector3d& v)
{
    // Joins the box with itself shifted by v, so it grows only towards v: from 0 to 10, a shift of
    // 2 gives 0 to 12 and one of -2 gives -2 to 10. The second line may use the corner already
    // changed by the first, but that corner still lies in the joined box.
    addPoint(m_min + v);
    addPoint(m_max + v);
}

void NcDbExtents::transformBy(const NcGeMatrix3d& m)
{
    if (!isValid())
        return;
    // Copies, because both corners are overwritten below while still being needed.
    const NcGePoint3d a = m_min, b = m_max;
    const auto& e = m.entry;
    // Common for blocks placed unturned, and it spares the work on eight corners.
    if (onlyMoves(m)) {
        // Only moved: the corners that stay the lowest and highest.
        m_min = {a.x + e[0][3], a.y + e[1][3], a.z + e[2][3]};
        m_max = {b.x + e[0][3], b.y + e[1][3], b.z + e[2][3]};
        return;
    }
    // Each product of an entry with a corner's coordinate is found once for the eight corners,
    // which are then summed in the order a point is transformed: the same corners, bit for bit.
    double terms[3][3][2];
    // Indexed by row, axis, then low or high corner: terms[1][0][1] is the part of y that comes
    // from the highest x.
    for (int r = 0; r < 3; ++r) {
        terms[r][0][0] = e[r][0] * a.x;
        terms[r][0][1] = e[r][0] * b.x;
        terms[r][1][0] = e[r][1] * a.y;
        terms[r][1][1] = e[r][1] * b.y;
        terms[r][2][0] = e[r][2] * a.z;
        terms[r][2][1] = e[r][2] * b.z;
    }
    *this = NcDbExtents();
    // The three bits of i choose low or high on each axis: i = 5 takes high x, low y and high z.
    // After a turn any of the eight may be an extreme, so all are added.
    for (int i = 0; i < 8; ++i) {
        const int kx = i & 1, ky = (i >> 1) & 1, kz = (i >> 2) & 1;
        double c[3];
        for (int r = 0; r < 3; ++r)
            c[r] = terms[r][0][kx] + terms[r][1][ky] + terms[r][2][kz] + e[r][3];
        addPoint(NcGePoint3d(c[0], c[1], c[2]));
    }
}

// ---------------------------------------------------------------- objects

NcDbObject::NcDbObject(const NcDbObject& other)
    : NcRxObject(other), m_handle(0), m_readers(0), m_writer(0), m_erased(0), m_inArena(0), m_fileHandleAside(0),
      m_owner(0), m_ownerAside(0), m_database(0), m_xdataInArena(0), m_entityColorSet(other.m_entityColorSet),
      m_entityVisible(other.m_entityVisible)
{
    // A copy takes the extended data along, but no handle, owner, drawing or open state, so it
    // starts as a closed object outside every drawing.
    setXDataItems(other.xDataItems());
}

const std::vector<NcDbObject::XDataItem>& NcDbObject::noXData()
{
    static const auto* none = new std::vector<XDataItem>;
    return *none;
}

NcDbObject::~NcDbObject()
{
    Internal::dropXData(this);
    // The flags spare most objects the lock. Entries left behind would be found by a later object
    // placed at the same address, as they are kept by address.
    if (m_ownerAside || m_fileHandleAside)
        dropAside();
}

namespace {

// Owners and file handles too wide for an object's own room, by object (see NcDbObject::setAside).
// Never destroyed: objects that live until the process ends may still go after it.
struct Aside {
    std::mutex lock;
    std::unordered_map<const NcDbObject*, std::int64_t> owners, fileHandles;
};

Aside& aside()
{
    static auto* held = new Aside;
    return *held;
}

} // namespace

std::int64_t NcDbObject::ownerAside() const
{
    Aside& a = aside();
    std::lock_guard<std::mutex> guard(a.lock);
    const auto it = a.owners.find(this);
    // 0 stands for nothing held, which matches setAside, where 0 drops the entry.
    return it == a.owners.end() ? 0 : it->second;
}

std::int64_t NcDbObject::fileHandleAside() const
{
    Aside& a = aside();
    std::lock_guard<std::mutex> guard(a.lock);
    const auto it = a.fileHandles.find(this);
    return it == a.fileHandles.end() ? 0 : it->second;
}

// Holds the owner (or the file handle) aside; 0 drops it.
void NcDbObject::setAside(bool owner, std::int64_t value)
{
    Aside& a = aside();
    std::lock_guard<std::mutex> guard(a.lock);
    auto& held = owner ? a.owners : a.fileHandles;
    if (value == 0)
        held.erase(this);
    else
        held[this] = value;
    // The flag follows the entry, since the destructor relies on it to know whether there is
    // something to drop.
    if (owner)
        m_ownerAside = value != 0;
    else
        m_fileHandleAside = value != 0;
}

void NcDbObject::dropAside()
{
    Aside& a = aside();
    std::lock_guard<std::mutex> guard(a.lock);
    a.owners.erase(this);
    a.fileHandles.erase(this);
}

// Drawings by number, so that an object needs to hold only the small number; entry 0 stays null
// for objects in no drawing.
NcDbDatabase* NcDbObject::s_databases[std::size_t(1) << NcDbObject::kDatabaseBits] = {};

Nc::ErrorStatus NcDbObject::close()
{
    // Objects in no drawing are not opened, so there is nothing to count down.
    if (!m_database)
        return Nc::eOk;
    // A writer excludes readers, so at most one of the two states is there to end; each close ends
    // one opening.
    if (m_writer) {
        m_writer = false;
        return Nc::eOk;
    }
    if (m_readers > 0) {
        --m_readers;
        return Nc::eOk;
    }
    return Nc::eWasNotOpen;
}

void NcDbObject::onErase(bool) {}

Nc::ErrorStatus NcDbObject::erase(bool erasing)
{
    if (!m_database)
        return Nc::eNotInDatabase;
    if (!m_writer)
        return Nc::eNotOpenForWrite;
    // Erasing twice is an error, but restoring an object that is not erased succeeds without doing
    // anything.
    if (m_erased == erasing)
        return erasing ? Nc::eWasErased : Nc::eOk;
    // Set before onErase and reindex, so that both meet the object in its new state.
    m_erased = erasing;
    onErase(erasing);
    // Does nothing unless the owner is a symbol table; such a table must take its records in again
    // once one has gone or come back.
    if (auto* table = NcDbSymbolTable::cast(ncdbregistry::find(ownerId().handle())))
        table->reindex();
    return Nc::eOk;
}

Nc::ErrorStatus NcDbObject::upgradeOpen()
{
    if (!m_database)
        return Nc::eOk;
    if (m_writer)
        return Nc::eWasOpenForWrite;
    // Only a sole reader may become the writer; with two, the other would be reading while the
    // object changes.
    if (m_readers != 1)
        return m_readers == 0 ? Nc::eWasNotOpen : Nc::eWasOpenForRead;
    m_readers = 0;
    m_writer = true;
    return Nc::eOk;
}

Nc::ErrorStatus NcDbObject::downgradeOpen()
{
    if (!m_database)
        return Nc::eOk;
    if (!m_writer)
        return Nc::eNotOpenForWrite;
    m_writer = false;
    // The writer leaves one reader behind, so the caller still owes one close.
    m_readers = 1;
    return Nc::eOk;
}

namespace {

bool isStringCode(short code) { return code == 1000 || code == 1001 || code == 1002 || code == 1003 || code == 1005; }
bool isPointCode(short code) { return code >= 1010 && code <= 1013; }
bool isRealCode(short code) { return code >= 1040 && code <= 1042; }

wchar_t* dupString(const std::wstring& s)
{
    // One more character than the length, so the closing zero is copied too.
    auto* p = static_cast<wchar_t*>(std::malloc((s.size() + 1) * sizeof(wchar_t)));
    std::wmemcpy(p, s.c_str(), s.size() + 1);
    return p;
}

} // namespace

resbuf* NcDbObject::xData(const wchar_t* appName) const
{
    resbuf* head = nullptr;
    // Points at the link to fill next, first the head and then each rbnext, so the first item
    // needs no special case.
    resbuf** tail = &head;
    bool inApp = false;
    for (const XDataItem& item : xDataItems()) {
        // A name item decides for all items up to the next one, and is itself part of the result.
        // With no name given, every application matches.
        if (item.code == 1001)
            inApp = !appName || item.text == appName;
        if (!inApp)
            continue;
        resbuf* rb = ncutNewRb(item.code);
        if (isStringCode(item.code))
            rb->resval.rstring = dupString(item.text);
        else if (isPointCode(item.code))
            std::memcpy(rb->resval.rpoint, item.values, sizeof(item.values));
        else if (isRealCode(item.code))
            rb->resval.rreal = item.values[0];
        else if (item.code == 1070)
            rb->resval.rint = short(item.integer);
        else if (item.code == 1071)
            rb->resval.rlong = std::int32_t(item.integer);
        *tail = rb;
        tail = &rb->rbnext;
    }
    return head;
}

Nc::ErrorStatus NcDbObject::setXData(const resbuf* xdata)
{
    // Replaces the items of each application named in the list.
    std::vector<XDataItem> incoming;
    std::size_t count = 0;
    for (const resbuf* rb = xdata; rb; rb = rb->rbnext)
        ++count;
    incoming.reserve(count);
    for (const resbuf* rb = xdata; rb; rb = rb->rbnext) {
        XDataItem item;
        item.code = rb->restype;
        // All checks come before anything is stored, so a refused list leaves the object's items
        // as they were.
        if (item.code < 1000 || item.code > 1071)
            return Nc::eInvalidInput;
        // The list must begin with an application's name, or its first items would belong to none.
        if (incoming.empty() && item.code != 1001)
            return Nc::eInvalidInput;
        if (isStringCode(item.code))
            item.text = rb->resval.rstring ? rb->resval.rstring : L"";
        else if (isPointCode(item.code))
            std::memcpy(item.values, rb->resval.rpoint, sizeof(item.values));
        else if (isRealCode(item.code))
            item.values[0] = rb->resval.rreal;
        else if (item.code == 1070)
            item.integer = rb->resval.rint;
        else if (item.code == 1071)
            item.integer = rb->resval.rlong;
        incoming.push_back(std::move(item));
    }
    // An object without items takes the list as it is (a block gets its first ones as it is drawn).
    const bool emptyApplication = std::any_of(incoming.begin(), incoming.end(), [&](const XDataItem& i) {
        // The place is worked out from the item's address, which holds because incoming does not
        // change during the search.
        const std::size_t k = std::size_t(&i - incoming.data());
        return i.code == 1001 && (k + 1 == incoming.size() || incoming[k + 1].code == 1001);
    });
    // A lone application name must not be stored, so a list with one takes the longer way below
    // even when the object has no items.
    if (xDataItems().empty() && !emptyApplication) {
        setXDataItems(std::move(incoming));
        return Nc::eOk;
    }
    auto named = [&incoming](const std::wstring& app) {
        return std::any_of(incoming.begin(), incoming.end(),
                           [&app](const XDataItem& i) { return i.code == 1001 && i.text == app; });
    };
    std::vector<XDataItem> kept;
    // Room for both lists at once; with nothing named by the new list, all the old items stay.
    kept.reserve(xDataItems().size() + incoming.size());
    bool drop = false;
    for (const XDataItem& i : xDataItems()) {
        // Holds until the next name. If the object has A and B and the list gives A anew, B is
        // kept and the new A follows it.
        if (i.code == 1001)
            drop = named(i.text);
        if (!drop)
            kept.push_back(i);
    }
    // An application given with no items after its name is removed.
    for (std::size_t k = 0; k < incoming.size(); ++k) {
        // Its old items were already left out above, so skipping the bare name completes the
        // removal.
        if (incoming[k].code == 1001 && (k + 1 == incoming.size() || incoming[k + 1].code == 1001))
            continue;
        kept.push_back(std::move(incoming[k]));
    }
    setXDataItems(std::move(kept));
    return Nc::eOk;
}

// ---------------------------------------------------------------- opening

namespace {

// Finds the layer by the entity's layer name. Whatever is not found on the way (drawing, table or
// layer) counts as not locked, so it does not hinder opening.
bool isOnLockedLayer(const NcDbObject* object)
{
    const NcDbEntity* entity = NcDbEntity::cast(object);
    if (!entity || !entity->database())
        return false;
    NcDbLayerTable* table = NcDbLayerTable::cast(ncdbregistry::find(entity->database()->layerTableId().handle()));
    if (!table)
        return false;
    NcDbObjectId layerId;
    if (table->getAt(entity->layer().c_str(), layerId) != Nc::eOk)
        return false;
    auto* layer = NcDbLayerTableRecord::cast(ncdbregistry::find(layerId.handle()));
    return layer && layer->isLocked();
}

} // namespace

Nc::ErrorStatus ncdbOpenObjectOfClass(NcDbObject*& object, NcDbObjectId id, NcDb::OpenMode mode, bool openErased,
                                      const NcRxClass* cls)
{
    // Cleared first and set only at the end, so the caller gets null with each error.
    object = nullptr;
    if (id.isNull())
        return Nc::eNullObjectId;
    NcDbObject* found = ncdbregistry::find(id.handle());
    if (!found)
        return Nc::eUnknownHandle;
    if (found->isErased() && !openErased)
        return Nc::eWasErased;
    if (!found->isKindOf(cls))
        return Nc::eNotThatKindOfClass;
    if (mode == NcDb::kForWrite) {
        // Writing needs the object closed altogether; a caller that is its only reader must use
        // upgradeOpen instead.
        if (NcDbObject::Internal::isOpenForWrite(found))
            return Nc::eWasOpenForWrite;
        if (NcDbObject::Internal::readers(found) > 0)
            return Nc::eWasOpenForRead;
        if (isOnLockedLayer(found))
            return Nc::eOnLockedLayer;
        NcDbObject::Internal::setWriteOpen(found, true);
        // The drawing is told at the opening, whether or not a change follows.
        if (NcDbDatabase* db = found->database())
            db->noteEdit();
    } else {
        if (NcDbObject::Internal::isOpenForWrite(found))
            return Nc::eWasOpenForWrite;
        // The count of readers has limited room in the object, so one reader too many is refused
        // rather than overflowing.
        if (!NcDbObject::Internal::addReader(found))
            return Nc::eOutOfRange;
    }
    object = found;
    return Nc::eOk;
}

// ---------------------------------------------------------------- owned-object iterator

void NcDbObjectIterator::start(bool atEnd)
{
    if (atEnd) {
        // For an empty list this is -1, a position outside the list, and the skip below then stops
        // at once.
        m_pos = int(m_ids.size()) - 1;
        skipErasedBackward();
    } else {
        m_pos = 0;
        skipErasedForward();
    }
}

void NcDbObjectIterator::step(bool backwards, bool skipErased)
{
    if (backwards) {
        --m_pos;
        // Without skipping, a step may rest on an erased object, which entity still returns.
        if (skipErased)
            skipErasedBackward();
    } else {
        ++m_pos;
        if (skipErased)
            skipErasedForward();
    }
}

void NcDbObjectIterator::skipErasedForward()
{
    // Both bounds are checked because a step may leave the position at -1 or just past the end; a
    // run of erased ids at the end stops there too.
    while (m_pos >= 0 && m_pos < int(m_ids.size()) && m_ids[m_pos].isErased())
        ++m_pos;
}

void NcDbObjectIterator::skipErasedBackward()
{
    while (m_pos >= 0 && m_pos < int(m_ids.size()) && m_ids[m_pos].isErased())
        --m_pos;
}

NcDbEntity* NcDbObjectIterator::entity() const
{
    return done() ? nullptr : NcDbEntity::cast(ncdbregistry::find(m_ids[m_pos].handle()));
}

bool NcDbObjectIterator::seek(NcDbObjectId id)
{
    // Compares ids only, so erased objects are found as well. If nothing matches, the position
    // stays where it was.
    for (int i = 0; i < int(m_ids.size()); ++i)
        if (m_ids[i] == id) {
            m_pos = i;
            return true;
        }
    return false;
}
