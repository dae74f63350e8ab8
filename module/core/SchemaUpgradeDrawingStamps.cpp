/*
 * Builds the step that removes three stamp columns from positions_files together with the trigger
 * and function belonging to them.
 */
#include "core/SchemaUpgradeDrawingStamps.h"

namespace schemaupgrade {

Step drawingStampsStep()
{
    // The trigger goes before its function, because DROP FUNCTION without CASCADE is refused while
    // a trigger depends on it. The check wants both the columns and the function gone, and IF
    // EXISTS lets the statements finish a partly cleaned database.
    return textStep("кто, с какого компьютера и когда сохранил чертеж позиции, записывает только журнал аудита "
                    "(столбцы stored_by, stored_from, stored_at таблицы positions_files удалены)",
                    R"SQL(
SELECT NOT EXISTS (SELECT 1 FROM pg_catalog.pg_attribute a
                    WHERE a.attrelid = 'public.positions_files'::pg_catalog.regclass
                      AND a.attname IN ('stored_by', 'stored_from', 'stored_at') AND NOT a.attisdropped)
   AND pg_catalog.to_regprocedure('public.position_drawing_stored()') IS NULL
)SQL",
                    R"SQL(
DROP TRIGGER IF EXISTS positions_files_stored ON public.positions_files;
DROP FUNCTION IF EXISTS public.position_drawing_stored();
ALTER TABLE public.positions_files DROP COLUMN IF EXISTS stored_by, DROP COLUMN IF EXISTS stored_from,
    DROP COLUMN IF EXISTS stored_at;
)SQL");
}

} // namespace schemaupgrade
