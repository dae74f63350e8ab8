/*
 * Builds the step that hands schema public to the superuser applying it when its present owner is
 * not a superuser.
 */
#include "core/SchemaUpgradeProjectSchema.h"

namespace schemaupgrade {

Step projectSchemaOwnerStep()
{
    // Any superuser as owner satisfies the check; the block raises insufficient_privilege for
    // others before it reaches ALTER.
    return textStep("схема public, в которой хранится проект, принадлежит администратору сервера",
                    R"SQL(
SELECT r.rolsuper FROM pg_catalog.pg_namespace n JOIN pg_catalog.pg_roles r ON r.oid = n.nspowner
 WHERE n.nspname = 'public'
)SQL",
                    R"SQL(
DO $project_schema$
BEGIN
    IF NOT (SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.rolname = CURRENT_USER) THEN
        RAISE EXCEPTION 'передать схему public администратору может только администратор сервера'
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    ALTER SCHEMA public OWNER TO CURRENT_USER;
END;
$project_schema$;
)SQL");
}

} // namespace schemaupgrade
