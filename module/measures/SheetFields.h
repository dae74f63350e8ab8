#pragma once

#include <QMap>
#include <QStringList>

class InspectionRecord;
class QComboBox;
class QLabel;

// The fields every kind's inspection sheet shows the same way.

// "Цикл <number> от <start> до <end> (<description>) " a cycle, its id as data.
void fillSheetCycles(QComboBox* combo, const QMap<int, QStringList>& cycles);
// The state notes, the state id as data.
void fillSheetStates(QComboBox* combo, const QMap<QString, QString>& states);
// Selects the sheet's cycle (kept when the combo lacks it) and shows its id
// ("--" for a new sheet) and its element's name.
void showSheetHead(const InspectionRecord& sheet, QComboBox* cycles, QLabel* inspectionId, QLabel* elementName);
