#include "core/WholeItemsWidth.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

int itemViewWidthFor(const QAbstractItemView* view, int itemsWidth)
{
    return itemsWidth + 2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
}

void fitItemViewToItems(QAbstractItemView* view)
{
    view->setMinimumWidth(itemViewWidthFor(view, view->sizeHintForColumn(0)));
}

void fitComboToItems(QComboBox* combo, int minimum)
{
    // The combo's own size hint measures the items' ink, a few pixels less
    // than the advance the text is drawn with.
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QSize content(widest, combo->fontMetrics().height());
    const int needs = combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, combo).width();
    combo->setMinimumWidth(std::max({minimum, needs, combo->minimumSizeHint().width()}));
}
