#pragma once

#include "measures/MeasureImportRun.h"

class QWidget;

// The questions of a measurement import, each asked once for all the rows it
// concerns in a "Внимание" box with "Да / Да для всех / Нет / Нет для всех";
// nounAndSpace starts the text ("Репер ", "Деформационная марка "). For one
// row the text names its element; for several it names the first elements
// (rowsQuestionSubject) and the number of rows (rowsQuestionCount).
MeasureImportRun::Question overwriteQuestion(QWidget* parent, const QString& nounAndSpace);
// The first names among those of the rows, each once, then how many more:
// "ДМ.1, ДМ.2, ДМ.3, ДМ.4, ДМ.5 и ещё 12".
QString rowsQuestionSubject(const QStringList& names);
// " (<n> строк(а/и) файла)" for two rows and more, "" otherwise.
QString rowsQuestionCount(const QStringList& names);
// The invalid-data question ends with `reasons` (invalidReasonsText).
MeasureImportRun::Question invalidDataQuestion(QWidget* parent, const QString& nounAndSpace,
                                               const QString& reasons = QString());
// "<reason> — <n> строк(а/и); …" from the reason of each row, each reason
// once in order of first appearance, empty reasons left out.
QString countedReasonsText(const QStringList& reasonOfEachRow);
// "\nПричины: <reason> — <n> строк(а/и); …" from the reason of each row asked
// about, each reason once in order of first appearance; "" when none is known.
// When a reason is the missing criterion, criterionHint follows on a line of
// its own.
QString invalidReasonsText(const QStringList& reasonOfEachRow, const QString& criterionHint = QString());
