#pragma once

#include <QString>

class QGridLayout;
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
// A grid of spacing 6: with an owner, its layout with margins of 11; without
// one, for the caller to nest.
QGridLayout* formGrid(const char* name, QWidget* owner = nullptr);
