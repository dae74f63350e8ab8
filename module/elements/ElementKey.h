#pragma once

#include <QHash>
#include <QMetaType>
#include <QString>

// An element: its kind's element table and its id there. Each element table
// numbers its rows alone, so ДМ.101, Рп.101 and ТС.101 may all be 101: an id
// names no element without its table. Every door that finds, selects,
// highlights, deletes or edits an element takes this key, never a bare id.
struct ElementKey
{
    QString table;  // "dm_elements", "rp_elements", …
    int id = -1;

    // False for the key of no element (no table).
    bool isValid() const { return !table.isEmpty(); }

    friend bool operator==(const ElementKey& a, const ElementKey& b) { return a.id == b.id && a.table == b.table; }
    friend bool operator!=(const ElementKey& a, const ElementKey& b) { return !(a == b); }
    friend bool operator<(const ElementKey& a, const ElementKey& b)
    {
        return a.table != b.table ? a.table < b.table : a.id < b.id;
    }
};

inline uint qHash(const ElementKey& key, uint seed = 0) { return qHash(key.table, seed) ^ (uint(key.id) * 2654435761u); }

Q_DECLARE_METATYPE(ElementKey)
