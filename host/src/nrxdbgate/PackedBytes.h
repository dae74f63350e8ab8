#pragma once

// Values put into and taken out of a run of packed bytes as they lie in memory (see NcDbKeptPairs,
// an object's extended data).

#include <cstdint>
#include <cstring>

namespace packedbytes {

template <class T>
char* putRaw(char* w, T v)
{
    std::memcpy(w, &v, sizeof v);
    return w + sizeof v;
}

template <class T>
T takeRaw(const char*& at)
{
    T v;
    std::memcpy(&v, at, sizeof v);
    at += sizeof v;
    return v;
}

// Bytes put as they are: a few (a coordinate's text) in loads and stores of a constant size that
// overlap, none beyond the bytes given, where a call of memcpy cost more than the copying.
inline char* putBytes(char* w, const char* bytes, std::size_t size)
{
    if (size >= 8 && size <= 16) {
        std::memcpy(w, bytes, 8);
        std::memcpy(w + size - 8, bytes + size - 8, 8);
    } else if (size >= 4 && size < 8) {
        std::memcpy(w, bytes, 4);
        std::memcpy(w + size - 4, bytes + size - 4, 4);
    } else if (size < 4) {
        for (std::size_t i = 0; i < size; ++i)
            w[i] = bytes[i];
    } else {
        std::memcpy(w, bytes, size);
    }
    return w + size;
}

// An unsigned number in as few bytes as it needs, seven bits a byte, the lowest first; the highest
// bit of a byte tells that another follows (at most ten bytes).
inline char* putCount(char* w, std::uint64_t v)
{
    for (; v >= 0x80; v >>= 7)
        *w++ = char(0x80 | (v & 0x7F));
    *w++ = char(v);
    return w;
}

inline std::uint64_t takeCount(const char*& at)
{
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(*at++);
        v |= std::uint64_t(b & 0x7F) << shift;
        if (b < 0x80)
            return v;
    }
}

} // namespace packedbytes
