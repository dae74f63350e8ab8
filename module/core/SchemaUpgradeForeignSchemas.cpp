#include "core/SchemaUpgradeForeignSchemas.h"

namespace schemaupgrade {

namespace {

// The schemas of users: every schema but the system's, those of extensions,
// those a superuser owns (what an administrator made on purpose) and public,
// which holds the project whoever owns it (pg_database_owner in a database
// PostgreSQL 15 made).
const char* const kForeign = R"SQL(
SELECT n.oid, n.nspname FROM pg_catalog.pg_namespace n
 WHERE n.nspname !~ '^pg_' AND n.nspname <> 'information_schema' AND n.nspname <> 'public'
   AND NOT (SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.oid = n.nspowner)
   AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend d
                    WHERE d.classid = 'pg_catalog.pg_namespace'::pg_catalog.regclass AND d.objid = n.oid
                      AND d.deptype = 'e')
)SQL";

// What of public (a table, a column's type or default, a constraint, a
// trigger, a view, a function) uses an object of schema s.oid: dropping the
// schema with CASCADE would take it along.
const char* const kProjectUses = R"SQL(
SELECT pg_catalog.string_agg(DISTINCT pg_catalog.pg_describe_object(d.classid, d.objid, d.objsubid), ', ')
  FROM pg_catalog.pg_depend d
 WHERE d.deptype IN ('n', 'a')
   AND CASE d.refclassid
           WHEN 'pg_catalog.pg_class'::pg_catalog.regclass THEN
               (SELECT c.relnamespace FROM pg_catalog.pg_class c WHERE c.oid = d.refobjid)
           WHEN 'pg_catalog.pg_proc'::pg_catalog.regclass THEN
               (SELECT p.pronamespace FROM pg_catalog.pg_proc p WHERE p.oid = d.refobjid)
           WHEN 'pg_catalog.pg_type'::pg_catalog.regclass THEN
               (SELECT t.typnamespace FROM pg_catalog.pg_type t WHERE t.oid = d.refobjid)
       END = s.oid
   AND CASE d.classid
           WHEN 'pg_catalog.pg_class'::pg_catalog.regclass THEN
               (SELECT c.relnamespace FROM pg_catalog.pg_class c WHERE c.oid = d.objid)
           WHEN 'pg_catalog.pg_proc'::pg_catalog.regclass THEN
               (SELECT p.pronamespace FROM pg_catalog.pg_proc p WHERE p.oid = d.objid)
           WHEN 'pg_catalog.pg_type'::pg_catalog.regclass THEN
               (SELECT t.typnamespace FROM pg_catalog.pg_type t WHERE t.oid = d.objid)
           WHEN 'pg_catalog.pg_constraint'::pg_catalog.regclass THEN
               (SELECT k.connamespace FROM pg_catalog.pg_constraint k WHERE k.oid = d.objid)
           WHEN 'pg_catalog.pg_attrdef'::pg_catalog.regclass THEN
               (SELECT c.relnamespace FROM pg_catalog.pg_attrdef a JOIN pg_catalog.pg_class c ON c.oid = a.adrelid
                 WHERE a.oid = d.objid)
           WHEN 'pg_catalog.pg_trigger'::pg_catalog.regclass THEN
               (SELECT c.relnamespace FROM pg_catalog.pg_trigger g JOIN pg_catalog.pg_class c ON c.oid = g.tgrelid
                 WHERE g.oid = d.objid)
           WHEN 'pg_catalog.pg_rewrite'::pg_catalog.regclass THEN
               (SELECT c.relnamespace FROM pg_catalog.pg_rewrite w JOIN pg_catalog.pg_class c ON c.oid = w.ev_class
                 WHERE w.oid = d.objid)
       END = 'public'::pg_catalog.regnamespace
)SQL";

} // namespace

Step foreignSchemasStep()
{
    // A schema the project uses is never dropped: the upgrade stops, names
    // it and what uses it, and leaves everything as it was.
    return textStep("схемы, которые создал в базе данных проекта не администратор (прежний владелец базы "
                    "данных или другой пользователь), удалены вместе с их содержимым",
                    QStringLiteral("SELECT NOT EXISTS (%1)").arg(QString::fromUtf8(kForeign).trimmed()),
                    QStringLiteral("DO $schemas$\n"
                                   "DECLARE\n"
                                   "    s record;\n"
                                   "    used text;\n"
                                   "BEGIN\n"
                                   "    FOR s IN %1 LOOP\n"
                                   "        %2 INTO used;\n"
                                   "        IF used IS NOT NULL THEN\n"
                                   "            RAISE EXCEPTION 'схема % не удалена: ее использует проект (%)', "
                                   "s.nspname, used;\n"
                                   "        END IF;\n"
                                   "        EXECUTE pg_catalog.format('DROP SCHEMA %I CASCADE', s.nspname);\n"
                                   "    END LOOP;\n"
                                   "END;\n"
                                   "$schemas$;")
                        .arg(QString::fromUtf8(kForeign).trimmed(), QString::fromUtf8(kProjectUses).trimmed()));
}

} // namespace schemaupgrade
