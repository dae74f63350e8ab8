/*
 * Supplies the message texts of the import and passes its records to the shared run.
 */
#include "kinds/rp/RPMeasureImport.h"

#include "kinds/rp/RPMeasure.h"

MeasureImportRun::Texts rpImportTexts()
{
    return {QStringLiteral("\nИмпорт измерений для репера %1 завершен"),
            QStringLiteral("\nОшибка импорта измерений для репера %1"),
            QStringLiteral("\nОшибка записи в базу данных:\n%1")};
}

RPMeasureImport::RPMeasureImport(PGconn* conn, Question ask, int batchSize)
    : MeasureImportRun(conn, rpImportTexts(), std::move(ask), batchSize)
{
}

QStringList RPMeasureImport::run(const QList<RPMeasure*>& records)
{
    // A list of derived pointers does not convert to a list of base pointers, so the pointers are
    // copied one by one; the records themselves are not.
    QList<BaseMeasure*> rows;
    rows.reserve(records.size());
    for (RPMeasure* r : records)
        rows << r;
    return MeasureImportRun::run(rows);
}
