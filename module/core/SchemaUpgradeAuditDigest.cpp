/*
 * Builds the step that makes the row audit function log a SHA-256 digest with the size of each
 * binary value. It passes the shared builder two more variables and a loop that fills size and
 * digest together, then writes both into the converted rows. The rest of the function, including
 * the test that drops unchanged updates, comes from the builder and is the same as in the
 * size-only version.
 */
#include "core/SchemaUpgradeAuditDigest.h"

#include "core/SchemaUpgradeAuditFunction.h"

namespace schemaupgrade {

// The version is known by "SHA-256", which the size-only body does not contain and this one has in
// its log format. The check reads the function's whole source, SQL comments included, so that word
// must stay out of the older version's text, or this step would be taken for present and not
// added.
Step auditDigestStep()
{
    return textStep("журнал аудита записывает рядом с размером двоичных данных (чертежей, фотографий) их "
                    "контрольную сумму SHA-256",
                    auditRowChangeHolds("SHA-256"),
                    // The function as resources/database.sql creates it; replacing it keeps its
                    // owner and rights.
                    binaryColumnsAuditRowChange(R"SQL(
    old_digest text;
    new_digest text;)SQL",
                                                R"SQL(
    -- The binary columns are left out of the conversion, which would spell
    -- out every byte in hex (seconds for a drawing of 100 MB, and a refused
    -- write for one over 128 MB: a jsonb string holds at most 256 MB); the
    -- log holds their sizes and digests.)SQL",
                                                R"SQL(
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
    END LOOP;)SQL"));
}

} // namespace schemaupgrade
