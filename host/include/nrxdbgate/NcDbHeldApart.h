#pragma once

// Fields most entities of a kind leave at their defaults, held apart in one block allocated once
// any is set (a drawing holds its entities by the million).

#include <cstring>
#include <memory>

// Sets one field of the block held apart: a value that is the default to its last bit while no
// block is held leaves none held.
template <class Held, class T>
void setHeldApart(std::unique_ptr<Held>& held, T Held::*field, const T& value)
{
    if (!held) {
        static const Held defaults;
        if (std::memcmp(&(defaults.*field), &value, sizeof value) == 0)
            return;
        held = std::make_unique<Held>();
    }
    (*held).*field = value;
}
