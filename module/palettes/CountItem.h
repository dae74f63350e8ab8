#pragma once

class QStandardItem;

// A count cell of a project tree (elements, profiles, contours of a position):
// "-" for 0, else the number; centred, neither editable nor selectable.
QStandardItem* makeCountItem(int count);
