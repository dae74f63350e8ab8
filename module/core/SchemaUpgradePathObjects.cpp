#include "core/SchemaUpgradePathObjects.h"

namespace schemaupgrade {

namespace {

// Each object of a user's in schema public as (what: its name as the user
// reads it, owner, move: the statement taking it out of public, to be followed by
// the schema it goes to when it moves: a cast's drops it), and each extension a
// user made there (a trusted one needs no administrator), moved whole with the
// objects its script made, or dropped when it cannot move. Only what the
// administrators made is the project's: an object of a user's is his whatever
// extension it was made a member of (its owner may still change it).
const char* const kObjects = R"SQL(
WITH users AS (SELECT r.oid FROM pg_catalog.pg_roles r WHERE NOT r.rolsuper)
SELECT CASE p.prokind WHEN 'a' THEN 'агрегат ' WHEN 'p' THEN 'процедура ' ELSE 'функция ' END
       || p.oid::pg_catalog.regprocedure::pg_catalog.text AS what, p.proowner AS owner,
       pg_catalog.format('ALTER %s %s SET SCHEMA ', CASE p.prokind WHEN 'a' THEN 'AGGREGATE' ELSE 'ROUTINE' END,
                         p.oid::pg_catalog.regprocedure) AS move, true AS moves
  FROM pg_catalog.pg_proc p
 WHERE p.pronamespace = 'public'::pg_catalog.regnamespace AND p.proowner IN (SELECT users.oid FROM users)
UNION ALL
SELECT 'оператор ' || o.oid::pg_catalog.regoperator::pg_catalog.text, o.oprowner,
       pg_catalog.format('ALTER OPERATOR %s SET SCHEMA ', o.oid::pg_catalog.regoperator), true
  FROM pg_catalog.pg_operator o
 WHERE o.oprnamespace = 'public'::pg_catalog.regnamespace AND o.oprowner IN (SELECT users.oid FROM users)
UNION ALL
SELECT 'тип ' || t.oid::pg_catalog.regtype::pg_catalog.text, t.typowner,
       pg_catalog.format('ALTER %s %s SET SCHEMA ', CASE t.typtype WHEN 'd' THEN 'DOMAIN' ELSE 'TYPE' END,
                         t.oid::pg_catalog.regtype), true
  FROM pg_catalog.pg_type t
 WHERE t.typnamespace = 'public'::pg_catalog.regnamespace AND t.typowner IN (SELECT users.oid FROM users)
   AND t.typtype <> 'm'
   AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_type e WHERE e.typarray = t.oid)
   AND (t.typrelid = 0 OR (SELECT c.relkind FROM pg_catalog.pg_class c WHERE c.oid = t.typrelid) = 'c')
UNION ALL
SELECT CASE c.relkind WHEN 'v' THEN 'представление ' WHEN 'm' THEN 'материализованное представление '
                      WHEN 'S' THEN 'последовательность ' ELSE 'таблица ' END
       || c.oid::pg_catalog.regclass::pg_catalog.text, c.relowner,
       pg_catalog.format('ALTER %s %s SET SCHEMA ', CASE c.relkind WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW'
                         WHEN 'S' THEN 'SEQUENCE' WHEN 'f' THEN 'FOREIGN TABLE' ELSE 'TABLE' END, c.oid::pg_catalog.regclass), true
  FROM pg_catalog.pg_class c
 WHERE c.relnamespace = 'public'::pg_catalog.regnamespace AND c.relowner IN (SELECT users.oid FROM users)
   AND c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S')
   -- A sequence of a table's column goes with its table.
   AND NOT (c.relkind = 'S' AND EXISTS (SELECT 1 FROM pg_catalog.pg_depend d
                                         WHERE d.classid = 'pg_catalog.pg_class'::pg_catalog.regclass
                                           AND d.objid = c.oid AND d.deptype IN ('a', 'i')
                                           AND d.refclassid = 'pg_catalog.pg_class'::pg_catalog.regclass))
UNION ALL
SELECT 'приведение типа ' || k.castsource::pg_catalog.regtype::pg_catalog.text || ' к '
       || k.casttarget::pg_catalog.regtype::pg_catalog.text || ' (функция '
       || k.castfunc::pg_catalog.regprocedure::pg_catalog.text || ')', p.proowner,
       pg_catalog.format('DROP CAST (%s AS %s)', k.castsource::pg_catalog.regtype, k.casttarget::pg_catalog.regtype), false
  FROM pg_catalog.pg_cast k JOIN pg_catalog.pg_proc p ON p.oid = k.castfunc
 WHERE p.proowner IN (SELECT users.oid FROM users)
UNION ALL
SELECT 'расширение ' || pg_catalog.quote_ident(x.extname)
       || CASE WHEN x.extrelocatable THEN '' ELSE ' (удалено: его нельзя перенести)' END, x.extowner,
       pg_catalog.format(CASE WHEN x.extrelocatable THEN 'ALTER EXTENSION %I SET SCHEMA ' ELSE 'DROP EXTENSION %I' END,
                         x.extname), x.extrelocatable
  FROM pg_catalog.pg_extension x
 WHERE x.extnamespace = 'public'::pg_catalog.regnamespace AND x.extowner IN (SELECT users.oid FROM users)
)SQL";

