#pragma once

#include "measures/KindInspectionRecord.h"
#include "measures/WellHeadChecks.h"

// One inspection sheet of a thermometric well in one cycle (a row of
// ts_inspection): the seven well-head findings and the overall result (0 or 1), the state
// found, a note, the depth of the well and the height of its head (two
// decimals in the statements), and the photograph of the common part. Its ids
// travel as statement parameters.
class TSInspectionRecord : public KindInspectionRecord, public WellHeadChecks
{
public:
    // The default state of the project is preselected.
    TSInspectionRecord();

    // A value the row has not got (NULL) is infinity, written back as NULL.
    double depth = 0;
    double h = 0;

protected:
    void readColumns(const sql::Result& row, int first) override;
    QStringList statementValues() const override;
};
