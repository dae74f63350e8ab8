#pragma once

#include "measures/MeasureImportRun.h"

class RPMeasure;

// The lines the RP import prints for a row written, a row refused and a
// commit refused.
MeasureImportRun::Texts rpImportTexts();

// One press of "Импорт" of the RP measurement import, with the reference
// points' lines (see MeasureImportRun).
class RPMeasureImport : public MeasureImportRun
{
public:
    RPMeasureImport(PGconn* conn, Question ask, int batchSize = 1000);

    QStringList run(const QList<RPMeasure*>& records);
};
