/*
 * Unpacks tree item data from variants, registering the meta type once through a function-local
 * static.
 */
#include "projects/ItemData.h"

void registerItemData()
{
    static const int id = qRegisterMetaType<ItemData>("ItemData");
    Q_UNUSED(id);
}

ItemData itemDataFrom(const QVariant& value)
{
    registerItemData();
    if (value.canConvert<ItemData>())
        return value.value<ItemData>();
    return ItemData{};
}
