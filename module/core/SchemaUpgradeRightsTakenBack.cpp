/*
 * Keeps one table of rights that project users must not hold and puts it to use in two ways.
 * revokeRightsTakenBack turns it into plain REVOKE statements for one role, while
 * rightsTakenBackStep puts it into a catalogue query that finds such rights wherever they are
 * held. That query is then used three times, as the check, as the loop that revokes and as the
 * source of the detail message, so the three agree on what counts as held. Adding a right to the
 * table changes both ways at once.
 */
#include "core/SchemaUpgradeRightsTakenBack.h"

namespace schemaupgrade {

const RightsTakenBack& rightsTakenBack()
{
    // The lists are positional and must follow the struct's member order: database, schema,
    // tables, sequences. The static is built on the first call and lives until the program ends,
    // so callers may keep the reference.
    static const RightsTakenBack rights = {
        {QStringLiteral("CREATE"), QStringLiteral("TEMPORARY")},
        {QStringLiteral("CREATE")},
        {QStringLiteral("TRIGGER"), QStringLiteral("TRUNCATE")},
        {QStringLiteral("UPDATE")},
    };
    return rights;
}

// Database, role, sequences and auditRelations go into the SQL verbatim, so the caller passes them
// already quoted, the last two as comma-separated lists if they hold several names. The arg
// overload taking several strings fills all places in one pass, so a name that itself contains %1
// is not substituted again.
QStringList revokeRightsTakenBack(const QString& database, const QString& role, const QString& sequences,
                                  const QString& auditRelations)
{
    const RightsTakenBack& r = rightsTakenBack();
    const QString sep = QStringLiteral(", ");
    // For tables the list becomes TRIGGER, TRUNCATE. ALTER DEFAULT PRIVILEGES without FOR ROLE
    // touches only the defaults of the role running it, so objects later created by another role
    // are not covered here; the step's query names each creator instead.
    QStringList statements = {
        QStringLiteral("REVOKE %1 ON DATABASE %2 FROM %3;").arg(r.database.join(sep), database, role),
        QStringLiteral("REVOKE %1 ON SCHEMA public FROM %2;").arg(r.schema.join(sep), role),
        QStringLiteral("REVOKE %1 ON ALL TABLES IN SCHEMA public FROM %2;").arg(r.tables.join(sep), role),
        QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE %1 ON TABLES FROM %2;").arg(r.tables.join(sep), role),
        QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE %1 ON SEQUENCES FROM %2;")
            .arg(r.sequences.join(sep), role),
    };
    // With no sequence named, the REVOKE would be a syntax error, so it is left out.
    if (!sequences.isEmpty())
        statements << QStringLiteral("REVOKE %1 ON SEQUENCE %2 FROM %3;").arg(r.sequences.join(sep), sequences, role);
    // ALL includes SELECT, which the step's query leaves in place on the audit's relations, so a
    // role meant to read the audit needs that right granted after these statements.
    if (!auditRelations.isEmpty())
        statements << QStringLiteral("REVOKE ALL ON %1 FROM %2;").arg(auditRelations, role);
    return statements;
}

namespace {

// A list of rights as an SQL array of literals.
QString rightsArray(const QStringList& rights)
{
    // TRIGGER and TRUNCATE become ARRAY['TRIGGER', 'TRUNCATE']. Nothing is escaped, so a right's
    // name must hold no quote.
    return QStringLiteral("ARRAY['%1']").arg(rights.join(QStringLiteral("', '")));
}

// Each right taken back that someone holds as (who: the grantee, PUBLIC or a
// quoted name, privilege, place: what it is held on as the user reads it,
// grantor, revoke: the statement taking it back as the grantor). Rights on
// an object its owner holds, and the administrators' rights, stay. The
// audit's relations: the audit log, its switch and the sequences their
// columns own.
const char* const kHeld = R"SQL(
WITH users AS (SELECT 0::pg_catalog.oid AS oid UNION ALL SELECT r.oid FROM pg_catalog.pg_roles r WHERE NOT r.rolsuper),
audit AS (
    SELECT c.oid FROM pg_catalog.pg_class c
     WHERE c.relnamespace = 'public'::pg_catalog.regnamespace AND c.relname IN ('audit_log', 'audit_settings')
    UNION ALL
    SELECT d.objid FROM pg_catalog.pg_depend d JOIN pg_catalog.pg_class t ON t.oid = d.refobjid
     WHERE d.classid = 'pg_catalog.pg_class'::pg_catalog.regclass
       AND d.refclassid = 'pg_catalog.pg_class'::pg_catalog.regclass AND d.deptype IN ('a', 'i')
       AND t.relnamespace = 'public'::pg_catalog.regnamespace AND t.relname IN ('audit_log', 'audit_settings')),
held AS (
    SELECT 'базу данных' AS place, pg_catalog.format('ON DATABASE %I', d.datname) AS target, a.privilege_type,
           a.grantee, a.grantor
      FROM pg_catalog.pg_database d, pg_catalog.aclexplode(d.datacl) a
     WHERE d.datname = pg_catalog.current_database() AND a.grantee <> d.datdba
       AND a.privilege_type = ANY (%1)
    UNION ALL
    SELECT 'схему public', 'ON SCHEMA public', a.privilege_type, a.grantee, a.grantor
      FROM pg_catalog.pg_namespace n, pg_catalog.aclexplode(n.nspacl) a
     WHERE n.nspname = 'public' AND a.grantee <> n.nspowner AND a.privilege_type = ANY (%2)
    UNION ALL
    SELECT CASE WHEN c.oid IN (SELECT audit.oid FROM audit) THEN 'журнал аудита'
                WHEN c.relkind = 'S' THEN 'последовательности' ELSE 'таблицы' END,
           pg_catalog.format('ON %s public.%I', CASE c.relkind WHEN 'S' THEN 'SEQUENCE' ELSE 'TABLE' END, c.relname),
           a.privilege_type, a.grantee, a.grantor
      FROM pg_catalog.pg_class c, pg_catalog.aclexplode(c.relacl) a
     WHERE c.relnamespace = 'public'::pg_catalog.regnamespace AND a.grantee <> c.relowner
       AND c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S')
       AND CASE WHEN c.oid IN (SELECT audit.oid FROM audit) THEN a.privilege_type <> 'SELECT'
                WHEN c.relkind = 'S' THEN a.privilege_type = ANY (%4)
                ELSE a.privilege_type = ANY (%3) END)
SELECT CASE held.grantee WHEN 0 THEN 'PUBLIC' ELSE pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(held.grantee)) END
       AS who, held.privilege_type AS privilege, held.place, held.grantor,
       pg_catalog.format('REVOKE %s %s FROM %s CASCADE', held.privilege_type, held.target,
                         CASE held.grantee WHEN 0 THEN 'PUBLIC'
                              ELSE pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(held.grantee)) END) AS revoke
  FROM held
 WHERE held.grantee IN (SELECT users.oid FROM users)
