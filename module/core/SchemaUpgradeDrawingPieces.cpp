/*
 * Builds the step that gives writers a view to insert drawings into; the view holds no rows, and
 * its INSTEAD OF trigger turns each insert into an update or insert on positions_files. The
 * trigger writes content_digest itself, which a generated column refuses, so storing through the
 * view works only after drawingStoreStep has dropped the generation expression.
 */
#include "core/SchemaUpgradeDrawingPieces.h"

namespace schemaupgrade {

// stored_digest names the drawing the writer believes is stored. If it names digest A but the row
// now has B, the update finds nothing, the insert sees the position occupied, and the NULL
// returned leaves the row out of the count, so the writer can tell that nothing was stored. With a
// null stored_digest only a first drawing goes in.
Step drawingPiecesStep()
{
    // The grants follow the UPDATE rights on positions_files as they stand when the step runs;
    // later grants there are not carried over. Grantee 0 means PUBLIC, and bool_or merges rights
    // one role got from several grantors.
    return textStep("чертеж позиции передается в БД частями: программа не держит в памяти его второй копии",
                    R"SQL(
SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_trigger
                WHERE tgrelid = pg_catalog.to_regclass('public.positions_files_store')
                  AND tgname = 'positions_files_store_write'
                  AND tgfoid = pg_catalog.to_regprocedure('public.positions_files_store_write()'))
)SQL",
                    // The view, its function and trigger as resources/database.sql creates
                    // them; those who may store drawings (write positions_files) may write it.
                    R"SQL(
CREATE OR REPLACE VIEW public.positions_files_store AS
    SELECT NULL::integer AS position_id, NULL::bytea AS content, NULL::text AS content_digest,
           NULL::text AS stored_digest
     WHERE false;
CREATE OR REPLACE FUNCTION public.positions_files_store_write() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp SET plan_cache_mode = force_generic_plan AS $$
BEGIN
    IF NEW.stored_digest IS NOT NULL THEN
        UPDATE public.positions_files p SET content = NEW.content, content_digest = NEW.content_digest
         WHERE p.position_id = NEW.position_id AND (NEW.stored_digest = '' OR p.content_digest = NEW.stored_digest);
        IF FOUND THEN
            RETURN NEW;
        END IF;
    END IF;
    -- The unique position refuses the second of two first drawings stored at once.
    INSERT INTO public.positions_files (position_id, content, content_digest)
    SELECT NEW.position_id, NEW.content, NEW.content_digest
     WHERE NOT EXISTS (SELECT 1 FROM public.positions_files p WHERE p.position_id = NEW.position_id);
    IF FOUND THEN
        RETURN NEW;
    END IF;
    RETURN NULL;
END;
$$;
REVOKE ALL ON FUNCTION public.positions_files_store_write() FROM PUBLIC;
DROP TRIGGER IF EXISTS positions_files_store_write ON public.positions_files_store;
CREATE TRIGGER positions_files_store_write INSTEAD OF INSERT ON public.positions_files_store
    FOR EACH ROW EXECUTE FUNCTION public.positions_files_store_write();
DO $pieces$
DECLARE
    r record;
BEGIN
    FOR r IN SELECT CASE WHEN a.grantee = 0 THEN 'PUBLIC'
                         ELSE pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(a.grantee)) END AS who,
                    pg_catalog.bool_or(a.is_grantable) AS passes
               FROM pg_catalog.pg_class c, pg_catalog.aclexplode(c.relacl) a
              WHERE c.oid = 'public.positions_files'::pg_catalog.regclass AND a.privilege_type = 'UPDATE'
                AND a.grantee <> c.relowner
              GROUP BY a.grantee LOOP
        EXECUTE pg_catalog.format('GRANT SELECT, INSERT ON public.positions_files_store TO %s%s', r.who,
                                  CASE WHEN r.passes THEN ' WITH GRANT OPTION' ELSE '' END);
    END LOOP;
END;
$pieces$;
)SQL");
}

} // namespace schemaupgrade