// Each object of a user's that is a member of an extension, whoever's, as
// (what, detach: the statement making it an object of its own again, which
// only the extension's owner or an administrator may run). Detached, it is
// moved out of public as any other; an extension's member could be neither
// moved apart from it nor dropped, and a backup would leave it out.
const char* const kMembers = R"SQL(
WITH users AS (SELECT r.oid FROM pg_catalog.pg_roles r WHERE NOT r.rolsuper)
SELECT pg_catalog.pg_describe_object(e.classid, e.objid, 0) || ' (расширение ' || pg_catalog.quote_ident(x.extname)
       || ')' AS what,
       pg_catalog.format('ALTER EXTENSION %I DROP %s %s', x.extname,
                         CASE i.type WHEN 'composite type' THEN 'TYPE' WHEN 'foreign-data wrapper' THEN 'FOREIGN DATA WRAPPER'
                                     ELSE pg_catalog.upper(i.type) END,
                         i.identity) AS detach
  FROM pg_catalog.pg_depend e
  JOIN pg_catalog.pg_extension x ON x.oid = e.refobjid
  CROSS JOIN LATERAL pg_catalog.pg_identify_object(e.classid, e.objid, 0) i
 WHERE e.deptype = 'e' AND e.refclassid = 'pg_catalog.pg_extension'::pg_catalog.regclass
   AND (EXISTS (SELECT 1 FROM pg_catalog.pg_shdepend s
                 WHERE s.classid = e.classid AND s.objid = e.objid AND s.deptype = 'o'
                   AND s.dbid = (SELECT d.oid FROM pg_catalog.pg_database d WHERE d.datname = pg_catalog.current_database())
                   AND s.refobjid IN (SELECT users.oid FROM users))
        OR (e.classid = 'pg_catalog.pg_cast'::pg_catalog.regclass
            AND (SELECT p.proowner FROM pg_catalog.pg_cast k JOIN pg_catalog.pg_proc p ON p.oid = k.castfunc
                  WHERE k.oid = e.objid) IN (SELECT users.oid FROM users)))
)SQL";

// The schema a user's objects go to: "public_of_<owner>", or with a number
// after it when a user's schema has that name.
const char* const kTarget = R"SQL(
(SELECT s.name FROM pg_catalog.generate_series(1, 1000) g,
        LATERAL (SELECT 'public_of_' || pg_catalog.left(pg_catalog.pg_get_userbyid(%1), 18)
                        || CASE WHEN g > 1 THEN '_' || g ELSE '' END AS name) s
  WHERE NOT EXISTS (SELECT 1 FROM pg_catalog.pg_namespace x JOIN pg_catalog.pg_roles r ON r.oid = x.nspowner
                     WHERE x.nspname = s.name AND NOT r.rolsuper)
  ORDER BY g LIMIT 1)
)SQL";

// Who besides the administrators may create in schema public: each grant as
// (grantee, grantor), PUBLIC as 0.
const char* const kCreators = R"SQL(
SELECT a.grantee, a.grantor FROM pg_catalog.pg_namespace n, pg_catalog.aclexplode(n.nspacl) a
 WHERE n.nspname = 'public' AND a.privilege_type = 'CREATE'
   AND (a.grantee = 0 OR NOT (SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.oid = a.grantee))
)SQL";

QString target(const char* owner)
{
    return QString::fromUtf8(kTarget).trimmed().arg(QLatin1String(owner));
}

} // namespace

