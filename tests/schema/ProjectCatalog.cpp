/*
 * Turns the project's part of a PostgreSQL database into plain text that can be compared: its
 * definitions as a list of lines, its contents as a map from table name to rows. Nothing is held
 * between calls; the queries do the work in the given database, and the constants here are their
 * text. To check that a change of schema keeps data, the tables are filled first, rowsOfEveryTable
 * takes a snapshot, the schema is changed, and rowsAsBefore reads the same tables again cut down
 * to the columns of the snapshot. A table that is empty in the snapshot proves little, which is
 * why fillEveryTable names those it could not fill.
 */
#include "ProjectCatalog.h"

#include "support/TestDatabase.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The objects of schema public that no extension owns.
const char* const kDescribe = R"SQL(
WITH own AS (
    SELECT c.oid, c.relname, c.relkind, c.relowner, c.relacl, c.reloptions FROM pg_class c
     WHERE c.relnamespace = 'public'::regnamespace
       AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_class'::regclass AND d.objid = c.oid
                          AND d.deptype = 'e')),
acl(kind, what, acl) AS (
    SELECT 'relation', relname::text,
           coalesce(relacl, acldefault(CASE relkind WHEN 'S' THEN 's' ELSE 'r' END::"char", relowner)) FROM own
    UNION ALL SELECT 'schema', nspname::text, coalesce(nspacl, acldefault('n', nspowner)) FROM pg_namespace
     WHERE nspname = 'public'
    UNION ALL SELECT 'database', '', coalesce(datacl, acldefault('d', datdba)) FROM pg_database
     WHERE datname = current_database()
    UNION ALL SELECT 'function', p.oid::regprocedure::text, coalesce(p.proacl, acldefault('f', p.proowner)) FROM pg_proc p
     WHERE p.pronamespace = 'public'::regnamespace
       AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid
                          AND d.deptype = 'e')
    UNION ALL SELECT 'default ' || defaclobjtype::text || ' of ' || pg_get_userbyid(defaclrole) || ' in '
                     || coalesce(defaclnamespace::regnamespace::text, '*'), '', defaclacl FROM pg_default_acl)
SELECT 'relation ' || relname || ' ' || relkind::text || ' owned by ' || pg_get_userbyid(relowner)
       || coalesce(' with ' || array_to_string(reloptions, ','), '') FROM own
UNION ALL
SELECT 'column ' || o.relname || '.' || a.attname || ' ' || format_type(a.atttypid, a.atttypmod)
       || CASE WHEN a.attnotnull THEN ' not null' ELSE '' END
       || coalesce(' default ' || pg_get_expr(d.adbin, d.adrelid), '')
       || CASE a.attidentity WHEN '' THEN '' ELSE ' identity ' || a.attidentity::text END
       || CASE a.attgenerated WHEN '' THEN '' ELSE ' generated' END
  FROM own o JOIN pg_attribute a ON a.attrelid = o.oid AND a.attnum > 0 AND NOT a.attisdropped
  LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum
 WHERE o.relkind IN ('r', 'p', 'v', 'm', 'f')
UNION ALL
SELECT 'constraint ' || o.relname || ' ' || n.conname || ' ' || pg_get_constraintdef(n.oid)
  FROM own o JOIN pg_constraint n ON n.conrelid = o.oid
UNION ALL
SELECT 'index ' || pg_get_indexdef(i.indexrelid) FROM own o JOIN pg_index i ON i.indrelid = o.oid
UNION ALL
SELECT 'trigger ' || o.relname || ' ' || pg_get_triggerdef(t.oid) || CASE t.tgenabled WHEN 'O' THEN '' ELSE
       ' enabled ' || t.tgenabled::text END
  FROM own o JOIN pg_trigger t ON t.tgrelid = o.oid AND NOT t.tgisinternal
UNION ALL
SELECT 'view ' || o.relname || ' ' || pg_get_viewdef(o.oid) FROM own o WHERE o.relkind IN ('v', 'm')
UNION ALL
SELECT 'function ' || p.oid::regprocedure::text || ' owned by ' || pg_get_userbyid(p.proowner)
       || CASE WHEN p.prosecdef THEN ' security definer' ELSE '' END || ' ' || p.provolatile::text
       || coalesce(' set ' || array_to_string(p.proconfig, ','), '') || ' ' || md5(pg_get_functiondef(p.oid))
  FROM pg_proc p
 WHERE p.pronamespace = 'public'::regnamespace AND p.prokind IN ('f', 'p')
   AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid AND d.deptype = 'e')
