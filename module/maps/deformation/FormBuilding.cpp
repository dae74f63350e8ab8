#include "maps/deformation/FormBuilding.h"

#include <QLabel>

QLabel* fixedLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = named(new QLabel(text, parent), name);
    label->setFixedWidth(100);
    return label;
}

QLabel* rightLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = named(new QLabel(text, parent), name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}
