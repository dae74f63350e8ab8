#include "core/SchemaUpgradeAuditSwitch.h"

namespace schemaupgrade {

Step auditSwitchStep()
{
    return textStep("журнал аудита включает и выключает только администратор (таблица audit_settings), "
                    "очистка любой таблицы проекта записывается в журнал",
                    QStringLiteral("SELECT pg_catalog.to_regclass('public.audit_settings') IS NOT NULL"),
                    // The table as resources/database.sql creates it, switched as the
                    // database setting the audit read so far; its own changes are
                    // logged row by row as the other tables' still are (a later step
                    // logs them all by statement).
                    R"SQL(
CREATE TABLE public.audit_settings (
    single boolean PRIMARY KEY DEFAULT true CHECK (single),
    enabled boolean NOT NULL DEFAULT true
);
INSERT INTO public.audit_settings (single, enabled)
VALUES (true, pg_catalog.lower(pg_catalog.btrim(coalesce(pg_catalog.current_setting('app.audit_enabled', true), '')))
              IN ('', 'on'));
REVOKE ALL ON public.audit_log, public.audit_settings FROM PUBLIC;
CREATE TRIGGER audit_settings_audit AFTER INSERT OR UPDATE OR DELETE ON public.audit_settings
    FOR EACH ROW EXECUTE FUNCTION public.audit_row_change();
DO $audit_switch$
DECLARE
    t record;
BEGIN
    FOR t IN SELECT c.relname FROM pg_catalog.pg_class c
              WHERE c.relnamespace = 'public'::pg_catalog.regnamespace AND c.relkind = 'r'
                AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_trigger g
                                 WHERE g.tgrelid = c.oid AND g.tgname = c.relname || '_audit_truncate') LOOP
        EXECUTE pg_catalog.format('CREATE TRIGGER %I AFTER TRUNCATE ON public.%I '
                                  'FOR EACH STATEMENT EXECUTE FUNCTION public.audit_row_change()',
                                  t.relname || '_audit_truncate', t.relname);
    END LOOP;
END;
$audit_switch$;
)SQL");
}

} // namespace schemaupgrade
