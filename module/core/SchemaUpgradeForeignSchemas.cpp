#include "core/SchemaUpgradeForeignSchemas.h"

namespace schemaupgrade {

namespace {

// The schemas of users: every schema but the system's, those of extensions,
// those a superuser owns (what an administrator made on purpose) and public,
// which holds the project whoever owns it (pg_database_owner in a database
// PostgreSQL 15 made).
const char* const kForeign = R"SQL(
SELECT n.oid, n.nspname, n.nspowner,
       CASE WHEN pg_catalog.right(n.nspname, 4 + pg_catalog.length(pg_catalog.left(pg_catalog.pg_get_userbyid(n.nspowner), 18)))
                 = '_of_' || pg_catalog.left(pg_catalog.pg_get_userbyid(n.nspowner), 18) THEN n.nspname::pg_catalog.text
            ELSE pg_catalog.left(n.nspname, 40) || '_of_' || pg_catalog.left(pg_catalog.pg_get_userbyid(n.nspowner), 18)
       END AS kept
  FROM pg_catalog.pg_namespace n
 WHERE n.nspname !~ '^pg_' AND n.nspname <> 'information_schema' AND n.nspname <> 'public'
   AND NOT (SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.oid = n.nspowner)
   AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend d
                    WHERE d.classid = 'pg_catalog.pg_namespace'::pg_catalog.regclass AND d.objid = n.oid
                      AND d.deptype = 'e')
)SQL";

} // namespace

Step foreignSchemasStep()
{
    // A user's schema is never dropped: its data stay, out of every user's
    // reach. It is renamed (no role's "$user" path finds it; one the database's
    // former owner's step renamed already keeps its name), every right on
    // it taken back and it is handed to the administrator, who may give it
    // back. Which schemas are users' is asked before any other step has
    // written a row (plantedCodeStep runs first), so nothing planted can have
    // made their owners superusers meanwhile.
    Step step = textStep("схемы, которые создал в базе данных проекта не администратор (прежний владелец базы "
                         "данных или другой пользователь), убраны из проекта со всем содержимым: переименованы, "
                         "права на них отозваны, они переданы администратору сервера; вернуть схему ее автору "
                         "может администратор (ALTER SCHEMA новое_имя RENAME TO прежнее_имя; ALTER SCHEMA "
                         "прежнее_имя OWNER TO автор)",
                         QStringLiteral("SELECT NOT EXISTS (%1)").arg(QString::fromUtf8(kForeign).trimmed()),
                         QStringLiteral("DO $schemas$\n"
                                        "DECLARE\n"
                                        "    user_schema record;\n"
                                        "    grantee_row record;\n"
                                        "    moved_to text;\n"
                                        "    suffix integer;\n"
                                        "BEGIN\n"
                                        "    FOR user_schema IN %1 LOOP\n"
                                        "        IF NOT (SELECT r.rolsuper FROM pg_catalog.pg_roles r "
                                        "WHERE r.rolname = CURRENT_USER) THEN\n"
                                        "            RAISE EXCEPTION 'убрать из проекта схему % может только "
                                        "администратор сервера', user_schema.nspname USING ERRCODE = 'insufficient_privilege';\n"
                                        "        END IF;\n"
                                        "        moved_to := user_schema.kept;\n"
                                        "        IF moved_to <> user_schema.nspname THEN\n"
                                        "            suffix := 1;\n"
                                        "            WHILE EXISTS (SELECT 1 FROM pg_catalog.pg_namespace x "
                                        "WHERE x.nspname = moved_to) LOOP\n"
                                        "                suffix := suffix + 1;\n"
                                        "                moved_to := user_schema.kept || '_' || suffix;\n"
                                        "            END LOOP;\n"
                                        "            EXECUTE pg_catalog.format('ALTER SCHEMA %I RENAME TO %I', "
                                        "user_schema.nspname, moved_to);\n"
                                        "        END IF;\n"
                                        "        FOR grantee_row IN SELECT DISTINCT a.grantee FROM pg_catalog.pg_namespace x, "
                                        "pg_catalog.aclexplode(x.nspacl) a WHERE x.oid = user_schema.oid LOOP\n"
                                        "            EXECUTE pg_catalog.format('REVOKE ALL ON SCHEMA %I FROM %s CASCADE', "
                                        "moved_to, CASE grantee_row.grantee WHEN 0 THEN 'PUBLIC' "
                                        "ELSE pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(grantee_row.grantee)) END);\n"
                                        "        END LOOP;\n"
                                        "        EXECUTE pg_catalog.format('ALTER SCHEMA %I OWNER TO CURRENT_USER', moved_to);\n"
                                        "    END LOOP;\n"
                                        "END;\n"
                                        "$schemas$;")
                             .arg(QString::fromUtf8(kForeign).trimmed()));
    step.detailQuery = QStringLiteral("SELECT pg_catalog.string_agg(pg_catalog.format('%I пользователя %I (%s) "
                                      "переименована в %I', f.nspname, pg_catalog.pg_get_userbyid(f.nspowner), "
                                      "coalesce((SELECT 'таблицы ' || pg_catalog.string_agg(pg_catalog.quote_ident("
                                      "c.relname), ', ' ORDER BY c.relname) FROM pg_catalog.pg_class c "
                                      "WHERE c.relnamespace = f.oid AND c.relkind IN ('r', 'p', 'v', 'm', 'f')), "
                                      "'без таблиц'), f.kept), '; ' ORDER BY f.nspname) FROM (%1) f")
                           .arg(QString::fromUtf8(kForeign).trimmed());
    return step;
}

} // namespace schemaupgrade
