/*
 * Builds the step that replaces public.audit_row_change() with a version that logs a binary column
 * by its byte count. The shared builder supplies the variables, the conversion of the row without
 * those columns and the test for unchanged updates. This code adds the loop that then writes the
 * sizes into old_row and new_row, so the loop depends on the conversion having run first.
 */
#include "core/SchemaUpgradeAudit.h"

#include "core/SchemaUpgradeAuditFunction.h"

namespace schemaupgrade {

// The searched text comes from binaryColumnsAuditRowChange(), so the digest version holds it too
// and this step still counts as present there. Rewording that line in the builder would make this
// step look missing, and adding it would put the size-only body over the newer one.
Step binaryAuditStep()
{
    // Updating content from 5 to 7 bytes logs "<5 байт>" and "<7 байт>". A NULL column, or the
    // side an INSERT or DELETE lacks, gives a NULL size, and jsonb_set is skipped: called with a
    // NULL value it would return NULL and lose the whole row.
    return textStep("журнал аудита записывает размер двоичных данных, не переводя их в текст (чертеж "
                    "позиции более 128 МБ сохраняется)",
                    auditRowChangeHolds("pg_catalog.jsonb_populate_record(OLD, binary_nulls)"),
                    // The function as resources/database.sql creates it; replacing it keeps its
                    // owner and rights.
                    binaryColumnsAuditRowChange("",
                                                R"SQL(
    -- The binary columns are left out of the conversion, which would spell
    -- out every byte in hex (seconds for a drawing of 100 MB, and a refused
    -- write for one over 128 MB: a jsonb string holds at most 256 MB); the
    -- log holds their sizes.)SQL",
                                                R"SQL(
    FOREACH col IN ARRAY coalesce(TG_ARGV, '{}'::text[]) LOOP
        -- The binary columns of this schema are read in place, where a size
        -- costs nothing; a column of another name is read whole.
        old_size := NULL;
        new_size := NULL;
        IF col = 'content' THEN
            old_size := CASE WHEN TG_OP <> 'INSERT' THEN pg_catalog.octet_length(OLD.content) END;
            new_size := CASE WHEN TG_OP <> 'DELETE' THEN pg_catalog.octet_length(NEW.content) END;
        ELSIF col = 'photos' THEN
            old_size := CASE WHEN TG_OP <> 'INSERT' THEN pg_catalog.octet_length(OLD.photos) END;
            new_size := CASE WHEN TG_OP <> 'DELETE' THEN pg_catalog.octet_length(NEW.photos) END;
        ELSE
            IF TG_OP <> 'INSERT' THEN
                EXECUTE pg_catalog.format('SELECT pg_catalog.octet_length(($1).%I)', col) INTO old_size USING OLD;
            END IF;
            IF TG_OP <> 'DELETE' THEN
                EXECUTE pg_catalog.format('SELECT pg_catalog.octet_length(($1).%I)', col) INTO new_size USING NEW;
            END IF;
        END IF;
        IF old_size IS NOT NULL THEN
            old_row := pg_catalog.jsonb_set(old_row, ARRAY[col],
                                            pg_catalog.to_jsonb(pg_catalog.format('<%s байт>', old_size)));
        END IF;
        IF new_size IS NOT NULL THEN
            new_row := pg_catalog.jsonb_set(new_row, ARRAY[col],
                                            pg_catalog.to_jsonb(pg_catalog.format('<%s байт>', new_size)));
        END IF;
    END LOOP;)SQL"));
}

} // namespace schemaupgrade
