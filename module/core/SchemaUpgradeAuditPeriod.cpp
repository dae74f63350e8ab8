/*
 * Replaces the audit log's index on change time with one on change time and key.
 */
#include "core/SchemaUpgradeAuditPeriod.h"

namespace schemaupgrade {

Step auditPeriodStep()
{
    // Rows written in one transaction share changed_at, as now() is the transaction's start;
    // audit_id gives them a fixed order, so a page can end between them.
    return textStep("журнал аудита читается по периоду страницами через индекс времени и номера записи",
                    QStringLiteral("SELECT pg_catalog.to_regclass('public.audit_log_period_idx') IS NOT NULL"),
                    QStringLiteral("CREATE INDEX audit_log_period_idx ON public.audit_log (changed_at, audit_id);\n"
                                   "DROP INDEX IF EXISTS public.audit_log_changed_at_idx;"));
}

} // namespace schemaupgrade
