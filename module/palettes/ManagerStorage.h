#pragma once

#include "core/RowsRead.h"
#include "palettes/ManagerKinds.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <libpq-fe.h>

struct MeasureLookupSet;
namespace kindmanagers { struct KindManager; }

// One element of the measurement manager's table: its measurement id and
// date by cycle id.
struct ElementCycleMeasures
{
    int elementId = -1;
    QString elementName;
    QMap<int, int> measIds;
    QMap<int, QDate> dates;
};

// One element of the inspection manager's table: its current state and its
// sheets' state and id by cycle id.
struct ElementCycleSheets
{
    int elementId = -1;
    QString elementName;
    QString stateId;
    QMap<int, QString> sheetStates;
    QMap<int, int> sheetIds;
};

// The condition of the managers' element query for a scope: empty for id -1
// (the whole database), else by level 3 position, 2 subobject, 1 object, 0 project.
QString managerScopeCondition(int level, int id);

// The kind's elements of the scope by name with their measurements (sheets).
// A refusal of the elements or of their measurements (never "none") leaves
// the entries unchanged. The measurements (sheets) of all elements come with
// one statement; of two in one cycle the one with the higher measurement id
// (the lower sheet id) is kept.
RowsRead<ReadDone> readElementMeasures(PGconn* conn, const ManagerKind& kind, int level, int id,
                                       QVector<ElementCycleMeasures>* entries);
RowsRead<ReadDone> readElementSheets(PGconn* conn, const ManagerKind& kind, int level, int id,
                                     QVector<ElementCycleSheets>* entries);

// "delete from <meas> where <id> in (…)"; false without ids or when it fails.
bool deleteMeasurements(PGconn* conn, const ManagerKind& kind, const QVector<int>& measIds,
                        QString* error = nullptr);

enum class MeasureCopy { Written, NotCopied, Failed };

// Writes the measurement as a new row of the destination cycle through the
// kind's record. NotCopied when it cannot be loaded or gives no statement
// (a device or performer unknown, or the cycle not in the lookup lists);
// Failed with the server's message when the insert is refused.
MeasureCopy copyMeasurement(PGconn* conn, const kindmanagers::KindManager& manager, const MeasureLookupSet& lookups,
                            int measId, int cycleId, QString* error = nullptr);

struct MeasureCopyRequest
{
    QString elementName;
    int sourceMeasId = -1;
    int replacedMeasId = -1;   // the destination's measurement replaced, or -1
};

struct MeasureCopyOutcome
{
    bool ok = true;            // false: the server refused; nothing was kept
    QString error;
    int copied = 0;
    QStringList notCopied;     // names of elements whose measurement gave no row
};

// Copies the measurements in one transaction; a replaced measurement is
// deleted only when its copy was written.
MeasureCopyOutcome copyMeasurements(PGconn* conn, const ManagerKind& kind, const kindmanagers::KindManager& manager,
                                    const MeasureLookupSet& lookups, const QVector<MeasureCopyRequest>& requests,
                                    int cycleId);
