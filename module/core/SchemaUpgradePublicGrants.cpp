#include "core/SchemaUpgradePublicGrants.h"

namespace schemaupgrade {

namespace {

// Every grant to PUBLIC as (what, privilege, grantor, and for a default
// privilege its kind and schema): the database itself, creating in the
// public schema (its use stays everyone's, as a new project has it), the
// relations of public but an extension's, and the default privileges of
// tables and sequences made later, in one schema or in every one (which any
// user may set for what he creates himself).
const char* const kGrants = R"SQL(
SELECT 'DATABASE ' || pg_catalog.quote_ident(d.datname) AS what, a.privilege_type, a.grantor,
       NULL::pg_catalog.text AS default_kind, NULL::pg_catalog.text AS default_schema
  FROM pg_catalog.pg_database d, pg_catalog.aclexplode(coalesce(d.datacl, pg_catalog.acldefault('d', d.datdba))) a
 WHERE d.datname = pg_catalog.current_database() AND a.grantee = 0
UNION ALL
SELECT 'SCHEMA public', a.privilege_type, a.grantor, NULL, NULL
  FROM pg_catalog.pg_namespace n, pg_catalog.aclexplode(n.nspacl) a
 WHERE n.nspname = 'public' AND a.grantee = 0 AND a.privilege_type <> 'USAGE'
UNION ALL
SELECT CASE WHEN c.relkind = 'S' THEN 'SEQUENCE ' ELSE 'TABLE ' END
       || pg_catalog.format('public.%I', c.relname), a.privilege_type, a.grantor, NULL, NULL
  FROM pg_catalog.pg_class c, pg_catalog.aclexplode(c.relacl) a
 WHERE c.relnamespace = 'public'::pg_catalog.regnamespace AND a.grantee = 0
   AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend e
                    WHERE e.classid = 'pg_catalog.pg_class'::pg_catalog.regclass AND e.objid = c.oid AND e.deptype = 'e')
UNION ALL
SELECT 'DEFAULT ' || pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(d.defaclrole)), a.privilege_type, a.grantor,
       CASE WHEN d.defaclobjtype = 'S' THEN 'SEQUENCES' ELSE 'TABLES' END,
       CASE WHEN d.defaclnamespace <> 0 THEN pg_catalog.quote_ident(d.defaclnamespace::pg_catalog.regnamespace::pg_catalog.text) END
  FROM pg_catalog.pg_default_acl d, pg_catalog.aclexplode(d.defaclacl) a
 WHERE d.defaclobjtype IN ('r', 'S') AND a.grantee = 0
)SQL";

} // namespace

Step publicGrantsStep()
{
    const QString grants = QString::fromUtf8(kGrants).trimmed();
    return textStep("права, выданные всем пользователям сервера (PUBLIC), отозваны: к проекту подключаются и его "
                    "таблицы читают только пользователи, которым это разрешено",
                    QStringLiteral("SELECT NOT EXISTS (%1)").arg(grants),
                    // Each grant is taken back as its grantor (a superuser's REVOKE
                    // takes back only the grants of an object's owner); a loading
                    // owner takes back those he may act for, the rest wait for the
                    // administrator's load.
                    QStringLiteral("DO $public_grants$\n"
                                   "DECLARE\n"
                                   "    g record;\n"
                                   "BEGIN\n"
                                   "    FOR g IN %1 LOOP\n"
                                   "        CONTINUE WHEN NOT pg_catalog.pg_has_role(g.grantor, 'MEMBER');\n"
                                   "        IF g.what LIKE 'DEFAULT %' THEN\n"
                                   "            EXECUTE pg_catalog.format('ALTER DEFAULT PRIVILEGES FOR ROLE "
                                   "%s %s REVOKE ALL ON %s FROM PUBLIC', pg_catalog.substr(g.what, 9), "
                                   "coalesce('IN SCHEMA ' || g.default_schema, ''), g.default_kind);\n"
                                   "        ELSE\n"
                                   "            EXECUTE pg_catalog.format('SET LOCAL ROLE %I', "
                                   "pg_catalog.pg_get_userbyid(g.grantor));\n"
                                   "            EXECUTE pg_catalog.format('REVOKE %s ON %s FROM PUBLIC CASCADE', "
                                   "g.privilege_type, g.what);\n"
                                   "            RESET ROLE;\n"
                                   "        END IF;\n"
                                   "    END LOOP;\n"
                                   "END;\n"
                                   "$public_grants$;")
                        .arg(grants));
}

} // namespace schemaupgrade
