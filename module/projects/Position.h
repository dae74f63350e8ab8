#pragma once

#include "projects/ElementPoint.h"

#include <QList>
#include <QString>
#include <QStringList>

class ContourClass;
class DeformationProfileClass;
class PositionAttributes;
class PositionFileRecord;
class TermalProfileClass;

// One position read whole: its ids and name, its analytic flag, its attributes,
// its drawing-file row, its elements per family and its stored profiles and
// contours. A snapshot: it owns its child records and never refreshes itself.
class Position
{
public:
    Position() = default;
    // Loads the position row and, when found, its children.
    explicit Position(int positionId);
    ~Position();
    Position(const Position&) = delete;
    Position& operator=(const Position&) = delete;

    int project_id = -1;
    int object_id = -1;
    int subobject_id = -1;
    int position_id = -1;
    QString name;
    int file_id = -1;
    int attr_id = -1;
    bool loaded = false;
    bool position_type = false;  // analytic position
    PositionAttributes* attributes = nullptr;
    PositionFileRecord* fileRecord = nullptr;
    QList<ElementPoint> dm_points, ts_points, tss_points, rp_points, ggs_points, tsg_points, igs_points;
    QList<DeformationProfileClass*> deformationProfiles;
    QList<TermalProfileClass*> termalProfiles;
    QList<ContourClass*> contours;

    bool load();
    // Attributes, file row, elements, profiles and contours; true when all loaded.
    bool loadChildren();
    bool loadElements();
    bool loadDeformationProfiles();
    bool loadThermalProfiles();
    bool loadContours();
    // Writes subobject_id, name and the analytic flag of the position row,
    // those that differ from the row as loaded or last written (a NULL flag
    // left alone stays NULL); nothing changed, nothing is run.
    bool update();

private:
    QStringList writtenValues() const;
    QStringList m_storedValues;
};
