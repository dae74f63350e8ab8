/*
 * Builds the step that stamps rows of the seven element tables with a number from one shared
 * sequence. A trigger takes the next number on an insert or a real change, so a row whose number
 * still matches what a reader saw has not been altered since.
 */
#include "core/SchemaUpgradeRowVersions.h"

namespace schemaupgrade {

// The check expects exactly seven triggers, so another table means changing the number and name
// list here as well as the array in the loop. A database with three of them answers false, and the
// statements then skip those three and add the other four.
Step elementRowVersionsStep()
{
    // On UPDATE the old version is put back before the rows are compared, so a number sent by the
    // client neither counts as a change nor survives. Existing rows start at 0: with a fresh
    // sequence the first real change gives 1, and saving the same values again leaves 1. SECURITY
    // DEFINER lets the trigger take numbers with its owner's rights, whatever the writer holds on
    // the sequence.
    return textStep("версия строки элемента, по которой изменения других пользователей не затираются",
                    "SELECT count(*) = 7 FROM pg_trigger WHERE tgname IN ('dm_elements_row_version', "
                    "'ts_elements_row_version', 'rp_elements_row_version', 'tss_elements_row_version', "
                    "'ggs_elements_row_version', 'tsg_elements_row_version', 'igs_elements_row_version')",
                    "CREATE SEQUENCE IF NOT EXISTS public.element_row_version_seq;\n"
                    "CREATE OR REPLACE FUNCTION public.element_row_version() RETURNS trigger\n"
                    "LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$\n"
                    "BEGIN\n"
                    "    IF TG_OP = 'UPDATE' THEN\n"
                    "        NEW.row_version := OLD.row_version;\n"
                    "        IF NEW IS NOT DISTINCT FROM OLD THEN\n"
                    "            RETURN NEW;\n"
                    "        END IF;\n"
                    "    END IF;\n"
                    "    NEW.row_version := pg_catalog.nextval('public.element_row_version_seq');\n"
                    "    RETURN NEW;\n"
                    "END;\n"
                    "$$;\n"
                    "REVOKE ALL ON FUNCTION public.element_row_version() FROM PUBLIC;\n"
                    "DO $$\n"
                    "DECLARE\n"
                    "    t text;\n"
                    "BEGIN\n"
                    "    FOREACH t IN ARRAY ARRAY['dm', 'ts', 'rp', 'tss', 'ggs', 'tsg', 'igs'] LOOP\n"
                    "        EXECUTE format('ALTER TABLE public.%I ADD COLUMN IF NOT EXISTS row_version bigint NOT "
                    "NULL DEFAULT 0', t || '_elements');\n"
                    "        CONTINUE WHEN EXISTS (SELECT 1 FROM pg_catalog.pg_trigger WHERE tgname = t || "
                    "'_elements_row_version' AND tgrelid = format('public.%I', t || '_elements')::regclass);\n"
                    "        EXECUTE format('CREATE TRIGGER %I BEFORE INSERT OR UPDATE ON public.%I FOR EACH ROW "
                    "EXECUTE FUNCTION public.element_row_version()', t || '_elements_row_version', t || "
                    "'_elements');\n"
                    "    END LOOP;\n"
                    "END;\n"
                    "$$;");
}

} // namespace schemaupgrade
