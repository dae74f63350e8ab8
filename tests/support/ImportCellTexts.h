#pragma once

#include <QString>
#include <QVector>

// The cell texts every measurement import is tested with, and what each
// gives in a column of each unit: the number stored (as the server prints
// the float8), kNoData for a cell without data (the row is left out as
// "Нет данных", or the value stored as NULL where a row may lack it) or
// kRefused for a cell whose line is refused with the reason.
namespace importcells {

inline const QString kNoData = QStringLiteral("<нет данных>");
inline const QString kRefused = QStringLiteral("<отказ>");

struct Case
{
    QString text;
    QString metre;    // a column of metres (elevation, level)
    QString celsius;  // a column of °C
    QString plain;    // a column without a unit
};

const QVector<Case>& cases();

} // namespace importcells

#include <functional>

namespace importcells {

// What one import of a file line with the cell gives: the value stored ("NULL"
// for none, empty when no row was stored) and the text the import printed.
struct Outcome
{
    QString stored;
    QString printed;
};

// Imports every case's text through `import` and checks what the user gets
// against the case's `column`: the number stored as written; for no data
// the row left out as "Нет данных" (or, with `missingIsNull`, the value
// stored as NULL); for a refusal no row and the line counted as "Неверное число".
void expectEveryCase(QString Case::*column, bool missingIsNull, const std::function<Outcome(const QString&)>& import);

} // namespace importcells
