#pragma once

// Every database object of the process by handle. Handles are never reused, so an id stays
// unambiguous across databases (cloning between drawings relies on it).

#include "NcDbObject.h"

#include <cstdint>
#include <cstring>

class NcDbDatabase;
class NcDbObject;

// Seen only inside the host library: hidden, so that its calls within the library bind directly
// (no call through the procedure linkage table).
namespace [[gnu::visibility("hidden")]] ncdbregistry {

std::int64_t newHandle();
// The handle newHandle() gives next: every object made from now on has it or a higher one.
std::int64_t nextHandle();
void add(std::int64_t handle, NcDbObject* object);
void remove(std::int64_t handle);
NcDbObject* find(std::int64_t handle);

// The number a living drawing's objects hold for it (never 0), and its end.
std::uint16_t numberDatabase(NcDbDatabase* db);
void forgetDatabase(std::uint16_t number);

} // namespace ncdbregistry

// Access to the private bookkeeping of NcDbObject for the database code.
struct NcDbObject::Internal {
    // `handle` is one newHandle() gave.
    static void attach(NcDbObject* o, std::uint16_t database, std::int64_t handle, std::int64_t owner)
    {
        o->m_database = database;
        o->m_handle = std::uint64_t(handle);
        setOwner(o, owner);
        setFileHandle(o, 0);
    }
    static std::int64_t fileHandle(const NcDbObject* o)
    {
        return o->m_fileHandleAside ? o->fileHandleAside() : std::int64_t(o->m_fileHandle);
    }
    static void setFileHandle(const NcDbObject* o, std::int64_t handle)
    {
        auto* held = const_cast<NcDbObject*>(o);
        const bool fits = handle >= 0 && handle <= std::int64_t(std::uint32_t(-1));
        if (fits && held->m_fileHandleAside)
            held->setAside(false, 0);
        held->m_fileHandle = fits ? std::uint32_t(handle) : 0;
        if (!fits)
            held->setAside(false, handle);
    }
    static void setOwner(NcDbObject* o, std::int64_t owner)
    {
        const bool fits = owner >= 0 && owner < (std::int64_t(1) << NcDbObject::kHandleBits);
        if (fits && o->m_ownerAside)
            o->setAside(true, 0);
        o->m_owner = fits ? std::uint64_t(owner) : 0;
        if (!fits)
            o->setAside(true, owner);
    }
    static void setErased(NcDbObject* o, bool erased) { o->m_erased = erased; }
    static void setWriteOpen(NcDbObject* o, bool open) { o->m_writer = open; }
    // False, the object left as it was, when it holds as many read opens as it can.
    [[nodiscard]] static bool addReader(NcDbObject* o)
    {
        if (o->m_readers >= NcDbObject::kMostReaders)
            return false;
        ++o->m_readers;
        return true;
    }
    static bool isOpen(const NcDbObject* o) { return o->m_writer || o->m_readers > 0; }
    static bool isOpenForWrite(const NcDbObject* o) { return o->m_writer; }
    static int readers(const NcDbObject* o) { return int(o->m_readers); }
    // Extended data packed already (see xdatapacked::Packer): the bytes are copied, the count of
    // items first; none for no items. With `arena` (the drawing's, of an object made in it: see
    // markInArena), into room there, which goes with the arena's; else into an allocation of the
    // object's own.
    static void setXDataPacked(NcDbObject* o, const char* bytes, std::size_t size, NcDbDatabase* arena = nullptr);
    static void dropXData(NcDbObject* o)
    {
        if (!o->m_xdataInArena)
            delete[] o->m_xdata;
        o->m_xdata = nullptr;
        o->m_xdataInArena = false;
    }
    static void setDatabase(std::uint16_t number, NcDbDatabase* db) { NcDbObject::s_databases[number] = db; }
    static void resetOpens(NcDbObject* o)
    {
        o->m_writer = false;
        o->m_readers = 0;
    }
    // An object made in its drawing's arena (see NcDbDatabase::arenaObject) is destroyed in place:
    // its room goes with the arena's.
    static void markInArena(NcDbObject* o) { o->m_inArena = true; }
    static void destroy(NcDbObject* o)
    {
        if (!o->m_inArena)
            delete o;
        else
            o->~NcDbObject();
    }
};
