#pragma once

// Values put into and taken out of a run of packed bytes as they lie in memory (see NcDbKeptPairs,
// an object's extended data).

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

} // namespace packedbytes
