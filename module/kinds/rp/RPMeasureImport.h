#pragma once

#include "measures/MeasureImportRun.h"

class RPMeasure;

// One press of "Импорт" of the RP measurement import, with the reference
// points' lines (see MeasureImportRun).
class RPMeasureImport : public MeasureImportRun
{
public:
    RPMeasureImport(PGconn* conn, Question ask, int batchSize = 1000);

    QStringList run(const QList<RPMeasure*>& records);
};
