#pragma once

// An object's extended data packed item after item as the object holds it (see XDataPacked.cpp),
// for a reader that packs the items of one object after another: their room is kept from one to
// the next, and the object takes the bytes at once (NcDbObject::Internal::setXDataPacked).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Seen only inside the host library: hidden, so that its calls within the library bind directly
// (no call through the procedure linkage table) and may be inlined.
namespace [[gnu::visibility("hidden")]] xdatapacked {

class Packer {
public:
    Packer() = default;
    Packer(const Packer&) = delete;
    Packer& operator=(const Packer&) = delete;

    // No items, the room kept.
    void clear() { m_used = kCountRoom, m_count = 0; }
    // One item more: see NcDbObject::XDataItem.
    void add(short code, std::wstring_view text, const double (&values)[3], std::int64_t integer, std::string_view reals);

    std::size_t count() const { return m_count; }
    // The packed bytes with the count of items before them.
    const char* data();
    std::size_t size() const { return m_used - (kCountRoom - countBytes()); }

private:
    // A count or a length takes this many bytes at most (see packedbytes::putCount).
    static constexpr std::size_t kMostCountBytes = 10;
    // Room at the start for the count of items, which is known only at the end.
    static constexpr std::size_t kCountRoom = 5;
    std::size_t countBytes() const;
    // Room for `bytes` more after those used.
    char* room(std::size_t bytes);

    // Most objects' items fit here; those of more take a buffer grown as needed.
    char m_inPlace[256];
    std::unique_ptr<char[]> m_grown;
    std::size_t m_capacity = sizeof m_inPlace;
    std::size_t m_used = kCountRoom;
    std::uint32_t m_count = 0;
};

} // namespace xdatapacked
