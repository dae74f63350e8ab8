#pragma once

// The identity of a drawing object: its handle, unique in the whole process.

#include "ncdb.h"

#include <cstdint>
#include <functional>

class NcDbDatabase;
class NcRxClass;

class NcDbObjectId {
public:
    NcDbObjectId() = default;
    // An entity name carries the handle in its first word (see ncdbGetObjectId).
    explicit NcDbObjectId(std::int64_t handle) : m_handle(handle) {}
    static const NcDbObjectId kNull;

    std::int64_t handle() const { return m_handle; }
    std::int64_t asOldId() const { return m_handle; }
    NcDbObjectId& setFromOldId(std::int64_t handle) { m_handle = handle; return *this; }

    bool isNull() const { return m_handle == 0; }
    bool isValid() const;     // an object of a live database has this id
    bool isErased() const;
    NcDbDatabase* database() const;
    NcRxClass* objectClass() const;

    bool operator==(const NcDbObjectId& o) const { return m_handle == o.m_handle; }
    bool operator!=(const NcDbObjectId& o) const { return m_handle != o.m_handle; }
    bool operator<(const NcDbObjectId& o) const { return m_handle < o.m_handle; }
    bool operator>(const NcDbObjectId& o) const { return m_handle > o.m_handle; }
    bool operator<=(const NcDbObjectId& o) const { return m_handle <= o.m_handle; }
    bool operator>=(const NcDbObjectId& o) const { return m_handle >= o.m_handle; }

private:
    std::int64_t m_handle = 0;
};

namespace std {
template <>
struct hash<NcDbObjectId> {
    size_t operator()(const NcDbObjectId& id) const noexcept { return std::hash<std::int64_t>()(id.handle()); }
};
} // namespace std

#include "NcArray.h"
using NcDbObjectIdArray = NcArray<NcDbObjectId>;
