/*
 * Builds one step that mends the audit function and the rights around it in a single script. The
 * script adds the table_schema column, writes the audit function anew through auditRowChange, then
 * walks the access lists in a DO block and revokes what the check query looks for, and last takes
 * the large object functions from PUBLIC. The check and the loops read the same catalogue columns
 * with matching filters, so a change to one condition has to be made in both, or the step would
 * stay pending or leave rights behind.
 */
#include "core/SchemaUpgradeRights.h"

#include "core/SchemaUpgradeAuditFunction.h"

namespace schemaupgrade {

// The audit body compares the old and new rows before it shortens the columns named in the
// trigger's arguments. The order matters: two different values of equal size get the same
// placeholder, and an update between them would otherwise look like no change and go unlogged. The
// placeholder holds a byte count taken from hex text: \x0102 has 6 characters, and (6 - 2) / 2
// gives 2 bytes. A NULL column is not a JSON string and is left as it is.
Step usersRightsStep()
{
    // A NULL proacl means the built-in default, under which PUBLIC may execute the function, so
    // acldefault spells it out; read as it stands, NULL would look like no grants. Grantee 0 is
    // written as the bare word PUBLIC, since quoted it would name a role, and other names go
    // through quote_ident, which is why the statements insert them with %s. The cast to
    // regprocedure raises an error if public.audit_row_change() does not exist, so the check needs
    // the function in place. The strpos literal must match the function's text exactly; its
    // doubled quotes stand for single ones.
    return textStep("права пользователей без создания схем, TRUNCATE и больших объектов; журнал аудита "
                    "со схемой таблицы и без записей о чужих таблицах",
                    // Every name with its schema: the statements run on the loading user's
                    // connection with its own search path, among other steps.
                    columnPresent("public.audit_log", "table_schema") + QStringLiteral(R"SQL(
   AND pg_catalog.strpos(pg_catalog.pg_get_functiondef('public.audit_row_change()'::pg_catalog.regprocedure),
                         'IF TG_TABLE_SCHEMA <> ''public'' THEN') > 0
   AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_proc p,
                          pg_catalog.aclexplode(coalesce(p.proacl, pg_catalog.acldefault('f', p.proowner))) a
                    WHERE p.oid = 'public.audit_row_change()'::pg_catalog.regprocedure AND a.grantee <> p.proowner)
   AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_class c, pg_catalog.aclexplode(c.relacl) a
                    WHERE c.relnamespace = 'public'::pg_catalog.regnamespace AND a.privilege_type = 'TRUNCATE'
                      AND a.grantee <> c.relowner)
   AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_default_acl d, pg_catalog.aclexplode(d.defaclacl) a
                    WHERE d.defaclnamespace = 'public'::pg_catalog.regnamespace AND d.defaclobjtype = 'r'
                      AND a.privilege_type = 'TRUNCATE')
   AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_database d, pg_catalog.aclexplode(d.datacl) a
                    WHERE d.datname = pg_catalog.current_database() AND a.privilege_type = 'CREATE'
                      AND a.grantee <> d.datdba)
   AND NOT pg_catalog.has_function_privilege('public', 'pg_catalog.lo_creat(integer)', 'EXECUTE')
   AND NOT pg_catalog.has_function_privilege('public', 'pg_catalog.lo_create(oid)', 'EXECUTE')
   AND NOT pg_catalog.has_function_privilege('public', 'pg_catalog.lo_from_bytea(oid, bytea)', 'EXECUTE')
)SQL"),
                    QStringLiteral(R"SQL(
ALTER TABLE public.audit_log ADD COLUMN IF NOT EXISTS table_schema text;)SQL")
                        + auditRowChange(R"SQL(
    col text;)SQL",
                                         QStringLiteral(R"SQL(
    IF TG_OP <> 'INSERT' THEN
        old_row := pg_catalog.to_jsonb(OLD);
    END IF;
    IF TG_OP <> 'DELETE' THEN
        new_row := pg_catalog.to_jsonb(NEW);
    END IF;
    IF TG_OP = 'UPDATE' AND old_row = new_row THEN
        RETURN NULL;
    END IF;
    FOREACH col IN ARRAY coalesce(TG_ARGV, '{}'::text[]) LOOP
        IF old_row ? col AND pg_catalog.jsonb_typeof(old_row -> col) = 'string' THEN
            old_row := pg_catalog.jsonb_set(old_row, ARRAY[col],
                pg_catalog.to_jsonb(pg_catalog.format('<%s байт>',
                    (pg_catalog.length(old_row ->> col) - 2) / 2)));
        END IF;
        IF new_row ? col AND pg_catalog.jsonb_typeof(new_row -> col) = 'string' THEN
            new_row := pg_catalog.jsonb_set(new_row, ARRAY[col],
                pg_catalog.to_jsonb(pg_catalog.format('<%s байт>',
                    (pg_catalog.length(new_row ->> col) - 2) / 2)));
        END IF;
    END LOOP;)SQL"))
                        + QStringLiteral(R"SQL(DO $rights$
DECLARE
    r record;
BEGIN
    FOR r IN SELECT DISTINCT CASE WHEN a.grantee = 0 THEN 'PUBLIC'
                                  ELSE pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(a.grantee)) END AS who
               FROM pg_catalog.pg_proc p,
                    pg_catalog.aclexplode(coalesce(p.proacl, pg_catalog.acldefault('f', p.proowner))) a
              WHERE p.oid = 'public.audit_row_change()'::pg_catalog.regprocedure AND a.grantee <> p.proowner LOOP
        EXECUTE pg_catalog.format('REVOKE ALL ON FUNCTION public.audit_row_change() FROM %s', r.who);
    END LOOP;
    FOR r IN SELECT DISTINCT pg_catalog.format('public.%I', c.relname) AS what,
                    CASE WHEN a.grantee = 0 THEN 'PUBLIC'
                         ELSE pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(a.grantee)) END AS who
               FROM pg_catalog.pg_class c, pg_catalog.aclexplode(c.relacl) a
              WHERE c.relnamespace = 'public'::pg_catalog.regnamespace AND a.privilege_type = 'TRUNCATE'
                AND a.grantee <> c.relowner LOOP
        EXECUTE pg_catalog.format('REVOKE TRUNCATE ON %s FROM %s', r.what, r.who);
    END LOOP;
    FOR r IN SELECT DISTINCT pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(d.defaclrole)) AS creator,
                    CASE WHEN a.grantee = 0 THEN 'PUBLIC'
                         ELSE pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(a.grantee)) END AS who
               FROM pg_catalog.pg_default_acl d, pg_catalog.aclexplode(d.defaclacl) a
              WHERE d.defaclnamespace = 'public'::pg_catalog.regnamespace AND d.defaclobjtype = 'r'
                AND a.privilege_type = 'TRUNCATE' LOOP
        EXECUTE pg_catalog.format('ALTER DEFAULT PRIVILEGES FOR ROLE %s IN SCHEMA public REVOKE TRUNCATE ON TABLES FROM %s',
                                  r.creator, r.who);
    END LOOP;
    FOR r IN SELECT DISTINCT CASE WHEN a.grantee = 0 THEN 'PUBLIC'
                                  ELSE pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(a.grantee)) END AS who
               FROM pg_catalog.pg_database d, pg_catalog.aclexplode(d.datacl) a
              WHERE d.datname = pg_catalog.current_database() AND a.privilege_type = 'CREATE'
                AND a.grantee <> d.datdba LOOP
        EXECUTE pg_catalog.format('REVOKE CREATE ON DATABASE %I FROM %s', pg_catalog.current_database(), r.who);
    END LOOP;
END;
$rights$;
REVOKE EXECUTE ON FUNCTION pg_catalog.lo_creat(integer), pg_catalog.lo_create(oid),
    pg_catalog.lo_from_bytea(oid, bytea), pg_catalog.lo_import(text), pg_catalog.lo_import(text, oid)
    FROM PUBLIC;
)SQL"));
}

} // namespace schemaupgrade
