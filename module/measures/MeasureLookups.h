#pragma once

#include "core/RowsRead.h"
#include "measures/LookupItem.h"

#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QVector>

#include <utility>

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
    // Why a list could not be read (the first refusal), empty when all were:
    // a record made from the set then finds nothing in lists never read, and
    // says so instead of "not found".
    QString unread;

    // Reads the four lists with the record's own statements (four queries).
    // The refusal of the first list that could not be read (kept in unread):
    // that list keeps what it held.
    RowsRead<ReadDone> load(const QString& elementTable, int positionId, bool wholeTable = false);
};

// A set read once and shared, unchanged, by the records made from it: each
// holds this one pointer, whatever the size of the lists.
class SharedLookupSet
{
public:
    // Empty lists.
    SharedLookupSet() : d(new Data) {}
    explicit SharedLookupSet(MeasureLookupSet set) : d(new Data) { d->set = std::move(set); }

    const MeasureLookupSet& operator*() const { return d->set; }
    const MeasureLookupSet* operator->() const { return &d->set; }
    // The set to change: from then on this handle's own, the others keep theirs.
    MeasureLookupSet& edit() { return d->set; }

private:
    struct Data : QSharedData
    {
        MeasureLookupSet set;
    };
    QSharedDataPointer<Data> d;
};

// The record's loaders, each on the module's connection after a connection
// check ("\nНе установлено соединение с базой данных\n" without one). They
// replace the list, or answer why it could not be read and leave it (and the
// ranges) as it was.
RowsRead<ReadDone> loadMeasureElements(const QString& elementTable, int positionId, bool wholeTable, LookupList* out);
RowsRead<ReadDone> loadMeasureCycles(LookupList* cycles, QVector<CycleRange>* ranges);
RowsRead<ReadDone> loadMeasureDevices(LookupList* out);
RowsRead<ReadDone> loadMeasurePerformers(LookupList* out);

// The refusal of a list read without a connection to the database.
ServerRefusal noConnectionRefusal();

// The ranges of the cycle entries whose text splits at " | " into exactly
// three parts (start, end, description); any other entry gets no range.
QVector<CycleRange> cycleRangesOf(const LookupList& cycles);
