#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// What a new element of a kind carries before anyone fills it: the attributes
// of its block with their default texts, its dynamic properties with their
// defaults (a property with a fixed list starts with the list's first text),
// and whether the kind sets its layer.
struct KindDefaults
{
    struct Attribute { QString tag, text; };
    struct Property { QString name, value; QStringList allowed; };  // allowed empty: a free value
    QVector<Attribute> attributes;
    QVector<Property> properties;
    bool setsLayer = false;
};

// The defaults of a kind index; empty for the kinds without any (1, 4, 6,
// 9999 and any other value).
const KindDefaults& kindDefaults(int kind);

// The two fixed lists.
QStringList flipValues();    // "0", "1"
QStringList leaderValues();  // "Выноска видна", "Выноскаа скрыта"
