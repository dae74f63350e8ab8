#pragma once

#include <QtGlobal>

// An element and a cycle as one key: the measurement a row of an import
// writes or compares with. Ordered by element, then cycle.
inline quint64 elementCyclePair(int elementId, int cycleId)
{
    return (quint64(quint32(elementId)) << 32) | quint32(cycleId);
}
