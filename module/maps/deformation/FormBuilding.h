#pragma once

#include <QString>

class QLabel;
class QWidget;

// For the deformation forms built in code: their widgets carry the object
// names the dialogs always had.

template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A label 100 pixels wide.
QLabel* fixedLabel(const char* name, const QString& text, QWidget* parent);
// A label aligned right and centred vertically.
QLabel* rightLabel(const char* name, const QString& text, QWidget* parent);
