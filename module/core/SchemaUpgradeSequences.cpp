/*
 * Builds the step that replaces the UPDATE right on the sequences of schema public with USAGE and
 * SELECT. It works on two places that the check and the statements read alike: the rights on
 * existing sequences, and the default rights that sequences created later will receive.
 */
#include "core/SchemaUpgradeSequences.h"

namespace schemaupgrade {

// The check is true only when both places are clear of UPDATE. An owner's own right on an existing
// sequence is left out of the check and of the loop, while default rights are matched for
// whichever role they name. A sequence with no rights list yields no rows and passes.
Step sequenceRightsStep()
{
    // UPDATE also allows nextval, so revoking it alone would stop inserts by a role that held
    // nothing else; the grant follows at once, turning app=w into app=rU. Grantee 0 stands for
    // PUBLIC, a keyword that must stay unquoted, hence %s with names quoted beforehand instead of
    // %I. Default rights belong to the role that creates the objects, so each is altered FOR ROLE
    // that creator.
    return textStep("последовательности пользователи не изменяют (setval), только берут из них значения",
                    R"SQL(
SELECT NOT EXISTS (SELECT 1 FROM pg_catalog.pg_class c, pg_catalog.aclexplode(c.relacl) a
                    WHERE c.relnamespace = 'public'::pg_catalog.regnamespace AND c.relkind = 'S'
                      AND a.privilege_type = 'UPDATE' AND a.grantee <> c.relowner)
   AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_default_acl d, pg_catalog.aclexplode(d.defaclacl) a
                    WHERE d.defaclnamespace = 'public'::pg_catalog.regnamespace AND d.defaclobjtype = 'S'
                      AND a.privilege_type = 'UPDATE')
)SQL",
                    // Whoever could change a sequence keeps what taking its values needs.
                    R"SQL(
DO $sequences$
DECLARE
    r record;
BEGIN
    FOR r IN SELECT DISTINCT c.oid::pg_catalog.regclass AS what,
                    CASE WHEN a.grantee = 0 THEN 'PUBLIC'
                         ELSE pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(a.grantee)) END AS who
               FROM pg_catalog.pg_class c, pg_catalog.aclexplode(c.relacl) a
              WHERE c.relnamespace = 'public'::pg_catalog.regnamespace AND c.relkind = 'S'
                AND a.privilege_type = 'UPDATE' AND a.grantee <> c.relowner LOOP
        EXECUTE pg_catalog.format('REVOKE UPDATE ON SEQUENCE %s FROM %s', r.what, r.who);
        EXECUTE pg_catalog.format('GRANT USAGE, SELECT ON SEQUENCE %s TO %s', r.what, r.who);
    END LOOP;
    FOR r IN SELECT DISTINCT pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(d.defaclrole)) AS creator,
                    CASE WHEN a.grantee = 0 THEN 'PUBLIC'
                         ELSE pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(a.grantee)) END AS who
               FROM pg_catalog.pg_default_acl d, pg_catalog.aclexplode(d.defaclacl) a
              WHERE d.defaclnamespace = 'public'::pg_catalog.regnamespace AND d.defaclobjtype = 'S'
                AND a.privilege_type = 'UPDATE' LOOP
        EXECUTE pg_catalog.format('ALTER DEFAULT PRIVILEGES FOR ROLE %s IN SCHEMA public REVOKE UPDATE ON SEQUENCES FROM %s',
                                  r.creator, r.who);
        EXECUTE pg_catalog.format('ALTER DEFAULT PRIVILEGES FOR ROLE %s IN SCHEMA public GRANT USAGE, SELECT ON SEQUENCES TO %s',
                                  r.creator, r.who);
    END LOOP;
END;
$sequences$;
)SQL");
}

} // namespace schemaupgrade
