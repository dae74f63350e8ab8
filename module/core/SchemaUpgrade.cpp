#include "core/SchemaUpgrade.h"

#include "core/SchemaUpgradeAudit.h"
#include "core/SchemaUpgradeAuditDigest.h"
#include "core/SchemaUpgradeAuditStatements.h"
#include "core/SchemaUpgradeDrawingDigest.h"
#include "core/SchemaUpgradeDrawingStore.h"
#include "core/SchemaUpgradeForeignSchemas.h"
#include "core/SchemaUpgradeHoldRights.h"
#include "core/SchemaUpgradeHolds.h"
#include "core/SchemaUpgradeOwner.h"
#include "core/SchemaUpgradePublic.h"
#include "core/SchemaUpgradePublicGrants.h"
#include "core/SchemaUpgradeRights.h"
#include "core/SchemaUpgradeSequences.h"
#include "core/Sql.h"

#include <algorithm>

namespace schemaupgrade {

const QVector<Step>& steps()
{
    // Append new steps at the end; never change a step that has shipped.
    static const QVector<Step> all = {
        usersRightsStep(),
        {QStringLiteral("одно имя элемента каждого вида на позицию (совпадавшие имена более поздних элементов "
                        "дополнены «~» и идентификатором элемента)"),
         QStringLiteral("SELECT count(*) = 7 FROM pg_constraint WHERE contype = 'u' AND conname IN "
                        "('dm_elements_position_name_key', 'ts_elements_position_name_key', "
                        "'rp_elements_position_name_key', 'tss_elements_position_name_key', "
                        "'ggs_elements_position_name_key', 'tsg_elements_position_name_key', "
                        "'igs_elements_position_name_key')"),
         // A name two elements of a position share stays with the oldest;
         // the others keep their rows and data under a name that says which
         // element it is, and the audit records the rename.
         QStringLiteral("DO $$\n"
                        "DECLARE\n"
                        "    t text;\n"
                        "BEGIN\n"
                        "    FOREACH t IN ARRAY ARRAY['dm', 'ts', 'rp', 'tss', 'ggs', 'tsg', 'igs'] LOOP\n"
                        "        EXECUTE format('UPDATE public.%1$I e SET element_name = e.element_name || ''~'' || "
                        "e.element_id FROM public.%1$I o WHERE o.position_id = e.position_id AND o.element_name = "
                        "e.element_name AND o.element_id < e.element_id', t || '_elements');\n"
                        "        EXECUTE format('ALTER TABLE public.%I ADD CONSTRAINT %I UNIQUE (position_id, "
                        "element_name) DEFERRABLE', t || '_elements', t || '_elements_position_name_key');\n"
                        "    END LOOP;\n"
                        "END;\n"
                        "$$;")},
        {QStringLiteral("версия строки элемента, по которой изменения других пользователей не затираются"),
         QStringLiteral("SELECT count(*) = 7 FROM pg_trigger WHERE tgname IN ('dm_elements_row_version', "
                        "'ts_elements_row_version', 'rp_elements_row_version', 'tss_elements_row_version', "
                        "'ggs_elements_row_version', 'tsg_elements_row_version', 'igs_elements_row_version')"),
         QStringLiteral("CREATE SEQUENCE IF NOT EXISTS public.element_row_version_seq;\n"
                        "CREATE OR REPLACE FUNCTION public.element_row_version() RETURNS trigger\n"
                        "LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$\n"
                        "BEGIN\n"
                        "    IF TG_OP = 'UPDATE' THEN\n"
                        "        NEW.row_version := OLD.row_version;\n"
                        "        IF NEW IS NOT DISTINCT FROM OLD THEN\n"
                        "            RETURN NEW;\n"
                        "        END IF;\n"
                        "    END IF;\n"
                        "    NEW.row_version := pg_catalog.nextval('public.element_row_version_seq');\n"
                        "    RETURN NEW;\n"
                        "END;\n"
                        "$$;\n"
                        "REVOKE ALL ON FUNCTION public.element_row_version() FROM PUBLIC;\n"
                        "DO $$\n"
                        "DECLARE\n"
                        "    t text;\n"
                        "BEGIN\n"
                        "    FOREACH t IN ARRAY ARRAY['dm', 'ts', 'rp', 'tss', 'ggs', 'tsg', 'igs'] LOOP\n"
                        "        EXECUTE format('ALTER TABLE public.%I ADD COLUMN IF NOT EXISTS row_version bigint NOT "
                        "NULL DEFAULT 0', t || '_elements');\n"
                        "        CONTINUE WHEN EXISTS (SELECT 1 FROM pg_catalog.pg_trigger WHERE tgname = t || "
                        "'_elements_row_version' AND tgrelid = format('public.%I', t || '_elements')::regclass);\n"
                        "        EXECUTE format('CREATE TRIGGER %I BEFORE INSERT OR UPDATE ON public.%I FOR EACH ROW "
                        "EXECUTE FUNCTION public.element_row_version()', t || '_elements_row_version', t || "
                        "'_elements');\n"
                        "    END LOOP;\n"
                        "END;\n"
                        "$$;")},
        // Two hosts storing a position's first drawing at once each inserted a
        // row; a position with two rows could no longer be made current. The
        // newest row stays the position's drawing; the others are set aside
        // whole in positions_files_duplicates, where they can be taken back.
        {QStringLiteral("одна сохраненная копия чертежа на позицию (лишние копии перенесены в таблицу "
                        "positions_files_duplicates)"),
         QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'positions_files_one_per_position' "
                        "AND conrelid = 'public.positions_files'::regclass)"),
         QStringLiteral(
             "LOCK TABLE positions_files IN SHARE ROW EXCLUSIVE MODE;"
             "CREATE TABLE IF NOT EXISTS positions_files_duplicates ("
             "    file_id integer PRIMARY KEY,"
             "    position_id integer,"
             "    content bytea,"
             "    set_aside_at timestamp with time zone NOT NULL DEFAULT now());"
             "INSERT INTO positions_files_duplicates (file_id, position_id, content)"
             "    SELECT f.file_id, f.position_id, f.content FROM positions_files f"
             "     WHERE EXISTS (SELECT 1 FROM positions_files g"
             "                    WHERE g.position_id = f.position_id AND g.file_id > f.file_id);"
             "DELETE FROM positions_files f"
             " WHERE EXISTS (SELECT 1 FROM positions_files g WHERE g.position_id = f.position_id AND g.file_id > f.file_id);"
             "ALTER TABLE positions_files ADD CONSTRAINT positions_files_one_per_position UNIQUE (position_id);"
             // The set-aside rows are logged like every table's, where the log exists.
             "DO $$ BEGIN"
             "  IF to_regprocedure('public.audit_row_change()') IS NOT NULL AND NOT EXISTS ("
             "       SELECT 1 FROM pg_trigger WHERE tgname = 'positions_files_duplicates_audit') THEN"
             "    CREATE TRIGGER positions_files_duplicates_audit AFTER INSERT OR UPDATE OR DELETE"
             "      ON public.positions_files_duplicates FOR EACH ROW EXECUTE FUNCTION public.audit_row_change('content');"
             "    CREATE TRIGGER positions_files_duplicates_audit_truncate AFTER TRUNCATE"
             "      ON public.positions_files_duplicates FOR EACH STATEMENT EXECUTE FUNCTION public.audit_row_change();"
             "  END IF;"
             "END $$;")},
        binaryAuditStep(),
        databaseOwnerStep(),
        sequenceRightsStep(),
        publicRightsStep(),
        auditDigestStep(),
        drawingHoldsStep(),
        storedDrawingDigestStep(),
        drawingHoldRightsStep(),
        foreignSchemasStep(),
        publicGrantsStep(),
        auditStatementsStep(),
        drawingStoreStep(),
    };
    return all;
}

