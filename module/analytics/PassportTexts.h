#pragma once

#include <QString>
#include <QStringList>

// The texts the position passport builds from numbers and names, apart from
// the dialog so that they can be checked alone.
namespace passporttexts {

// The text of a state table's category cell: "0" without elements, else
// "N (names) " with the names joined by blanks; a join longer than `limit`
// characters keeps names from both ends around " ... " (the middle name of an
// odd count is never kept).
QString elementListText(int count, const QStringList& names, int limit);

// "Глубина %1 м." when both depth texts are equal, else
// "Интервал от %1м. до %2м." with " -- " for an empty text.
QString deepIntervalText(const QString& deepMinText, const QString& deepMaxText);

// The three legend cells ("Рабочая", limited, "Не рабочая") of the ground
// temperature for Th and Tbf, the same words as the state report's norm
// table (NormBands.h); "--" three times when the attributes were not read
// from a stored row.
QStringList temperatureLimitTexts(double th, double tbf, bool stored);
// The same for the mean settlement limit (cm) and the relative settlement
// limit; "--" three times for a limit that is not set.
QStringList averageDiffLimitTexts(double averagediff);
QStringList relativeDiffLimitTexts(double relativediff);

} // namespace passporttexts
