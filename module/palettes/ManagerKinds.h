#pragma once

#include <QString>
#include <QVector>

// The fixed tables of the element kinds the measurement and inspection
// managers cover, keyed by the kind prefix their kind selectors carry.
struct ManagerKind
{
    QString prefix;
    QString selectorText;      // "Деформационные марки"
    QString elementTable;      // "dm_elements"
    QString measTable;         // "dm_meas"
    QString measIdColumn;      // "meas_dm_id"
    QString inspectionTable;   // "dm_inspection"
    // The question of the inspection manager when an element already has a
    // sheet in the cycle: %1 the element name, %2 the cycle caption.
    QString replaceSheetQuestion;
    QString elementNoun;       // "Деформационная марка"
};

// The six kinds in the selectors' order: dm, ts, rp, tss, ggs, tsg.
const QVector<ManagerKind>& managerKinds();
// Null for any other prefix.
const ManagerKind* managerKind(const QString& prefix);
