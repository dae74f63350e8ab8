#pragma once

#include "measures/KindInspectionRecord.h"

// One DM inspection sheet (a row of dm_inspection): six findings (0 or 1,
// read as checked when non-zero), the mark's state, a note and the photograph
// of the common part. The note and the state go into the statements as the
// parameters $1 and $2.
class DMInspectionRecord : public KindInspectionRecord
{
public:
    DMInspectionRecord();

    int marknumber = 0;
    int markmark = 0;
    int constructintegrity = 0;
    int railset = 0;
    int h_railset = 0;

protected:
    void readColumns(const sql::Result& row, int first) override;
    QStringList statementValues() const override;
    QVector<QVariant> statementParams() const override;
};
