/*
 * Cuts a run out of an id list by position, not id value.
 */
#include "core/CycleRange.h"

#include <QtGlobal>

QVector<int> cycleIdsBetween(const QVector<int>& orderedIds, int first, int last)
{
    if (first == -1 && last == -1)
        return {};
    if (first == -1)
        return {last};
    if (last == -1)
        return {first};
    const int a = orderedIds.indexOf(first);
    const int b = orderedIds.indexOf(last);
    if (a < 0 && b < 0)
        return {};
    if (a < 0)
        return {last};
    if (b < 0)
        return {first};
    // With ids {5, 9, 7}, first 7 and last 5: a = 2, b = 0, so mid(0, 3) returns 5, 9, 7.
    return orderedIds.mid(qMin(a, b), qAbs(a - b) + 1);
}
