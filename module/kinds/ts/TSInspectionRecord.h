#pragma once

#include "measures/KindInspectionRecord.h"

// One inspection sheet of a thermometric well in one cycle (a row of
// ts_inspection): seven findings and the overall result (0 or 1), the state
// found, a note, the depth of the well and the height of its head (two
// decimals in the statements), and the photograph of the common part. Its ids
// travel as statement parameters.
class TSInspectionRecord : public KindInspectionRecord
{
public:
    // The default state of the project is preselected.
    TSInspectionRecord();

    int namemarked = 0;
    int protectcase = 0;
    int casecover = 0;
    int ttcover = 0;
    int insulation = 0;
    int iceinpipe = 0;
    int waterinpipe = 0;
    double depth = 0;
    double h = 0;

protected:
    void readColumns(const sql::Result& row, int first) override;
    QStringList statementValues() const override;
};