QVector<Step> missingSteps(PGconn* conn)
{
    QVector<Step> missing;
    for (const Step& step : steps()) {
        const sql::Result r = sql::exec(conn, step.presentQuery);
        if (!r.tuplesOk() || r.rows() == 0 || r.text(0, 0) != QLatin1String("t"))
            missing.append(step);
    }
    return missing;
}

Outcome upgrade(PGconn* conn)
{
    Outcome outcome;
    const QVector<Step> missing = missingSteps(conn);
    if (missing.isEmpty()) {
        outcome.upToDate = true;
        return outcome;
    }
    // One transaction for all steps: a refusal half-way leaves the database as it was. It runs with
    // settings of its own, not with those a former owner of the database left for every session
    // in it (read-only transactions, timeouts).
    const sql::Result begin = sql::exec(
        conn, QStringLiteral("BEGIN READ WRITE; SET LOCAL statement_timeout = 0; SET LOCAL lock_timeout = 0; "
                             "SET LOCAL idle_in_transaction_session_timeout = 0; "
                             "SET LOCAL search_path = public, pg_temp"));
    bool ok = begin.commandOk();
    if (!ok)
        outcome.error = begin.error();
    QVector<Step> added = missing;
    for (const Step& step : missing) {
        if (!ok)
            break;
        const sql::Result r = sql::exec(conn, step.statements);
        if (!r.ok()) {
            ok = false;
            outcome.error = r.error();
        }
    }
    // A step may leave behind what a later one changes, which that one found
    // absent before (a table added with the audit of older versions): the
    // steps found present are asked again, each under a savepoint, as a
    // question that fails would end the transaction.
    for (const Step& step : steps()) {
        if (!ok)
            break;
        const bool addedNow = std::any_of(added.cbegin(), added.cend(),
                                          [&](const Step& s) { return s.description == step.description; });
        if (addedNow)
            continue;
        sql::exec(conn, QStringLiteral("SAVEPOINT velka_upgrade_check"));
        const sql::Result present = sql::exec(conn, step.presentQuery);
        const bool has = present.tuplesOk() && present.rows() > 0 && present.text(0, 0) == QLatin1String("t");
        sql::exec(conn, has ? QStringLiteral("RELEASE SAVEPOINT velka_upgrade_check")
                            : QStringLiteral("ROLLBACK TO SAVEPOINT velka_upgrade_check; "
                                             "RELEASE SAVEPOINT velka_upgrade_check"));
        if (has)
            continue;
        const sql::Result r = sql::exec(conn, step.statements);
        if (!r.ok()) {
            ok = false;
            outcome.error = r.error();
        }
        added.append(step);
    }
    if (ok) {
        const sql::Result commit = sql::exec(conn, QStringLiteral("COMMIT"));
        ok = commit.commandOk();
        if (!ok)
            outcome.error = commit.error();
    } else {
        sql::exec(conn, QStringLiteral("ROLLBACK"));
    }
    for (const Step& step : ok ? added : missing)
        (ok ? outcome.applied : outcome.missing).append(step.description);
    // The session began with the settings the database's former owner left in it: a new one
    // begins without them.
    if (ok && outcome.applied.contains(databaseOwnerStep().description))
        PQreset(conn);
    outcome.upToDate = ok;
    return outcome;
}

QString report(const Outcome& outcome)
{
    QString text;
    if (!outcome.applied.isEmpty())
        text += QStringLiteral("База данных проекта обновлена до текущей версии модуля:\n  - %1\n")
                    .arg(outcome.applied.join(QStringLiteral("\n  - ")));
    if (!outcome.missing.isEmpty()) {
        text += QStringLiteral("В базе данных проекта нет того, что требует текущая версия модуля:\n  - %1\n")
                    .arg(outcome.missing.join(QStringLiteral("\n  - ")));
        if (!outcome.error.isEmpty())
            text += QStringLiteral("Обновить базу данных не удалось: %1\n").arg(outcome.error.trimmed());
        text += QStringLiteral("Загрузите проект пользователем-владельцем базы данных (или администратором сервера), "
                               "чтобы обновить ее; до этого совместная работа нескольких пользователей не защищена.\n");
    }
    return text;
}

} // namespace schemaupgrade
