#pragma once

#include <QPair>
#include <QVector>

class QComboBox;

// Puts the combo on the cycle when it lists it; otherwise it stays where it is.
void selectCycle(QComboBox* combo, int cycleId);

// Fills each combo with the project's cycles (their fields joined by "-", the
// cycle id as item data) and puts it on its cycle.
void fillCycleCombos(const QVector<QPair<QComboBox*, int>>& combos);
