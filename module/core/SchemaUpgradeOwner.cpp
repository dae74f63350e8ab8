/*
 * Builds the step that moves ownership of the current database to the superuser running it and
 * gives the former owner grantable rights in exchange. The first query is true once the owner is a
 * superuser. Otherwise the DO block changes the owner, clears the settings, renames misleading
 * schemas and then grants on the objects in public; being one statement, it takes effect whole or,
 * on an error, not at all.
 */
#include "core/SchemaUpgradeOwner.h"

namespace schemaupgrade {

// The former owner's name must be read before ALTER DATABASE changes the owner, since the later
// reset, renames and grants all go by it.
Step databaseOwnerStep()
{
    // A schema "anna" owned by "boris" becomes "anna_of_boris" if a role anna exists; the cuts at
    // 40 and 18 keep the name to 62 characters. Holding INSERT on a table decides the full set of
    // grants, so a table the former owner could only read gets none, and the audit tables are left
    // out. Table names go in through %s because a regclass prints already quoted.
    return textStep("база данных принадлежит администратору сервера, настройки, оставленные в ней прежним "
                    "владельцем, сброшены; прежний владелец остается владельцем проекта, его схемы с именами пользователей переименованы",
                    R"SQL(
SELECT r.rolsuper FROM pg_catalog.pg_database d JOIN pg_catalog.pg_roles r ON r.oid = d.datdba
 WHERE d.datname = pg_catalog.current_database()
)SQL",
                    // Names reach the statements only through format()'s %I.
                    R"SQL(
DO $owner$
DECLARE
    former name;
    t record;
BEGIN
    -- The owner would only hand the database to themselves.
    IF NOT (SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.rolname = CURRENT_USER) THEN
        RAISE EXCEPTION 'забрать базу данных у владельца может только администратор сервера'
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    SELECT pg_catalog.pg_get_userbyid(d.datdba) INTO former FROM pg_catalog.pg_database d
     WHERE d.datname = pg_catalog.current_database();
    EXECUTE pg_catalog.format('ALTER DATABASE %I OWNER TO CURRENT_USER', pg_catalog.current_database());
    EXECUTE pg_catalog.format('ALTER DATABASE %I RESET ALL', pg_catalog.current_database());
    EXECUTE pg_catalog.format('ALTER ROLE %I IN DATABASE %I RESET ALL', former, pg_catalog.current_database());
    EXECUTE pg_catalog.format('GRANT CONNECT ON DATABASE %I TO %I WITH GRANT OPTION', pg_catalog.current_database(),
                              former);
    -- A schema of the former owner's named like a role comes first on that
    -- role's search path ("$user"), an administrator's included: renamed,
    -- with what it holds.
    FOR t IN SELECT n.nspname FROM pg_catalog.pg_namespace n
              WHERE n.nspowner = (SELECT r.oid FROM pg_catalog.pg_roles r WHERE r.rolname = former)
                AND n.nspname <> former::text AND EXISTS (SELECT 1 FROM pg_catalog.pg_roles r WHERE r.rolname = n.nspname) LOOP
        EXECUTE pg_catalog.format('ALTER SCHEMA %I RENAME TO %I', t.nspname,
                                  pg_catalog.left(t.nspname, 40) || '_of_' || pg_catalog.left(former::text, 18));
    END LOOP;
    FOR t IN SELECT c.oid::pg_catalog.regclass AS what, c.relkind FROM pg_catalog.pg_class c
              WHERE c.relnamespace = 'public'::pg_catalog.regnamespace AND c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S')
                AND c.relname NOT IN ('audit_log', 'audit_settings') LOOP
        IF t.relkind = 'S' THEN
            IF pg_catalog.has_sequence_privilege(former, t.what, 'USAGE') THEN
                EXECUTE pg_catalog.format('GRANT USAGE ON SEQUENCE %s TO %I WITH GRANT OPTION', t.what, former);
            END IF;
        ELSIF pg_catalog.has_table_privilege(former, t.what, 'INSERT') THEN
            EXECUTE pg_catalog.format('GRANT SELECT, INSERT, UPDATE, DELETE, REFERENCES ON %s TO %I WITH GRANT OPTION',
                                      t.what, former);
        END IF;
    END LOOP;
END;
$owner$;
)SQL");
}

} // namespace schemaupgrade
