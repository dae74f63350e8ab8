#include "core/SchemaUpgradeAuditDigest.h"

namespace schemaupgrade {

namespace {

const char* const kPresent = R"SQL(
SELECT pg_catalog.strpos(pg_catalog.pg_get_functiondef('public.audit_row_change()'::pg_catalog.regprocedure),
                         'SHA-256') > 0
)SQL";

// The function as resources/database.sql creates it; replacing it keeps its
// owner and rights.
const char* const kStatements = R"SQL(
CREATE OR REPLACE FUNCTION public.audit_row_change() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    enabled boolean;
    old_row jsonb;
    new_row jsonb;
    binary_nulls jsonb;
    col text;
    old_size bigint;
    new_size bigint;
    old_digest text;
    new_digest text;
    differs boolean := false;
BEGIN
    IF TG_TABLE_SCHEMA <> 'public' THEN
        RETURN NULL;
    END IF;
    -- The switch itself and the emptying of the log are always logged.
    IF TG_TABLE_NAME NOT IN ('audit_settings', 'audit_log') THEN
        SELECT s.enabled INTO enabled FROM public.audit_settings s;
        IF enabled IS NOT NULL AND NOT enabled THEN
            RETURN NULL;
        END IF;
    END IF;
    IF TG_OP = 'TRUNCATE' THEN
        INSERT INTO public.audit_log (table_schema, table_name, operation, changed_by, changed_at, old_data, new_data)
        VALUES (TG_TABLE_SCHEMA, TG_TABLE_NAME, TG_OP, session_user, pg_catalog.now(), NULL, NULL);
        RETURN NULL;
    END IF;
    -- The binary columns are left out of the conversion, which would spell
    -- out every byte in hex (seconds for a drawing of 100 MB, and a refused
    -- write for one over 128 MB: a jsonb string holds at most 256 MB); the
    -- log holds their sizes and digests.
    binary_nulls := (SELECT pg_catalog.jsonb_object_agg(c, NULL::text) FROM pg_catalog.unnest(TG_ARGV) c);
    IF TG_OP <> 'INSERT' THEN
        old_row := pg_catalog.to_jsonb(CASE WHEN binary_nulls IS NULL THEN OLD
                                            ELSE pg_catalog.jsonb_populate_record(OLD, binary_nulls) END);
    END IF;
    IF TG_OP <> 'DELETE' THEN
        new_row := pg_catalog.to_jsonb(CASE WHEN binary_nulls IS NULL THEN NEW
                                            ELSE pg_catalog.jsonb_populate_record(NEW, binary_nulls) END);
    END IF;
    FOREACH col IN ARRAY coalesce(TG_ARGV, '{}'::text[]) LOOP
        -- The binary columns of this schema are read in place, where a size
        -- costs nothing; a column of another name is read whole.
        -- Beside its size, the digest of the value: a drawing replaced by
        -- another of the same size shows in the log.
        old_size := NULL;
        new_size := NULL;
        old_digest := NULL;
        new_digest := NULL;
        IF col = 'content' THEN
            IF TG_OP <> 'INSERT' THEN
                old_size := pg_catalog.octet_length(OLD.content);
                old_digest := pg_catalog.encode(pg_catalog.sha256(OLD.content), 'hex');
            END IF;
            IF TG_OP <> 'DELETE' THEN
                new_size := pg_catalog.octet_length(NEW.content);
                new_digest := pg_catalog.encode(pg_catalog.sha256(NEW.content), 'hex');
            END IF;
        ELSIF col = 'photos' THEN
            IF TG_OP <> 'INSERT' THEN
                old_size := pg_catalog.octet_length(OLD.photos);
                old_digest := pg_catalog.encode(pg_catalog.sha256(OLD.photos), 'hex');
            END IF;
            IF TG_OP <> 'DELETE' THEN
                new_size := pg_catalog.octet_length(NEW.photos);
                new_digest := pg_catalog.encode(pg_catalog.sha256(NEW.photos), 'hex');
            END IF;
        ELSE
            IF TG_OP <> 'INSERT' THEN
                EXECUTE pg_catalog.format('SELECT pg_catalog.octet_length(($1).%1$I), '
                                          'pg_catalog.encode(pg_catalog.sha256(($1).%1$I), ''hex'')', col)
                    INTO old_size, old_digest USING OLD;
            END IF;
            IF TG_OP <> 'DELETE' THEN
                EXECUTE pg_catalog.format('SELECT pg_catalog.octet_length(($1).%1$I), '
                                          'pg_catalog.encode(pg_catalog.sha256(($1).%1$I), ''hex'')', col)
                    INTO new_size, new_digest USING NEW;
            END IF;
        END IF;
        IF old_size IS NOT NULL THEN
            old_row := pg_catalog.jsonb_set(old_row, ARRAY[col],
                pg_catalog.to_jsonb(pg_catalog.format('<%s байт, SHA-256 %s>', old_size, old_digest)));
        END IF;
        IF new_size IS NOT NULL THEN
            new_row := pg_catalog.jsonb_set(new_row, ARRAY[col],
                pg_catalog.to_jsonb(pg_catalog.format('<%s байт, SHA-256 %s>', new_size, new_digest)));
        END IF;
    END LOOP;
    IF TG_OP = 'UPDATE' AND old_row = new_row THEN
        -- The rows differ at most in bytes of the same size: the bytes decide.
        FOREACH col IN ARRAY coalesce(TG_ARGV, '{}'::text[]) LOOP
            IF col = 'content' THEN
                differs := OLD.content IS DISTINCT FROM NEW.content;
            ELSIF col = 'photos' THEN
                differs := OLD.photos IS DISTINCT FROM NEW.photos;
            ELSE
                EXECUTE pg_catalog.format('SELECT ($1).%1$I IS DISTINCT FROM ($2).%1$I', col)
                    INTO differs USING OLD, NEW;
            END IF;
            EXIT WHEN differs;
        END LOOP;
        IF NOT differs THEN
            RETURN NULL;
        END IF;
    END IF;
    INSERT INTO public.audit_log (table_schema, table_name, operation, changed_by, changed_at, old_data, new_data)
    VALUES (TG_TABLE_SCHEMA, TG_TABLE_NAME, TG_OP, session_user, pg_catalog.now(), old_row, new_row);
    RETURN NULL;
END;
$$;
)SQL";

} // namespace

Step auditDigestStep()
{
    return {QStringLiteral("журнал аудита записывает рядом с размером двоичных данных (чертежей, фотографий) их "
                           "контрольную сумму SHA-256"),
            QString::fromUtf8(kPresent), QString::fromUtf8(kStatements)};
}

} // namespace schemaupgrade
