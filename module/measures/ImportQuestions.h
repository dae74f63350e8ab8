#pragma once

#include "measures/MeasureImportRun.h"

class QWidget;

// The questions of a measurement import, asked in a "Внимание" box with
// "Да / Да для всех / Нет / Нет для всех"; nounAndSpace starts the text
// ("Репер ", "Деформационная марка ").
MeasureImportRun::Question overwriteQuestion(QWidget* parent, const QString& nounAndSpace);
// The invalid-data question ends with `reasons` (invalidReasonsText).
MeasureImportRun::Question invalidDataQuestion(QWidget* parent, const QString& nounAndSpace,
                                               const QString& reasons = QString());
// "\nПричины: <reason> — <n> строк(а/и); …" from the reason of each row asked
// about, each reason once in order of first appearance; "" when none is known.
// When a reason is the missing criterion, criterionHint follows on a line of
// its own.
QString invalidReasonsText(const QStringList& reasonOfEachRow, const QString& criterionHint = QString());
