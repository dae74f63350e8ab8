#pragma once

#include "measures/KindInspectionRecord.h"

// One inspection sheet of a thermal stabiliser (tsg_inspection): whether the
// construction is intact, the overall result, a note and the state it gives
// the stabiliser. No photograph, no measured values.
class TSGInspectionRecord : public KindInspectionRecord
{
public:
    TSGInspectionRecord();

    int integrity = 0;

    static const InspectionTableSpec& tableSpec();

    // The sheet's cells in the passport's inspection table before its note and state.
    QStringList passportCells() const;

protected:
    void readColumns(const sql::Result& row, int first) override;
    QStringList statementValues() const override;
};
