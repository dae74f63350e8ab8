#pragma once

#include <QVector>

// The base and the current cycle of a range: its first and last id (one id
// when they are the same), none for an empty range. What a comparison of the
// current cycle with the base needs to read, instead of every cycle between.
inline QVector<int> cycleRangeEnds(const QVector<int>& range)
{
    if (range.size() <= 1)
        return range;
    return {range.first(), range.last()};
}
