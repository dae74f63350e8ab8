#pragma once

#include "analytics/DMAnalytics.h"

#include <QChar>
#include <QString>
#include <QVector>

class QAbstractItemModel;

// The states of one position for a base and a current cycle, as the summary
// of positions judges them.
struct PositionSummaryStates
{
    bool loaded = false;         // the position row exists
    bool hasAttributes = false;  // it has norm values that give verdicts (normbands::anyNorm)
    int ground = 5;              // G: thermal state of the wells in the current cycle (5 without wells)
    int settlement = 5;          // S: state of the marks in the current cycle (5 without marks)
    int relative = 5;            // R: relative settlement of the profiles between the two cycles
    int position = 5;            // P: the worst of G, S and R
};

// Judges a position over a cycle range (its first id is the base cycle, its
// last the current one; an empty range gives -1 for both). Reads only;
// refused (the position or its profiles), why, naming who holds the table.
RowsRead<PositionSummaryStates> assessPositionStates(int positionId, const QVector<int>& cycleRange, const CycleMap& cycleMap);

// One line per row of the model in model order: the display texts of every
// column (empty for a missing cell) joined by the separator and quoted where
// needed (core/CsvText.h), each line ending in "\n"; no header.
QString summaryTableText(const QAbstractItemModel* model, QChar separator);

// Writes the text as Windows-1251 through a temporary file renamed into
// place; false with the reason when it cannot be written (an existing file
// is then left as it was). The process-wide codec is not touched.
bool writeWindows1251File(const QString& path, const QString& text, QString* error = nullptr);