UNION ALL
SELECT 'type ' || t.typname || ' ' || t.typtype::text || coalesce(' ' || (SELECT string_agg(e.enumlabel, ',' ORDER BY e.enumsortorder)
                                                                   FROM pg_enum e WHERE e.enumtypid = t.oid), '')
  FROM pg_type t
 WHERE t.typnamespace = 'public'::regnamespace AND t.typtype IN ('e', 'd', 'c')
   AND NOT EXISTS (SELECT 1 FROM pg_class c WHERE c.oid = t.typrelid AND c.relkind <> 'c')
   AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_type'::regclass AND d.objid = t.oid AND d.deptype = 'e')
UNION ALL
SELECT 'schema ' || n.nspname || ' owned by ' || pg_get_userbyid(n.nspowner) FROM pg_namespace n
 WHERE n.nspname !~ '^pg_' AND n.nspname <> 'information_schema'
UNION ALL
SELECT 'right ' || a.kind || ' ' || a.what || ': ' || CASE x.grantee WHEN 0 THEN 'PUBLIC' ELSE pg_get_userbyid(x.grantee) END
       || ' ' || x.privilege_type || CASE WHEN x.is_grantable THEN ' with grant option' ELSE '' END
  FROM acl a, aclexplode(a.acl) x
 ORDER BY 1
)SQL";

// One pass over the empty tables, each tried under a savepoint of its own
// (every column given a value, then only those that must have one); repeated
// while a pass fills some, as a table waits for those it references.
const char* const kFill = R"SQL(
DO $fill$
DECLARE
    t record;
    col record;
    filled integer;
    cols text[];
    vals text[];
    v text;
    everything boolean;
    empty boolean;
    waits boolean;
