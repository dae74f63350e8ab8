/*
 * Moves the audit of inserts, updates and deletes from row triggers to statement triggers. The SQL
 * first creates public.audit_rows_change(), then gives it the owner of the log, and last swaps the
 * triggers table by table, which needs the function to exist. When a statement ends, the function
 * builds one SQL expression for the JSON of a row and runs a single INSERT ... SELECT over the
 * transition tables old_rows and new_rows, whose names must match those in the CREATE TRIGGER
 * statements. public.audit_row_change() stays, as the statement triggers for TRUNCATE still call
 * it.
 */
#include "core/SchemaUpgradeAuditStatements.h"

namespace schemaupgrade {

// Present means that the new function exists and no row trigger in schema public calls the old
// one; bit 1 of tgtype marks a row trigger, so the TRUNCATE triggers do not count. A table that
// gets a row trigger later makes the step missing again, and the statements can be run again: the
// function is replaced, tables already converted have no row trigger to find, and a table that has
// its _audit_insert trigger only loses the row trigger. PostgreSQL allows transition tables only
// on a trigger with a single event, hence three triggers a table.
Step auditStatementsStep()
{
    // Pairs are cut by 40, so each jsonb_build_object gets at most 80 arguments: 45 columns make
    // slices from 1 and 41, joined by ||. %%s survives the first format() as %s for the one run
    // per row. A _digest column is used only if generated, as a plain one could disagree with the
    // bytes. Updated rows are paired by position, since even a key may change, which relies on
    // both transition tables giving rows in the same order; of three rows with the second
    // unchanged, pairs 1 and 3 are logged. Without bytea columns the trigger gets no arguments and
    // to_jsonb serves.
    return textStep("журнал аудита записывает строки каждой команды разом, а не по одной: массовая запись "
                    "данных с журналом почти не медленнее, чем без него",
                    R"SQL(
SELECT pg_catalog.to_regprocedure('public.audit_rows_change()') IS NOT NULL
   AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_trigger g JOIN pg_catalog.pg_class c ON c.oid = g.tgrelid
                    WHERE c.relnamespace = 'public'::pg_catalog.regnamespace AND (g.tgtype & 1) = 1
                      AND g.tgfoid = pg_catalog.to_regprocedure('public.audit_row_change()'))
)SQL",
                    // The function as resources/database.sql creates it, owned like the log it
                    // writes; then every table that logs its rows one by one (those an older step
                    // added included) logs them by statement, with the same binary columns.
                    R"SQL(
CREATE OR REPLACE FUNCTION public.audit_rows_change() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    enabled boolean;
    col text;
    digest text;
    is_binary boolean;
    pairs text[] := '{}';
    logged text := 'pg_catalog.to_jsonb(r.*)';
BEGIN
    IF TG_TABLE_SCHEMA <> 'public' OR TG_LEVEL <> 'STATEMENT' OR TG_OP NOT IN ('INSERT', 'UPDATE', 'DELETE') THEN
        RETURN NULL;
    END IF;
    -- The switch itself is always logged.
    IF TG_TABLE_NAME <> 'audit_settings' THEN
        SELECT s.enabled INTO enabled FROM public.audit_settings s;
        IF enabled IS NOT NULL AND NOT enabled THEN
            RETURN NULL;
        END IF;
    END IF;
    -- A table with binary columns is logged column by column, so that no
    -- value of its bytes is copied on the way.
    IF TG_NARGS > 0 THEN
        FOR col, is_binary IN
            SELECT a.attname, a.attname = ANY (TG_ARGV)
              FROM pg_catalog.pg_attribute a
             WHERE a.attrelid = TG_RELID AND a.attnum > 0 AND NOT a.attisdropped
             ORDER BY a.attnum
        LOOP
            IF NOT is_binary THEN
                pairs := pairs || pg_catalog.format('%L, r.%I', col, col);
                CONTINUE;
            END IF;
            -- The digest a table keeps beside the bytes, or computed here.
            digest := CASE WHEN EXISTS (SELECT 1 FROM pg_catalog.pg_attribute d
                                         WHERE d.attrelid = TG_RELID AND d.attname = col || '_digest'
                                           AND d.attgenerated = 's' AND NOT d.attisdropped)
                           THEN pg_catalog.format('r.%I', col || '_digest')
                           ELSE pg_catalog.format('pg_catalog.encode(pg_catalog.sha256(r.%I), ''hex'')', col) END;
            pairs := pairs || pg_catalog.format(
                '%L, CASE WHEN r.%I IS NOT NULL THEN pg_catalog.format(''<%%s байт, SHA-256 %%s>'', '
                'pg_catalog.octet_length(r.%I), %s) END', col, col, col, digest);
        END LOOP;
        -- jsonb_build_object takes at most 100 arguments.
        logged := (SELECT pg_catalog.string_agg('pg_catalog.jsonb_build_object('
                                                || pg_catalog.array_to_string(pairs[i:i + 39], ', ') || ')', ' || ')
                     FROM pg_catalog.generate_series(1, pg_catalog.cardinality(pairs), 40) i);
    END IF;
    IF TG_OP = 'INSERT' THEN
        EXECUTE pg_catalog.format(
            'INSERT INTO public.audit_log (table_schema, table_name, operation, changed_by, changed_at, old_data, new_data) '
            'SELECT $1, $2, $3, session_user, pg_catalog.now(), NULL, %s FROM new_rows r', logged)
            USING TG_TABLE_SCHEMA, TG_TABLE_NAME, TG_OP;
    ELSIF TG_OP = 'DELETE' THEN
        EXECUTE pg_catalog.format(
            'INSERT INTO public.audit_log (table_schema, table_name, operation, changed_by, changed_at, old_data, new_data) '
            'SELECT $1, $2, $3, session_user, pg_catalog.now(), %s, NULL FROM old_rows r', logged)
            USING TG_TABLE_SCHEMA, TG_TABLE_NAME, TG_OP;
    ELSE
        -- Each row's JSON is made as its table is read (OFFSET 0 keeps it
        -- there), so that pairing the rows never holds their bytes.
        EXECUTE pg_catalog.format(
            'INSERT INTO public.audit_log (table_schema, table_name, operation, changed_by, changed_at, old_data, new_data) '
            'SELECT $1, $2, $3, session_user, pg_catalog.now(), o.logged, n.logged '
            'FROM (SELECT logged, pg_catalog.row_number() OVER () AS pair '
            '      FROM (SELECT %1$s AS logged FROM old_rows r OFFSET 0) r) o '
            'JOIN (SELECT logged, pg_catalog.row_number() OVER () AS pair '
            '      FROM (SELECT %1$s AS logged FROM new_rows r OFFSET 0) r) n ON n.pair = o.pair '
            'WHERE o.logged IS DISTINCT FROM n.logged ORDER BY o.pair', logged)
            USING TG_TABLE_SCHEMA, TG_TABLE_NAME, TG_OP;
    END IF;
    RETURN NULL;
