#pragma once

#include "core/RowsRead.h"
#include "projects/ElementPoint.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class ContourClass;
class QWidget;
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

    // The position of that id read whole: its row and, when found, its
    // children (loaded false when no row has that id); refused, why, naming
    // who holds the table: never a position short of what it holds.
    static RowsRead<std::unique_ptr<Position>> readWhole(int positionId);

    // The position row of position_id: true when found (loaded), false when
    // no row has it (nothing changed); refused, nothing changed and why.
    RowsRead<bool> read();
    // Attributes, file row, elements, profiles and contours (a position may
    // lack an attributes or a file row: those stay not loaded). Refused, why;
    // each list read before the refusal holds the new rows, the others are
    // as they were.
    RowsRead<ReadDone> readChildren();
    // Each list replaced by the stored rows; refused, the list as it was.
    RowsRead<ReadDone> readElements();
    RowsRead<ReadDone> readDeformationProfiles();
    RowsRead<ReadDone> readThermalProfiles();
    RowsRead<ReadDone> readContours();
    // Writes subobject_id, name and the analytic flag of the position row,
    // those that differ from the row as loaded or last written (a NULL flag
    // left alone stays NULL); nothing changed, nothing is run.
    bool update();

private:
    QStringList writtenValues() const;
    QStringList m_storedValues;
};

// The position of that id read whole for a form. Refused, said at once over
// `form` ("Данные позиции не прочитаны из базы данных: <why>", naming who
// holds the table) and an empty record of that id given (loaded false), so
// that nothing of it passes for the stored position or is written back.
// `said`, when given, receives the words said (empty when read).
std::unique_ptr<Position> readPositionSaying(QWidget* form, int positionId, QString* said = nullptr);
