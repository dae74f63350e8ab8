#pragma once

#include <QMetaType>
#include <QString>
#include <limits>

// One deformation mark of a map: its place and its displacement in mm.
struct DMSample
{
    QString name;
    int element_id = -1;
    double x = 0;
    double y = 0;
    double meas_base = std::numeric_limits<double>::infinity();
    double meas_current = std::numeric_limits<double>::infinity();
    double value = std::numeric_limits<double>::infinity();  // (current - base) * 1000, mm
    bool valid = false;
};

Q_DECLARE_METATYPE(DMSample)
