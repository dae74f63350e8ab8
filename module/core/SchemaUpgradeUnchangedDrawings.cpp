/*
 * Builds the step that replaces the trigger function storing position drawings and sets lz4 for
 * their column. The function tries three outcomes in order: the same drawing needs no write, a
 * known one is updated, a missing one is inserted. If none applies it returns NULL instead of the
 * row.
 */
#include "core/SchemaUpgradeUnchangedDrawings.h"

namespace schemaupgrade {

// The check looks for the digest comparison as literal text in the stored function body, so
// rewording that line in the function without the pattern would make the step look missing after
// it has run. Compression is not checked: a server without lz4 raises feature_not_supported, which
// is caught so that the transaction shared with other steps goes on.
Step unchangedDrawingsStep()
{
    // stored_digest selects the write: NULL allows only a first insert, an empty string replaces
    // whatever is stored, and any other value replaces only the drawing with that digest. If the
    // sender names A but C is stored by now, the update finds no row, the insert is held back
    // because the position has one, and NULL is returned. The hash is computed only once the
    // digests match.
    return textStep("чертеж позиции, который уже записан в БД, сервер не записывает заново и сжимает чертежи "
                    "быстрее (lz4)",
                    R"SQL(
SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_proc
                WHERE oid = pg_catalog.to_regprocedure('public.positions_files_store_write()')
                  AND prosrc LIKE '%p.content_digest = NEW.content_digest%')
)SQL",
                    // The compression and the function as resources/database.sql sets and creates
                    // them; replacing the function keeps its owner, rights and trigger. The
                    // drawings stored stay as they are compressed; those stored later take lz4.
                    R"SQL(
DO $$
BEGIN
    ALTER TABLE public.positions_files ALTER COLUMN content SET COMPRESSION lz4;
EXCEPTION WHEN feature_not_supported THEN
    NULL;
END;
$$;
CREATE OR REPLACE FUNCTION public.positions_files_store_write() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp SET plan_cache_mode = force_generic_plan AS $$
BEGIN
    -- The drawing stored is the one sent, its digest checked as the table
    -- checks it: nothing is written, where an UPDATE would change nothing a
    -- reader sees and yet compress and write the whole drawing anew.
    IF EXISTS (SELECT 1 FROM public.positions_files p
                WHERE p.position_id = NEW.position_id AND p.content_digest = NEW.content_digest) THEN
        IF NEW.content_digest = pg_catalog.encode(pg_catalog.sha256(NEW.content), 'hex') THEN
            RETURN NEW;
        END IF;
    END IF;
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
)SQL");
}

} // namespace schemaupgrade