BEGIN
    LOOP
        filled := 0;
        FOR t IN SELECT c.oid, c.relname FROM pg_class c
                  WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'p') AND NOT c.relispartition
                    AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_class'::regclass
                                       AND d.objid = c.oid AND d.deptype = 'e')
                  ORDER BY c.relname LOOP
            EXECUTE format('SELECT NOT EXISTS (SELECT 1 FROM public.%I)', t.relname) INTO empty;
            CONTINUE WHEN NOT empty;
            FOREACH everything IN ARRAY ARRAY[true, false] LOOP
                waits := false;
                cols := '{}';
                vals := '{}';
                FOR col IN SELECT a.attname, a.atttypid, a.atttypmod, a.attnotnull, ty.typtype, ty.typcategory,
                                format_type(a.atttypid, a.atttypmod) AS type,
                                (SELECT format('(SELECT %I FROM %s LIMIT 1)', ra.attname, f.confrelid::regclass)
                                   FROM pg_constraint f
                                   JOIN pg_attribute ra ON ra.attrelid = f.confrelid
                                        AND ra.attnum = f.confkey[array_position(f.conkey, a.attnum)]
                                  WHERE f.conrelid = t.oid AND f.contype = 'f' AND a.attnum = ANY (f.conkey)
                                  LIMIT 1) AS reference,
                                (SELECT f.confrelid::regclass::text FROM pg_constraint f
                                  WHERE f.conrelid = t.oid AND f.contype = 'f' AND a.attnum = ANY (f.conkey)
                                    AND f.confrelid <> t.oid LIMIT 1) AS referenced,
                                EXISTS (SELECT 1 FROM pg_attrdef d WHERE d.adrelid = t.oid AND d.adnum = a.attnum)
                                    OR a.attidentity <> '' OR a.attgenerated <> '' AS defaulted
                           FROM pg_attribute a JOIN pg_type ty ON ty.oid = a.atttypid
                          WHERE a.attrelid = t.oid AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum LOOP
                    CONTINUE WHEN col.defaulted AND col.reference IS NULL;
                    -- The server computes it from the content it is stored with.
                    CONTINUE WHEN col.attname = 'content_digest';
                    CONTINUE WHEN NOT everything AND NOT col.attnotnull;
                    IF col.reference IS NOT NULL THEN
                        IF col.referenced IS NOT NULL THEN
                            EXECUTE format('SELECT NOT EXISTS (SELECT 1 FROM %s)', col.referenced) INTO empty;
                            waits := waits OR empty;
                        END IF;
                        v := col.reference;
                    ELSIF col.typtype = 'e' THEN
                        v := quote_literal((SELECT e.enumlabel FROM pg_enum e WHERE e.enumtypid = col.atttypid
                                             ORDER BY e.enumsortorder LIMIT 1));
                    ELSIF col.type = 'geometry' OR col.type LIKE 'geometry(%' THEN
                        CONTINUE WHEN NOT col.attnotnull;
                        v := 'NULL';
                    ELSIF col.typcategory = 'N' THEN v := '1';
                    ELSIF col.typcategory = 'S' THEN v := quote_literal(left(t.relname || '.' || col.attname, 20));
                    ELSIF col.typcategory = 'B' THEN v := 'true';
                    ELSIF col.typcategory = 'D' THEN v := '''2026-01-02 03:04:05''';
                    ELSIF col.type = 'bytea' THEN v := '''\x010203''';
                    ELSIF col.type IN ('json', 'jsonb') THEN v := '''{"k": 1}''';
                    ELSIF col.typcategory = 'A' THEN v := '''{}''';
                    ELSE
                        CONTINUE;
                    END IF;
                    cols := cols || quote_ident(col.attname);
                    vals := vals || format('(%s)::%s', v, col.type);
                END LOOP;
                EXIT WHEN waits;
                BEGIN
                    IF cardinality(cols) = 0 THEN
                        EXECUTE format('INSERT INTO public.%I DEFAULT VALUES', t.relname);
                    ELSE
                        EXECUTE format('INSERT INTO public.%I (%s) OVERRIDING SYSTEM VALUE VALUES (%s)', t.relname,
                                       array_to_string(cols, ', '), array_to_string(vals, ', '));
                    END IF;
                    filled := filled + 1;
                    EXIT;
                EXCEPTION WHEN OTHERS THEN
                    RAISE NOTICE 'fill %: %', t.relname, SQLERRM;
                END;
            END LOOP;
        END LOOP;
        EXIT WHEN filled = 0;
    END LOOP;
END;
$fill$;
)SQL";

// The tables that are filled, counted and read. The conditions are those kFill picks its tables by
// and have to stay in step with them: a table listed here but skipped there would be reported as
// unfilled. Partitions are left out because a query on the partitioned table already returns their
// rows, so listing both would show each such row twice. Views and foreign tables have other
// relkinds and are not listed.
const char* const kTables = R"SQL(
SELECT c.relname FROM pg_class c
 WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'p') AND NOT c.relispartition
   AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_class'::regclass AND d.objid = c.oid AND d.deptype = 'e')
 ORDER BY 1
)SQL";

} // namespace

// Gives one line for each fact, sorted by the server, so two databases can be compared line by
// line. Rights never granted or revoked are stored as NULL; acldefault writes them out, so an
// untouched table and one given exactly the default rights read the same. A function's definition
// is reduced to its md5: a changed body shows as a different line, but not what changed in it. The
// position of a column is not part of its line, so a column added later at the end of a table
// equals one created in the middle.
QStringList describeSchema(TestDatabase& db)
{
    // Optional parts of a line go through coalesce in the query, since text joined to NULL is
    // NULL: without it a table with no reloptions would lose its whole line. Functions are limited
    // to prokind f and p because pg_get_functiondef raises an error for an aggregate.
    return db.rows(QString::fromUtf8(kDescribe));
}

