#pragma once

class QStandardItem;
class QString;

// What a count cell shows: "-" for 0, else the number.
QString countText(int count);

// A count cell of a project tree (elements, profiles, contours of a position):
// "-" for 0, else the number; centred, neither editable nor selectable.
QStandardItem* makeCountItem(int count);
