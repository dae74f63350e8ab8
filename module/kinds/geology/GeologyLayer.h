#pragma once

#include <QString>
#include <QVector>

// One soil layer of a well, metres below the ground, with the catalogue data
// of its EGE (the last five fields are read, never written with the layer).
struct GeologyLayer
{
    int layer_id = -1;
    int element_id = -1;
    int ege_id = 0;
    double depth_from = 0;
    double depth_to = 0;
    QString description;
    QString ege_code;
    QString ege_name;
    QString hatch_pattern_name;
    double hatch_scale = 1.0;
    QString color_hex = QStringLiteral("#FFFFFF");
    // The stored bottom depth is NULL (read as 0): a passport shows no bottom,
    // thickness nor sole elevation for it.
    bool depth_to_missing = false;
    // The same for the top depth. A missing depth shows empty in the editor
    // and is written back as NULL until a depth is given.
    bool depth_from_missing = false;

    double thickness() const { return depth_to - depth_from; }
};

// Makes the layers contiguous from row `first` down, each keeping its
// thickness; row 0 moves to the surface. Rows above `first` stay.
void restackLayers(QVector<GeologyLayer>& layers, int first);

// The message of the first fault of one row, or an empty text when it is valid.
QString layerFault(const QVector<GeologyLayer>& layers, int row);
// "Ошибка в строке %1: %2" for the first invalid row, or an empty text.
QString layersFault(const QVector<GeologyLayer>& layers);

// A depth as the layer tables receive it: the shortest text that reads back
// as the same double, never rounded.
QString depthText(double depth);
