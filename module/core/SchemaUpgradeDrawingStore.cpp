/*
 * Builds the step that turns content_digest from a generated column into one the writer may
 * supply, and replaces the table's audit with row triggers. An insert or update first passes the
 * digest triggers, which fill in a digest the writer left out, then the check constraint, which
 * compares it with the bytes, and last the audit trigger, which logs the size and digest in place
 * of the content.
 */
#include "core/SchemaUpgradeDrawingStore.h"

namespace schemaupgrade {

namespace {

// Asks for the constraint and for exactly three triggers calling audit_drawing_change. While that
// function does not exist, to_regprocedure gives null, the count is 0 and the answer is false
// instead of an error. A fourth trigger on the same function would also make it false.
const char* const kPresent = R"SQL(
SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_constraint
                WHERE conname = 'positions_files_digest_matches'
                  AND conrelid = 'public.positions_files'::pg_catalog.regclass)
   AND (SELECT count(*) = 3 FROM pg_catalog.pg_trigger
         WHERE tgrelid = 'public.positions_files'::pg_catalog.regclass
           AND tgfoid = pg_catalog.to_regprocedure('public.audit_drawing_change()'))
)SQL";

// The column, its check, its triggers and the audit as resources/database.sql
// creates them; the digests stored so far stay (the check reads each stored
// drawing once).
const char* const kStatements = R"SQL(
ALTER TABLE public.positions_files ALTER COLUMN content_digest DROP EXPRESSION IF EXISTS;
ALTER TABLE public.positions_files DROP CONSTRAINT IF EXISTS positions_files_digest_matches;
ALTER TABLE public.positions_files ADD CONSTRAINT positions_files_digest_matches
    CHECK (content_digest IS NOT DISTINCT FROM pg_catalog.encode(pg_catalog.sha256(content), 'hex'));
CREATE OR REPLACE FUNCTION public.positions_files_digest() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    NEW.content_digest := pg_catalog.encode(pg_catalog.sha256(NEW.content), 'hex');
    RETURN NEW;
END;
$$;
REVOKE ALL ON FUNCTION public.positions_files_digest() FROM PUBLIC;
DROP TRIGGER IF EXISTS positions_files_digest_insert ON public.positions_files;
DROP TRIGGER IF EXISTS positions_files_digest_update ON public.positions_files;
CREATE TRIGGER positions_files_digest_insert BEFORE INSERT ON public.positions_files
    FOR EACH ROW WHEN (NEW.content_digest IS NULL) EXECUTE FUNCTION public.positions_files_digest();
CREATE TRIGGER positions_files_digest_update BEFORE UPDATE OF content ON public.positions_files
    FOR EACH ROW WHEN (NEW.content_digest IS NOT DISTINCT FROM OLD.content_digest)
    EXECUTE FUNCTION public.positions_files_digest();
CREATE OR REPLACE FUNCTION public.audit_drawing_change() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    enabled boolean;
    old_row jsonb;
    new_row jsonb;
BEGIN
    IF TG_TABLE_SCHEMA <> 'public' OR TG_TABLE_NAME <> 'positions_files' OR TG_LEVEL <> 'ROW' THEN
        RETURN NULL;
    END IF;
    SELECT s.enabled INTO enabled FROM public.audit_settings s;
    IF enabled IS NOT NULL AND NOT enabled THEN
        RETURN NULL;
    END IF;
    IF TG_OP <> 'INSERT' THEN
        old_row := pg_catalog.jsonb_build_object(
            'file_id', OLD.file_id, 'position_id', OLD.position_id,
            'content', CASE WHEN OLD.content IS NOT NULL THEN pg_catalog.format(
                '<%s байт, SHA-256 %s>', pg_catalog.octet_length(OLD.content), OLD.content_digest) END,
            'content_digest', OLD.content_digest);
    END IF;
    IF TG_OP <> 'DELETE' THEN
        new_row := pg_catalog.jsonb_build_object(
            'file_id', NEW.file_id, 'position_id', NEW.position_id,
            'content', CASE WHEN NEW.content IS NOT NULL THEN pg_catalog.format(
                '<%s байт, SHA-256 %s>', pg_catalog.octet_length(NEW.content), NEW.content_digest) END,
            'content_digest', NEW.content_digest);
    END IF;
    IF TG_OP = 'UPDATE' AND old_row = new_row THEN
        RETURN NULL;
    END IF;
    INSERT INTO public.audit_log (table_schema, table_name, operation, changed_by, changed_at, old_data, new_data)
    VALUES (TG_TABLE_SCHEMA, TG_TABLE_NAME, TG_OP, session_user, pg_catalog.now(), old_row, new_row);
    RETURN NULL;
END;
$$;
REVOKE ALL ON FUNCTION public.audit_drawing_change() FROM PUBLIC;
DO $$
BEGIN
    EXECUTE pg_catalog.format('ALTER FUNCTION public.audit_drawing_change() OWNER TO %s',
                              (SELECT c.relowner::pg_catalog.regrole FROM pg_catalog.pg_class c
                                WHERE c.oid = 'public.audit_log'::pg_catalog.regclass));
END;
$$;
DROP TRIGGER IF EXISTS positions_files_audit_insert ON public.positions_files;
DROP TRIGGER IF EXISTS positions_files_audit_update ON public.positions_files;
DROP TRIGGER IF EXISTS positions_files_audit_delete ON public.positions_files;
CREATE TRIGGER positions_files_audit_insert AFTER INSERT ON public.positions_files
    FOR EACH ROW EXECUTE FUNCTION public.audit_drawing_change();
CREATE TRIGGER positions_files_audit_update AFTER UPDATE ON public.positions_files
    FOR EACH ROW EXECUTE FUNCTION public.audit_drawing_change();
CREATE TRIGGER positions_files_audit_delete AFTER DELETE ON public.positions_files
    FOR EACH ROW EXECUTE FUNCTION public.audit_drawing_change();
)SQL";

} // namespace

// An update that sets content but leaves the digest as it was is taken for a writer that does not
// name one, and the digest is computed. If the digest changes from A to B, the trigger is skipped
// and the constraint alone hashes the content, refusing the row unless B is right. The constraint
// uses IS NOT DISTINCT FROM because a plain equality would let a null digest pass beside real
// content; null content needs a null digest.
Step drawingStoreStep()
{
    // audit_drawing_change runs with the rights of audit_log's owner, so a writer needs none on
    // the log; this is why it refuses to work for another table and records session_user, since
    // current_user would be the owner. A missing audit_settings row counts as enabled. An update
    // whose old and new summaries are equal is not logged, and as the summary holds the digest,
    // changed bytes do show.
    return textStep("чертеж позиции записывается в БД без лишних копий: его контрольную сумму передает "
                    "программа, а сервер проверяет; журнал аудита не копирует чертеж",
                    QString::fromUtf8(kPresent), QString::fromUtf8(kStatements));
}

} // namespace schemaupgrade
