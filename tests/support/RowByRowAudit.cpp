/*
 * Rewrites the audit triggers inside the database with one server-side script, so the table list
 * comes from the catalog and not from this code. A table is picked by its trigger named after it
 * with _audit_insert.
 */
#include "support/RowByRowAudit.h"

#include "support/TestDatabase.h"

void auditRowByRow(TestDatabase& db)
{
    // A table with bytea columns a and b gets audit_row_change('a', 'b'), in column order. The
    // function goes last, because PostgreSQL refuses to drop one that triggers still use.
    db.exec("DO $$ DECLARE t record; BEGIN "
            "FOR t IN SELECT c.relname, (SELECT string_agg(quote_literal(a.attname), ', ' ORDER BY a.attnum) "
            "  FROM pg_attribute a WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
            "  AND a.atttypid = 'bytea'::regtype) AS binary_columns "
            "  FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid WHERE g.tgname = c.relname || '_audit_insert' LOOP "
            "  EXECUTE format('DROP TRIGGER %I ON public.%I', t.relname || '_audit_insert', t.relname); "
            "  EXECUTE format('DROP TRIGGER %I ON public.%I', t.relname || '_audit_update', t.relname); "
            "  EXECUTE format('DROP TRIGGER %I ON public.%I', t.relname || '_audit_delete', t.relname); "
            "  EXECUTE format('CREATE TRIGGER %I AFTER INSERT OR UPDATE OR DELETE ON public.%I FOR EACH ROW "
            "    EXECUTE FUNCTION public.audit_row_change(%s)', t.relname || '_audit', t.relname, "
            "    coalesce(t.binary_columns, '')); "
            "END LOOP; END $$;"
            "DROP FUNCTION audit_rows_change()");
}
