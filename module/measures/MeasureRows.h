#pragma once

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "measures/ElementViewHelpers.h"
#include "measures/MeasureLookups.h"

#include <QStandardItemModel>

// Lists an element's measurements again: the records held in `records` are
// deleted and replaced, a row each in `model` (makeMeasureRowItems). The
// measurement ids stand in the first column of `ids`; each record is made by
// `make` from the lookup lists, read once for all (the kind's elements of the
// current position, or of every position with `wholeTable`); a measurement
// that cannot be read is left out. False, the list unchanged, when the
// lookup lists could not be read.
template <class Records, class Make>
bool relistMeasures(const sql::Result& ids, const QString& elementTable, bool wholeTable, const Make& make,
                    QStandardItemModel* model, Records* records)
{
    MeasureLookupSet lookups;
    if (!lookups.load(elementTable, projectContext().currentPositionId(), wholeTable))
        return false;
    qDeleteAll(*records);
    records->clear();
    model->setRowCount(0);
    for (int row = 0; row < ids.rows(); ++row) {
        auto* record = make(lookups);
        if (record->load(ids.toInt(row, 0)) != 0) {
            delete record;
            continue;
        }
        model->appendRow(makeMeasureRowItems(record));
        records->append(record);
    }
    return true;
}
