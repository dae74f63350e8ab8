/*
 * Makes labels and grid layouts for forms built in code, each given its object name through
 * named(). Labels belong to the parent passed; a grid made without an owner has no parent until
 * the caller nests it.
 */
#include "maps/deformation/FormBuilding.h"

#include <QGridLayout>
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

QGridLayout* formGrid(const char* name, QWidget* owner)
{
    auto* grid = named(owner ? new QGridLayout(owner) : new QGridLayout, name);
    grid->setSpacing(6);
    if (owner)
        grid->setContentsMargins(11, 11, 11, 11);
    return grid;
}
