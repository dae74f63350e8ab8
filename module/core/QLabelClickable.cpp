/*
 * Turns mouse presses and double clicks into signals, then leaves the event to QLabel's own
 * handling.
 */
#include "core/QLabelClickable.h"

QLabelClickable::QLabelClickable(QWidget* parent, Qt::WindowFlags flags) : QLabel(parent, flags) {}

void QLabelClickable::mousePressEvent(QMouseEvent* event)
{
    emit clicked();
    QLabel::mousePressEvent(event);
}

void QLabelClickable::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the first press separately, so clicked has already been sent by now.
    emit doubleClicked();
    QLabel::mouseDoubleClickEvent(event);
}