Step pathObjectsStep()
{
    const QString objects = QString::fromUtf8(kObjects).trimmed();
    const QString members = QString::fromUtf8(kMembers).trimmed();
    const QString creators = QString::fromUtf8(kCreators).trimmed();
    Step step = textStep(
        "из схемы public, через которую находятся имена проекта, убрано все, что создал в ней не администратор "
        "(функции, операторы, типы, приведения типов, таблицы, расширения), в том числе включенное в расширения: "
        "перенесено в схемы администратора public_of_<автор>, приведения типов удалены; создавать объекты в схеме "
        "public может только администратор сервера",
        // The schema's owner pg_database_owner stands for the database's
        // owner, who is asked as himself.
        QStringLiteral("SELECT NOT EXISTS (%1) AND NOT EXISTS (%2) AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles r "
                       "WHERE NOT r.rolsuper AND r.rolname <> 'pg_database_owner' "
                       "AND pg_catalog.has_schema_privilege(r.oid, 'public', 'CREATE'))")
            .arg(objects, members),
        // The list is asked again after each statement: a table's
        // sequences and a range's multirange go with it.
        QStringLiteral("DO $path_objects$\n"
                       "DECLARE\n"
                       "    item record;\n"
                       "    moved_to text;\n"
                       "    turns integer := 0;\n"
                       "BEGIN\n"
                       "    IF NOT (SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.rolname = CURRENT_USER) THEN\n"
                       "        RAISE EXCEPTION 'убрать из схемы public то, что создали в ней пользователи, может "
                       "только администратор сервера' USING ERRCODE = 'insufficient_privilege';\n"
                       "    END IF;\n"
                       "    IF NOT (SELECT r.rolsuper FROM pg_catalog.pg_namespace n JOIN pg_catalog.pg_roles r "
                       "ON r.oid = n.nspowner WHERE n.nspname = 'public') THEN\n"
                       "        ALTER SCHEMA public OWNER TO CURRENT_USER;\n"
                       "    END IF;\n"
                       "    FOR item IN %2 LOOP\n"
                       "        EXECUTE pg_catalog.format('SET LOCAL ROLE %I', pg_catalog.pg_get_userbyid(item.grantor));\n"
                       "        EXECUTE pg_catalog.format('REVOKE CREATE ON SCHEMA public FROM %s CASCADE', "
                       "CASE item.grantee WHEN 0 THEN 'PUBLIC' "
                       "ELSE pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(item.grantee)) END);\n"
                       "        RESET ROLE;\n"
                       "    END LOOP;\n"
                       "    FOR item IN %4 LOOP\n"
                       "        EXECUTE item.detach;\n"
                       "    END LOOP;\n"
                       "    LOOP\n"
                       "        SELECT o.what, o.owner, o.move, o.moves INTO item FROM (%1) o LIMIT 1;\n"
                       "        EXIT WHEN NOT FOUND;\n"
                       "        turns := turns + 1;\n"
                       "        IF turns > 100000 THEN\n"
                       "            RAISE EXCEPTION 'не удалось убрать из схемы public: %', item.what;\n"
                       "        END IF;\n"
                       "        moved_to := %3;\n"
                       "        IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_namespace x WHERE x.nspname = moved_to) THEN\n"
                       "            EXECUTE pg_catalog.format('CREATE SCHEMA %I', moved_to);\n"
                       "        END IF;\n"
                       "        EXECUTE item.move || CASE WHEN item.moves THEN pg_catalog.quote_ident(moved_to) ELSE '' END;\n"
                       "    END LOOP;\n"
                       "END;\n"
                       "$path_objects$;")
            .arg(objects, creators, target("item.owner"), members));
    step.detailQuery =
        QStringLiteral("SELECT pg_catalog.concat_ws('; ', (SELECT 'исключено из расширений: ' || pg_catalog.string_agg(m.what, "
                       "', ' ORDER BY m.what) FROM (%4) m), (SELECT pg_catalog.string_agg(pg_catalog.format('%s пользователя "
                       "%I перенесены в схему %I', w.things, pg_catalog.pg_get_userbyid(w.owner), w.moved_to), '; ' "
                       "ORDER BY w.owner) FROM (SELECT o.owner, pg_catalog.string_agg(o.what, ', ' ORDER BY o.what) "
                       "AS things, %2 AS moved_to FROM (%1) o GROUP BY o.owner) w), (SELECT 'право создавать объекты в "
                       "схеме public отозвано у ' || pg_catalog.string_agg(DISTINCT CASE c.grantee WHEN 0 THEN 'PUBLIC' "
                       "ELSE pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(c.grantee)) END, ', ') FROM (%3) c))")
            .arg(objects, target("o.owner"), creators, members);
    return step;
}

} // namespace schemaupgrade
