#include "core/SchemaUpgradeElementNames.h"

namespace schemaupgrade {

Step elementNamesStep()
{
    return textStep("одно имя элемента каждого вида на позицию (совпадавшие имена более поздних элементов "
                    "дополнены «~» и идентификатором элемента)",
                    "SELECT count(*) = 7 FROM pg_constraint WHERE contype = 'u' AND conname IN "
                    "('dm_elements_position_name_key', 'ts_elements_position_name_key', "
                    "'rp_elements_position_name_key', 'tss_elements_position_name_key', "
                    "'ggs_elements_position_name_key', 'tsg_elements_position_name_key', "
                    "'igs_elements_position_name_key')",
                    // A name two elements of a position share stays with the oldest;
                    // the others keep their rows and data under a name that says which
                    // element it is, and the audit records the rename.
                    "DO $$\n"
                    "DECLARE\n"
                    "    t text;\n"
                    "BEGIN\n"
                    "    FOREACH t IN ARRAY ARRAY['dm', 'ts', 'rp', 'tss', 'ggs', 'tsg', 'igs'] LOOP\n"
                    "        EXECUTE format('UPDATE public.%1$I e SET element_name = e.element_name || ''~'' || "
                    "e.element_id FROM public.%1$I o WHERE o.position_id = e.position_id AND o.element_name = "
                    "e.element_name AND o.element_id < e.element_id', t || '_elements');\n"
                    "        EXECUTE format('ALTER TABLE public.%I ADD CONSTRAINT %I UNIQUE (position_id, "
                    "element_name) DEFERRABLE', t || '_elements', t || '_elements_position_name_key');\n"
                    "    END LOOP;\n"
                    "END;\n"
                    "$$;");
}

} // namespace schemaupgrade