END;
$$;
REVOKE ALL ON FUNCTION public.audit_rows_change() FROM PUBLIC;
DO $$
BEGIN
    EXECUTE pg_catalog.format('ALTER FUNCTION public.audit_rows_change() OWNER TO %s',
                              (SELECT c.relowner::pg_catalog.regrole FROM pg_catalog.pg_class c
                                WHERE c.oid = 'public.audit_log'::pg_catalog.regclass));
END;
$$;
DO $$
DECLARE
    t record;
    binary_columns text;
BEGIN
    FOR t IN
        SELECT c.relname, g.tgname
          FROM pg_catalog.pg_trigger g
          JOIN pg_catalog.pg_class c ON c.oid = g.tgrelid
         WHERE c.relnamespace = 'public'::pg_catalog.regnamespace
           AND g.tgfoid = 'public.audit_row_change()'::pg_catalog.regprocedure
           AND (g.tgtype & 1) = 1
         ORDER BY c.relname, g.tgname
    LOOP
        EXECUTE pg_catalog.format('DROP TRIGGER %I ON public.%I', t.tgname, t.relname);
        CONTINUE WHEN EXISTS (SELECT 1 FROM pg_catalog.pg_trigger g
                               WHERE g.tgrelid = pg_catalog.format('public.%I', t.relname)::pg_catalog.regclass
                                 AND g.tgname = t.relname || '_audit_insert');
        SELECT pg_catalog.string_agg(pg_catalog.quote_literal(a.attname), ', ' ORDER BY a.attnum)
          INTO binary_columns
          FROM pg_catalog.pg_attribute a
         WHERE a.attrelid = pg_catalog.format('public.%I', t.relname)::pg_catalog.regclass
           AND a.attnum > 0 AND NOT a.attisdropped
           AND a.atttypid = 'pg_catalog.bytea'::pg_catalog.regtype;
        EXECUTE pg_catalog.format('CREATE TRIGGER %I AFTER INSERT ON public.%I REFERENCING NEW TABLE AS new_rows '
                                  'FOR EACH STATEMENT EXECUTE FUNCTION public.audit_rows_change(%s)',
                                  t.relname || '_audit_insert', t.relname, coalesce(binary_columns, ''));
        EXECUTE pg_catalog.format('CREATE TRIGGER %I AFTER UPDATE ON public.%I REFERENCING OLD TABLE AS old_rows '
                                  'NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION public.audit_rows_change(%s)',
                                  t.relname || '_audit_update', t.relname, coalesce(binary_columns, ''));
        EXECUTE pg_catalog.format('CREATE TRIGGER %I AFTER DELETE ON public.%I REFERENCING OLD TABLE AS old_rows '
                                  'FOR EACH STATEMENT EXECUTE FUNCTION public.audit_rows_change(%s)',
                                  t.relname || '_audit_delete', t.relname, coalesce(binary_columns, ''));
    END LOOP;
END;
$$;
)SQL");
}

} // namespace schemaupgrade
