/*
 * Paints the box by hand in three layers, panel, wrapped text and arrow, from one style option.
 */
#include "analytics/WrappingComboBox.h"

#include <QPainter>
#include <QStyleOptionComboBox>

WrappingComboBox::WrappingComboBox(QWidget* parent) : QComboBox(parent) {}

void WrappingComboBox::paintEvent(QPaintEvent*)
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, this);

    const QRect textRect = style()->subElementRect(QStyle::SE_ComboBoxFocusRect, &option, this);
    painter.save();
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, currentText());
    painter.restore();

    // Narrowed to the arrow only now, since the panel and the text rectangle are worked out from
    // the option's full rectangle.
    option.rect = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    style()->drawPrimitive(QStyle::PE_IndicatorButtonDropDown, &option, &painter, this);
}
