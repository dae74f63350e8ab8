#include "palettes/CountItem.h"

#include <QStandardItem>

QStandardItem* makeCountItem(int count)
{
    auto* item = new QStandardItem(count == 0 ? QStringLiteral("-") : QString::number(count));
    item->setFlags(item->flags() & ~(Qt::ItemIsEditable | Qt::ItemIsSelectable));
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}
