#include "core/SchemaUpgradeForeignSchemas.h"

namespace schemaupgrade {

namespace {

// The schemas of users: every schema but the system's, those of extensions,
// and those a superuser owns (public, and what an administrator made on purpose).
const char* const kForeign = R"SQL(
SELECT n.oid, n.nspname FROM pg_catalog.pg_namespace n
 WHERE n.nspname !~ '^pg_' AND n.nspname <> 'information_schema'
   AND NOT (SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.oid = n.nspowner)
   AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend d
                    WHERE d.classid = 'pg_catalog.pg_namespace'::pg_catalog.regclass AND d.objid = n.oid
                      AND d.deptype = 'e')
)SQL";

} // namespace

Step foreignSchemasStep()
{
    return textStep("схемы, которые создал в базе данных проекта не администратор (прежний владелец базы "
                    "данных или другой пользователь), удалены вместе с их содержимым",
                    QStringLiteral("SELECT NOT EXISTS (%1)").arg(QString::fromUtf8(kForeign).trimmed()),
                    QStringLiteral("DO $schemas$\n"
                                   "DECLARE\n"
                                   "    s record;\n"
                                   "BEGIN\n"
                                   "    FOR s IN %1 LOOP\n"
                                   "        EXECUTE pg_catalog.format('DROP SCHEMA %I CASCADE', s.nspname);\n"
                                   "    END LOOP;\n"
                                   "END;\n"
                                   "$schemas$;")
                        .arg(QString::fromUtf8(kForeign).trimmed()));
}

} // namespace schemaupgrade
