#pragma once

#include <QMetaType>
#include <QVariant>

// What an item of a project tree stands for: the record's id (-1 for an "all"
// item), its level (0 project, 1 object, 2 subobject, 3 position) and its
// place among its siblings (0 for projects). Trees keep the id in
// Qt::UserRole and the ItemData in Qt::UserRole + 1.
struct ItemData
{
    qint32 id = 0;
    qint32 level = 0;
    qint32 appearence = 0;
};

Q_DECLARE_METATYPE(ItemData)
Q_DECLARE_TYPEINFO(ItemData, Q_MOVABLE_TYPE);

constexpr int kItemIdRole = Qt::UserRole;
constexpr int kItemDataRole = Qt::UserRole + 1;

// Registers the type under the name "ItemData" (done once, before first use).
void registerItemData();

// The ItemData a variant holds or converts to; all zeros otherwise.
ItemData itemDataFrom(const QVariant& value);
