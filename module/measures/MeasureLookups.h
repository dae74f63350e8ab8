#pragma once

#include "measures/LookupItem.h"

#include <QString>
#include <QVector>

// The four lookup lists of the measurement records, read once and shared by
// every record an import builds for its file lines. The lists are Qt's
// implicitly shared vectors, so a record built from a set copies no entry.
struct MeasureLookupSet
{
    LookupList elements;
    LookupList cycles;
    LookupList devices;
    LookupList performers;
    QVector<CycleRange> cycleRanges;  // in the order of cycles

    // Reads the four lists with the record's own statements (four queries).
    // Returns 0, or 5 when a list could not be read: that list keeps what it held.
    int load(const QString& elementTable, int positionId, bool wholeTable = false);
};

// The record's loaders, each on the module's connection after a connection
// check ("\nНе установлено соединение с базой данных\n" and 5 without one).
// They return 0 and replace the list, or 5 and leave it (and the ranges) as
// it was.
int loadMeasureElements(const QString& elementTable, int positionId, bool wholeTable, LookupList* out);
int loadMeasureCycles(LookupList* cycles, QVector<CycleRange>* ranges);
int loadMeasureDevices(LookupList* out);
int loadMeasurePerformers(LookupList* out);

// The ranges of the cycle entries whose text splits at " | " into exactly
// three parts (start, end, description); any other entry gets no range.
QVector<CycleRange> cycleRangesOf(const LookupList& cycles);
