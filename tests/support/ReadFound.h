#pragma once

#include "core/RowsRead.h"

#include <gtest/gtest.h>

// Whether a read found its row. A refusal fails the test with its words: it
// is never taken for "no row".
inline bool foundBy(const RowsRead<bool>& read)
{
    EXPECT_TRUE(read.ok()) << read.why().toStdString();
    return read.ok() && *read;
}

// The value a read gave. A refusal fails the test with its words and gives an
// empty value: it is never taken for the value.
template <class T>
T valueRead(const RowsRead<T>& read)
{
    EXPECT_TRUE(read.ok()) << read.why().toStdString();
    return read ? *read : T();
}
