#pragma once

#include "measures/MeasureImportRun.h"

class QWidget;

// The questions of a measurement import, asked in a "Внимание" box with
// "Да / Да для всех / Нет / Нет для всех"; nounAndSpace starts the text
// ("Репер ", "Деформационная марка ").
MeasureImportRun::Question overwriteQuestion(QWidget* parent, const QString& nounAndSpace);
MeasureImportRun::Question invalidDataQuestion(QWidget* parent, const QString& nounAndSpace);
