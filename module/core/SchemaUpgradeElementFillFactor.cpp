/*
 * Builds the step that sets a fill factor of 50 on seven element tables, leaving free space in
 * each page for new row versions.
 */
#include "core/SchemaUpgradeElementFillFactor.h"

namespace schemaupgrade {

Step elementFillFactorStep()
{
    // The check compares the stored option text, so a table set to another fraction counts as not
    // done. elementPagesStep resets this same option, after which this query is false again.
    return textStep("страницы элементов заполняются наполовину: перемещение всех знаков позиции оставляет "
                    "новые версии строк на их страницах, без новых записей в индексах",
                    R"SQL(
SELECT count(*) = 7 FROM pg_catalog.pg_class
 WHERE relnamespace = 'public'::pg_catalog.regnamespace
   AND relname IN ('dm_elements', 'ts_elements', 'rp_elements', 'tss_elements', 'ggs_elements', 'tsg_elements',
                   'igs_elements')
   AND 'fillfactor=50' = ANY (reloptions)
)SQL",
                    R"SQL(
ALTER TABLE public.dm_elements SET (fillfactor = 50);
ALTER TABLE public.ts_elements SET (fillfactor = 50);
ALTER TABLE public.rp_elements SET (fillfactor = 50);
ALTER TABLE public.tss_elements SET (fillfactor = 50);
ALTER TABLE public.ggs_elements SET (fillfactor = 50);
ALTER TABLE public.tsg_elements SET (fillfactor = 50);
ALTER TABLE public.igs_elements SET (fillfactor = 50);
)SQL");
}

} // namespace schemaupgrade
