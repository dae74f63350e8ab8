#pragma once

// Every database object of the process by handle. Handles are never reused, so an id stays
// unambiguous across databases (cloning between drawings relies on it).

#include "NcDbObject.h"

#include <cstdint>
#include <cstring>

class NcDbObject;

// Seen only inside the host library: hidden, so that its calls within the library bind directly
// (no call through the procedure linkage table).
namespace [[gnu::visibility("hidden")]] ncdbregistry {

std::int64_t newHandle();
void add(std::int64_t handle, NcDbObject* object);
void remove(std::int64_t handle);
NcDbObject* find(std::int64_t handle);

} // namespace ncdbregistry

// Access to the private bookkeeping of NcDbObject for the database code.
struct NcDbObject::Internal {
    static void attach(NcDbObject* o, NcDbDatabase* db, std::int64_t handle, std::int64_t owner)
    {
        o->m_db = db;
        o->m_handle = handle;
        o->m_owner = owner;
        o->m_fileHandle = 0;
    }
    static std::int64_t fileHandle(const NcDbObject* o) { return o->m_fileHandle; }
    static void setFileHandle(const NcDbObject* o, std::int64_t handle) { const_cast<NcDbObject*>(o)->m_fileHandle = handle; }
    static void setOwner(NcDbObject* o, std::int64_t owner) { o->m_owner = owner; }
    static void setErased(NcDbObject* o, bool erased) { o->m_erased = erased; }
    static void setWriteOpen(NcDbObject* o, bool open) { o->m_writer = open; }
    static void addReader(NcDbObject* o) { ++o->m_readers; }
    static bool isOpen(const NcDbObject* o) { return o->m_writer || o->m_readers > 0; }
    static bool isOpenForWrite(const NcDbObject* o) { return o->m_writer; }
    static int readers(const NcDbObject* o) { return o->m_readers; }
    // Extended data packed already (see xdatapacked::Packer): the bytes are copied, the count of
    // items first; none for no items.
    static void setXDataPacked(NcDbObject* o, const char* bytes, std::size_t size)
    {
        if (size <= sizeof(std::uint32_t)) {
            o->m_xdata.reset();
            return;
        }
        o->m_xdata.reset(new char[size]);
        std::memcpy(o->m_xdata.get(), bytes, size);
    }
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
