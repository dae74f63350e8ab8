#include "core/SchemaUpgradeDrawingDigest.h"

namespace schemaupgrade {

Step storedDrawingDigestStep()
{
    return textStep("рядом с чертежом позиции в БД хранится его контрольная сумма: неизмененный чертеж "
                    "рабочей папки открывается без получения чертежа из БД",
                    columnPresent("public.positions_files", "content_digest") + QLatin1Char('\n'),
                    // The column as resources/database.sql creates it; the drawings stored so far
                    // are hashed once, as the table is rewritten.
                    R"SQL(
ALTER TABLE public.positions_files ADD COLUMN IF NOT EXISTS content_digest text
    GENERATED ALWAYS AS (pg_catalog.encode(pg_catalog.sha256(content), 'hex')) STORED;
)SQL");
}

} // namespace schemaupgrade
