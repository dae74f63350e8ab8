#pragma once

#include <QVector>

// The cycle ids of an ordered list from one cycle to the other, both
// included, whatever the order of the two. -1 stands for "no cycle": with
// one side unset (or missing from the list) the range is the other id alone;
// with neither, it is empty. Dialogs that work on their own copy of the cycle
// list use this; ProjectContext::cyclesBetween applies it to the context's.
QVector<int> cycleIdsBetween(const QVector<int>& orderedIds, int first, int last);
