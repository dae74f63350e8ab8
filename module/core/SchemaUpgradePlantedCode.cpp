#include "core/SchemaUpgradePlantedCode.h"

namespace schemaupgrade {

namespace {

// Each planted object as (what: its name as the user reads it, drop: the
// statement removing it). The project's own trigger functions are those of
// public that an administrator made, of no user's extension: every trigger
// the project creates calls one, and nothing else on its tables is the
// project's, whatever function it calls (a server's own trigger function
// with arguments of a user's stops every write as surely as his own code).
// What a default, check or trigger condition calls may besides be the
// server's, or an administrator's extension's. An extension counts only when
// an administrator owns it: a user's (a trusted one needs none) and
// whatever is in it are his. Nothing the project creates is a rule (but a
// view's, or one of an administrator's extension's view), a policy or row
// security.
const char* const kPlanted = R"SQL(
WITH users_extensions AS (
    SELECT e.classid, e.objid FROM pg_catalog.pg_depend e
      JOIN pg_catalog.pg_extension x ON x.oid = e.refobjid
      JOIN pg_catalog.pg_roles r ON r.oid = x.extowner
     WHERE e.deptype = 'e' AND e.refclassid = 'pg_catalog.pg_extension'::pg_catalog.regclass AND NOT r.rolsuper),
project AS (
    SELECT p.oid FROM pg_catalog.pg_proc p
     WHERE p.pronamespace = 'public'::pg_catalog.regnamespace
       AND (SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.oid = p.proowner)
       AND ('pg_catalog.pg_proc'::pg_catalog.regclass, p.oid) NOT IN (SELECT u.classid, u.objid FROM users_extensions u)),
own AS (
    SELECT project.oid FROM project
    UNION ALL
    SELECT p.oid FROM pg_catalog.pg_proc p
     WHERE (SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.oid = p.proowner)
       AND ('pg_catalog.pg_proc'::pg_catalog.regclass, p.oid) NOT IN (SELECT u.classid, u.objid FROM users_extensions u)
       AND (p.pronamespace = 'pg_catalog'::pg_catalog.regnamespace
            OR EXISTS (SELECT 1 FROM pg_catalog.pg_depend e
                        WHERE e.classid = 'pg_catalog.pg_proc'::pg_catalog.regclass AND e.objid = p.oid
                          AND e.deptype = 'e'))),
tables AS (
    SELECT c.oid FROM pg_catalog.pg_class c WHERE c.relnamespace = 'public'::pg_catalog.regnamespace),
calls AS (
    SELECT d.classid, d.objid FROM pg_catalog.pg_depend d
     WHERE d.refclassid = 'pg_catalog.pg_proc'::pg_catalog.regclass
       AND d.refobjid NOT IN (SELECT own.oid FROM own))
SELECT 'триггер ' || pg_catalog.quote_ident(t.tgname) || ' таблицы ' || t.tgrelid::pg_catalog.regclass::pg_catalog.text
       || ' (функция ' || t.tgfoid::pg_catalog.regproc::pg_catalog.text || ')' AS what,
       pg_catalog.format('DROP TRIGGER %I ON %s', t.tgname, t.tgrelid::pg_catalog.regclass) AS drop
  FROM pg_catalog.pg_trigger t
 WHERE NOT t.tgisinternal AND t.tgrelid IN (SELECT tables.oid FROM tables)
   AND (t.tgfoid NOT IN (SELECT project.oid FROM project)
        OR ('pg_catalog.pg_trigger'::pg_catalog.regclass, t.oid) IN (SELECT calls.classid, calls.objid FROM calls))
UNION ALL
SELECT 'правило ' || pg_catalog.quote_ident(w.rulename) || ' таблицы ' || w.ev_class::pg_catalog.regclass::pg_catalog.text,
       pg_catalog.format('DROP RULE %I ON %s', w.rulename, w.ev_class::pg_catalog.regclass)
  FROM pg_catalog.pg_rewrite w
 WHERE w.ev_class IN (SELECT tables.oid FROM tables) AND w.rulename <> '_RETURN'
   AND NOT (EXISTS (SELECT 1 FROM pg_catalog.pg_depend e
                     WHERE e.classid = 'pg_catalog.pg_class'::pg_catalog.regclass AND e.objid = w.ev_class
                       AND e.deptype = 'e')
            AND ('pg_catalog.pg_class'::pg_catalog.regclass, w.ev_class)
                NOT IN (SELECT u.classid, u.objid FROM users_extensions u))
UNION ALL
SELECT 'политика ' || pg_catalog.quote_ident(p.polname) || ' таблицы ' || p.polrelid::pg_catalog.regclass::pg_catalog.text,
       pg_catalog.format('DROP POLICY %I ON %s', p.polname, p.polrelid::pg_catalog.regclass)
  FROM pg_catalog.pg_policy p
 WHERE p.polrelid IN (SELECT tables.oid FROM tables)
UNION ALL
SELECT 'защита строк таблицы ' || c.oid::pg_catalog.regclass::pg_catalog.text,
       pg_catalog.format('ALTER TABLE %s NO FORCE ROW LEVEL SECURITY, DISABLE ROW LEVEL SECURITY',
                         c.oid::pg_catalog.regclass)
  FROM pg_catalog.pg_class c
 WHERE c.oid IN (SELECT tables.oid FROM tables) AND (c.relrowsecurity OR c.relforcerowsecurity)
UNION ALL
SELECT 'значение по умолчанию столбца ' || a.attrelid::pg_catalog.regclass::pg_catalog.text || '.'
       || pg_catalog.quote_ident(a.attname),
       pg_catalog.format('ALTER TABLE %s ALTER COLUMN %I DROP DEFAULT', a.attrelid::pg_catalog.regclass, a.attname)
  FROM pg_catalog.pg_attrdef f
  JOIN pg_catalog.pg_attribute a ON a.attrelid = f.adrelid AND a.attnum = f.adnum
 WHERE f.adrelid IN (SELECT tables.oid FROM tables)
   AND ('pg_catalog.pg_attrdef'::pg_catalog.regclass, f.oid) IN (SELECT calls.classid, calls.objid FROM calls)
UNION ALL
SELECT 'ограничение ' || pg_catalog.quote_ident(k.conname) || ' таблицы ' || k.conrelid::pg_catalog.regclass::pg_catalog.text,
       pg_catalog.format('ALTER TABLE %s DROP CONSTRAINT %I', k.conrelid::pg_catalog.regclass, k.conname)
  FROM pg_catalog.pg_constraint k
 WHERE k.conrelid IN (SELECT tables.oid FROM tables)
   AND ('pg_catalog.pg_constraint'::pg_catalog.regclass, k.oid) IN (SELECT calls.classid, calls.objid FROM calls)
)SQL";

} // namespace

