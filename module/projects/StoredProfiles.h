#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// One element of a stored profile: the element and its place along the line.
struct StoredProfilePoint
{
    int element_id = -1;
    double param = 0;
    double dist = 0;
};

// A stored deformation profile as far as a position lists it: its row of
// deformation_profiles and its points. The deformation maps extend it with
// the measurements of its cycles.
class DeformationProfileClass
{
public:
    QString name;
    int profile_id = -1;
    int position_id = -1;
    bool loaded = false;
    int base_cycle_id = -1;
    int current_cycle_id = -1;
    QVector<StoredProfilePoint> points;
    QMap<int, QStringList> cycles;
    int prediction_id = -1;

    // Copies the project's cached cycles; no database access.
    void loadProjectCycles();
    // True only when the row was read and at least one point.
    bool load();
};

// A stored temperature profile: its row of termal_profiles and its points.
class TermalProfileClass
{
public:
    QString name;
    int profile_id = -1;
    int position_id = -1;
    bool loaded = false;
    QVector<StoredProfilePoint> points;

    // True when both statements ran, also when the profile has no points.
    bool load();
};
