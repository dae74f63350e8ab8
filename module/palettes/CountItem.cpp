#include "palettes/CountItem.h"

#include <QStandardItem>

#include <memory>

namespace {

std::unique_ptr<QStandardItem> countCell(const QString& text)
{
    auto item = std::make_unique<QStandardItem>(text);
    item->setFlags(item->flags() & ~(Qt::ItemIsEditable | Qt::ItemIsSelectable));
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

QString countText(int count)
{
    return count == 0 ? QStringLiteral("-") : QString::number(count);
}

QStandardItem* makeCountItem(int count)
{
    // A tree of many positions holds ten cells a position, most of them "-":
    // each cell is a copy of one made once and shares its text, flags and
    // alignment until it is changed (a number is the only change).
    static const std::unique_ptr<QStandardItem> none = countCell(countText(0));
    QStandardItem* item = none->clone();
    if (count != 0)
        item->setText(countText(count));
    return item;
}