Step plantedCodeStep()
{
    const QString planted = QString::fromUtf8(kPlanted).trimmed();
    Step step = textStep("из таблиц проекта удалено то, что создал в них не администратор и что выполнялось бы от "
                         "имени любого, кто их пишет",
                         QStringLiteral("SELECT NOT EXISTS (%1)").arg(planted),
                         // Only the tables' owner, the administrator, removes them; a
                         // user's load is refused and the steps wait for him.
                         QStringLiteral("DO $planted$\n"
                                        "DECLARE\n"
                                        "    planted record;\n"
                                        "BEGIN\n"
                                        "    FOR planted IN %1 LOOP\n"
                                        "        IF NOT (SELECT r.rolsuper FROM pg_catalog.pg_roles r "
                                        "WHERE r.rolname = CURRENT_USER) THEN\n"
                                        "            RAISE EXCEPTION 'удалить его может только администратор сервера' "
                                        "USING ERRCODE = 'insufficient_privilege';\n"
                                        "        END IF;\n"
                                        "        EXECUTE planted.drop;\n"
                                        "    END LOOP;\n"
                                        "END;\n"
                                        "$planted$;")
                             .arg(planted));
    step.detailQuery =
        QStringLiteral("SELECT pg_catalog.string_agg(x.what, ', ' ORDER BY x.what) FROM (%1) x").arg(planted);
    return step;
}

} // namespace schemaupgrade
