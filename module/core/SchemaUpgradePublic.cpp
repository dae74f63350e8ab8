/*
 * Supplies the step that closes the project's database to PUBLIC, and the SQL text that takes
 * large object creation from PUBLIC. The step works on database rights, while the two strings
 * share one REVOKE on server functions, with or without a lock before it.
 */
#include "core/SchemaUpgradePublic.h"

namespace schemaupgrade {

Step publicRightsStep()
{
    // CONNECT is granted by name to the holders of rights on public's relations before PUBLIC
    // loses it, or those who connected only through PUBLIC would be shut out. Grantee 0 is PUBLIC,
    // not a role, so both loops skip it and a separate REVOKE handles it.
    return textStep("к базе данных проекта подключаются только пользователи проекта, временные таблицы "
                    "не создает никто",
                    R"SQL(
SELECT NOT pg_catalog.has_database_privilege('public', pg_catalog.current_database(), 'CONNECT')
   AND NOT pg_catalog.has_database_privilege('public', pg_catalog.current_database(), 'TEMPORARY')
   AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_database d, pg_catalog.aclexplode(d.datacl) a
                    WHERE d.datname = pg_catalog.current_database() AND a.privilege_type = 'TEMPORARY'
                      AND a.grantee <> d.datdba)
)SQL",
                    // Names reach the statements only through format()'s %I.
                    R"SQL(
DO $public$
DECLARE
    r record;
BEGIN
    FOR r IN SELECT DISTINCT pg_catalog.pg_get_userbyid(a.grantee) AS who
               FROM pg_catalog.pg_class c, pg_catalog.aclexplode(c.relacl) a
              WHERE c.relnamespace = 'public'::pg_catalog.regnamespace AND a.grantee <> 0
                AND a.grantee <> c.relowner LOOP
        EXECUTE pg_catalog.format('GRANT CONNECT ON DATABASE %I TO %I', pg_catalog.current_database(), r.who);
    END LOOP;
    EXECUTE pg_catalog.format('REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC', pg_catalog.current_database());
    FOR r IN SELECT DISTINCT pg_catalog.pg_get_userbyid(a.grantee) AS who
               FROM pg_catalog.pg_database d, pg_catalog.aclexplode(d.datacl) a
              WHERE d.datname = pg_catalog.current_database() AND a.privilege_type = 'TEMPORARY'
                AND a.grantee <> d.datdba AND a.grantee <> 0 LOOP
        EXECUTE pg_catalog.format('REVOKE TEMPORARY ON DATABASE %I FROM %I CASCADE', pg_catalog.current_database(),
                                  r.who);
    END LOOP;
END;
$public$;
)SQL");
}

QString largeObjectsRevoke()
{
    return QStringLiteral("REVOKE EXECUTE ON FUNCTION pg_catalog.lo_creat(integer), pg_catalog.lo_create(oid), "
                          "pg_catalog.lo_from_bytea(oid, bytea), pg_catalog.lo_import(text), "
                          "pg_catalog.lo_import(text, oid) FROM PUBLIC;");
}

// The lock must precede the REVOKE, so that a second session starts changing the functions' rows
// only after the first has committed. Sessions exclude each other only while they use the same key
// pair.
QString largeObjectsRevokeInTurn()
{
    // Sent as one simple query: one transaction, its lock held to the end of it.
    return QStringLiteral("SELECT pg_catalog.pg_advisory_xact_lock(7351204, 1); ") + largeObjectsRevoke();
}

} // namespace schemaupgrade