UNION ALL
SELECT CASE a.grantee WHEN 0 THEN 'PUBLIC' ELSE pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(a.grantee)) END,
       a.privilege_type,
       CASE d.defaclobjtype WHEN 'S' THEN 'новые последовательности' ELSE 'новые таблицы' END, d.defaclrole,
       pg_catalog.format('ALTER DEFAULT PRIVILEGES FOR ROLE %I%s REVOKE %s ON %s FROM %s',
                         pg_catalog.pg_get_userbyid(d.defaclrole),
                         CASE WHEN d.defaclnamespace = 0 THEN '' ELSE ' IN SCHEMA public' END, a.privilege_type,
                         CASE d.defaclobjtype WHEN 'S' THEN 'SEQUENCES' ELSE 'TABLES' END,
                         CASE a.grantee WHEN 0 THEN 'PUBLIC'
                              ELSE pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(a.grantee)) END)
  FROM pg_catalog.pg_default_acl d, pg_catalog.aclexplode(d.defaclacl) a
 WHERE d.defaclnamespace IN (0, 'public'::pg_catalog.regnamespace) AND d.defaclobjtype IN ('r', 'S')
   AND a.grantee <> d.defaclrole AND a.grantee IN (SELECT users.oid FROM users)
   AND a.privilege_type = ANY (CASE d.defaclobjtype WHEN 'S' THEN %4 ELSE %3 END)
)SQL";

} // namespace

// Each row found carries its own REVOKE and its grantor, and the block takes on the grantor's role
// just for that statement. The user applying the step must therefore be allowed to become every
// grantor found; a refusal raises an error and undoes the whole block.
Step rightsTakenBackStep()
{
    const RightsTakenBack& r = rightsTakenBack();
    const QString held = QString::fromUtf8(kHeld).trimmed().arg(rightsArray(r.database), rightsArray(r.schema),
                                                                 rightsArray(r.tables), rightsArray(r.sequences));
    Step step = textStep("права пользователей те же, что дает окно администрирования: ни у кого из них нет права "
                         "создавать триггеры (TRIGGER), очищать таблицы (TRUNCATE), создавать объекты и временные "
                         "таблицы (CREATE, TEMPORARY), изменять последовательности (UPDATE) и писать журнал аудита",
                         QStringLiteral("SELECT NOT EXISTS (%1)").arg(held),
                         // Each right is taken back as the one who gave it:
                         // only he can, and the rights he passed on go with it.
                         QStringLiteral("DO $taken_back$\n"
                                        "DECLARE\n"
                                        "    item record;\n"
                                        "BEGIN\n"
                                        "    FOR item IN %1 LOOP\n"
                                        "        EXECUTE pg_catalog.format('SET LOCAL ROLE %I', "
                                        "pg_catalog.pg_get_userbyid(item.grantor));\n"
                                        "        EXECUTE item.revoke;\n"
                                        "        RESET ROLE;\n"
                                        "    END LOOP;\n"
                                        "END;\n"
                                        "$taken_back$;")
                             .arg(held));
    // Rows are first counted by user, right and place, then joined into one phrase list per user,
    // then into one line; a count is shown only above 1. This has to run before the rights are
    // revoked: with nothing held, string_agg gives NULL and so does the whole text.
    step.detailQuery =
        // Said once for each user, right and kind of object: "у w: TRIGGER на таблицы (72), …".
        QStringLiteral("SELECT 'отозваны права: ' || pg_catalog.string_agg(u.line, '; ' ORDER BY u.line) FROM ("
                       "SELECT pg_catalog.format('у %s: %s', g.who, pg_catalog.string_agg(g.phrase, ', ' ORDER BY g.phrase)) "
                       "AS line FROM (SELECT h.who, pg_catalog.format('%s на %s', h.privilege, h.place) || CASE WHEN "
                       "pg_catalog.count(*) > 1 THEN pg_catalog.format(' (%s)', pg_catalog.count(*)) ELSE '' END AS phrase "
                       "FROM (%1) h GROUP BY h.who, h.privilege, h.place) g GROUP BY g.who) u")
            .arg(held);
    return step;
}

} // namespace schemaupgrade
