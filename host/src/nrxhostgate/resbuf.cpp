/*
 * Allocates zeroed result buffers and frees whole rbnext chains, along with the strings and binary
 * data their nodes own.
 */
#include "adsdefs.h"

#include <cstdlib>
#include <cstring>

namespace {

// Decides by restype whether resval is freed as a string pointer, so a node's type must match its
// value.
bool holdsString(short type)
{
    return type == RTSTR || (type >= 0 && type < 10) || (type >= 1000 && type <= 1003);
}

} // namespace

resbuf* ncutNewRb(int type)
{
    auto* rb = static_cast<resbuf*>(std::calloc(1, sizeof(resbuf)));
    rb->restype = short(type);
    return rb;
}

int ncutRelRb(resbuf* rb)
{
    while (rb) {
        resbuf* next = rb->rbnext;
        if (holdsString(rb->restype))
            std::free(rb->resval.rstring);
        else if (rb->restype == 1004)
            std::free(rb->resval.rbinary.buf);
        std::free(rb);
        rb = next;
    }
    return RTNORM;
}
