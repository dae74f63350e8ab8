#pragma once

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "measures/ElementViewHelpers.h"
#include "measures/MeasureLookups.h"

#include <QStandardItemModel>

// Lists an element's measurements again: the records held in `records` are
// deleted and replaced, a row each in `model` (makeMeasureRowItems). The
// measurement ids stand in the first column of `ids` (run on `conn`); each
// record is made by `make` from the lookup lists, read once for all (the
// kind's elements of the current position, or of every position with
// `wholeTable`); a measurement no longer stored is left out. Refused (the ids,
// a lookup list or a measurement), the list is unchanged and the refusal says
// why, naming who holds the table: never a list short of a measurement.
template <class Records, class Make>
RowsRead<ReadDone> relistMeasures(PGconn* conn, const sql::Result& ids, const QString& elementTable, bool wholeTable,
                                  const Make& make, QStandardItemModel* model, Records* records)
{
    if (!ids.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(conn, ids);
    MeasureLookupSet lookups;
    if (RowsRead<ReadDone> listed = lookups.load(elementTable, projectContext().currentPositionId(), wholeTable); !listed)
        return listed;
    Records read;
    for (int row = 0; row < ids.rows(); ++row) {
        auto* record = make(lookups);
        const RowsRead<bool> found = record->read(ids.toInt(row, 0));
        if (!found || !*found)
            delete record;
        if (!found) {
            qDeleteAll(read);
            return found.refusal();
        }
        if (*found)
            read.append(record);
    }
    qDeleteAll(*records);
    *records = read;
    model->setRowCount(0);
    for (auto* record : qAsConst(*records))
        model->appendRow(makeMeasureRowItems(record));
    return ReadDone{};
}
