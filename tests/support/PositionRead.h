#pragma once

#include "projects/Position.h"

#include <gtest/gtest.h>

#include <memory>

// The position of that id read whole. A refusal fails the test with its words
// and gives an empty position: it is never taken for a position without rows.
inline std::unique_ptr<Position> positionRead(int positionId)
{
    RowsRead<std::unique_ptr<Position>> read = Position::readWhole(positionId);
    EXPECT_TRUE(read.ok()) << read.why().toStdString();
    if (!read)
        return std::make_unique<Position>();
    return std::move(*read);
}