// Puts a row into the empty tables and returns the names of those still without one. Tables that
// already have rows are not filled again by kFill. The test with to_regclass has to come before
// the count, as a schema without positions_files_replaced would make the count fail. The update
// there appends a zero byte so that the content really differs, and SET LOCAL ends with the
// COMMIT, so the setting does not reach later statements of the session.
QStringList fillEveryTable(TestDatabase& db)
{
    // With a referencing b and both empty, the first pass skips a and fills b, the second fills a,
    // and the third fills nothing and ends the loop. A refused insert raises only a NOTICE and
    // undoes only itself, so this call can succeed with tables left empty.
    db.exec(QString::fromUtf8(kFill));
    // Kept copies of drawings are the server's to write (in today's schema): one
    // is made by replacing a stored drawing on purpose (the session holds it).
    if (db.scalar("SELECT pg_catalog.to_regclass('public.positions_files_replaced') IS NOT NULL") == QLatin1String("t")
        && db.scalar("SELECT count(*) FROM public.positions_files_replaced") == QLatin1String("0"))
        db.exec("BEGIN; SET LOCAL velka.keep_replaced = 'on'; "
                "UPDATE public.positions_files SET content = content || '\\x00'::bytea; COMMIT");
    // Counted afresh rather than taken from the fill, which reports its failures only as notices.
    QStringList empty;
    for (const QString& table : db.rows(QString::fromUtf8(kTables))) {
        // The name is quoted so that upper case letters or a reserved word in it still name the
        // table.
        if (db.scalar(QStringLiteral("SELECT count(*) FROM public.\"%1\"").arg(table)) == QLatin1String("0"))
            empty << table;
    }
    // An empty list means that each listed table has at least one row.
    return empty;
}

// Each row becomes the text of its jsonb, which orders keys by its own rule, so the order of
// columns does not matter. Sorting by that text needs no primary key and hides the physical order
// of rows, which an update changes; equal rows stay as separate entries. Times with a zone are
// written in the session's time zone, so snapshots to be compared need the same setting.
QMap<QString, QStringList> rowsOfEveryTable(TestDatabase& db)
{
    QMap<QString, QStringList> out;
    // A table without rows still gets its entry, with an empty list; rowsAsBefore goes by these
    // entries and would otherwise never look at it.
    for (const QString& table : db.rows(QString::fromUtf8(kTables)))
        out[table] = db.rows(QStringLiteral("SELECT to_jsonb(t)::text FROM public.\"%1\" t ORDER BY 1").arg(table));
    return out;
}

// Reads the tables named in the snapshot, which must still exist under those names; tables added
// since are ignored. If nothing was lost, the result equals the snapshot. With {"a": 1, "b": null}
// before and a column c added, the row is cut back to {"a": 1, "b": null} and matches; had b been
// dropped, it would come out as {"a": 1} and differ.
QMap<QString, QStringList> rowsAsBefore(TestDatabase& db, const QMap<QString, QStringList>& before)
{
    QMap<QString, QStringList> out;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // No row means no column names to cut down to, and first() must not be called on an empty
        // list. Whole rows are read instead: a table still empty matches, and a row that has
        // appeared shows up as a difference, so their order is of no concern.
        if (it.value().isEmpty()) {
            out[it.key()] = db.rows(QStringLiteral("SELECT to_jsonb(t)::text FROM public.\"%1\" t").arg(it.key()));
            continue;
        }
        // The first row speaks for all of them, as to_jsonb writes a NULL column as a null and
        // does not leave it out. Only the names are taken from Qt's parser; values are compared as
        // the server writes them, so its handling of large numbers cannot alter them.
        const QStringList keys = QJsonDocument::fromJson(it.value().first().toUtf8()).object().keys();
        QStringList quoted;
        // String literals, not identifiers: the query compares them with the keys of the row's
        // jsonb, so a column that is gone is merely not found and the query still runs.
        for (const QString& k : keys)
            quoted << QStringLiteral("'%1'").arg(k);
        // The chosen keys are put together as jsonb again, which gives the same key order and
        // spelling as the snapshot's to_jsonb, and the rows are sorted by that text as there. Both
        // arguments go in through one call of arg, so a percent sign in a name is not taken for a
        // placeholder.
        out[it.key()] = db.rows(QStringLiteral("SELECT (SELECT jsonb_object_agg(e.key, e.value) FROM jsonb_each(to_jsonb(t)) e "
                                               "WHERE e.key IN (%2))::text FROM public.\"%1\" t ORDER BY 1")
                                    .arg(it.key(), quoted.join(QStringLiteral(", "))));
    }
    return out;
}
