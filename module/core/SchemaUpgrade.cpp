#include "core/SchemaUpgrade.h"

#include "core/SchemaUpgradeAudit.h"
#include "core/SchemaUpgradeAuditDigest.h"
#include "core/SchemaUpgradeAuditSwitch.h"
#include "core/SchemaUpgradeAuditStatements.h"
#include "core/SchemaUpgradeDrawingDigest.h"
#include "core/SchemaUpgradeDrawingPerPosition.h"
#include "core/SchemaUpgradeDrawingStamps.h"
#include "core/SchemaUpgradeDrawingStore.h"
#include "core/SchemaUpgradeElementNames.h"
#include "core/SchemaUpgradeForeignSchemas.h"
#include "core/SchemaUpgradeHoldRights.h"
#include "core/SchemaUpgradeHolds.h"
#include "core/SchemaUpgradeOwner.h"
#include "core/SchemaUpgradeProjectSchema.h"
#include "core/SchemaUpgradePublic.h"
#include "core/SchemaUpgradePublicGrants.h"
#include "core/SchemaUpgradeRights.h"
#include "core/SchemaUpgradeRowVersions.h"
#include "core/SchemaUpgradeSequences.h"
#include "core/Sql.h"

#include <algorithm>

namespace schemaupgrade {

const QVector<Step>& steps()
{
    // Append new steps at the end, each in a file of its own; never change a
    // step that has shipped. The audit's switch came with the first versions'
    // last change and stands first: every later step's audit reads it.
    static const QVector<Step> all = {
        auditSwitchStep(),
        usersRightsStep(),
        elementNamesStep(),
        elementRowVersionsStep(),
        drawingPerPositionStep(),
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
        projectSchemaOwnerStep(),
        drawingStampsStep(),
    };
    return all;
}

bool isPresent(PGconn* conn, const Step& step)
{
    const sql::Result r = sql::exec(conn, step.presentQuery);
    return r.tuplesOk() && r.rows() > 0 && r.text(0, 0) == QLatin1String("t");
}

namespace {

// Runs the step's statements; a refusal is kept in the outcome.
bool apply(PGconn* conn, const Step& step, Outcome& outcome)
{
    const sql::Result r = sql::exec(conn, step.statements);
    if (!r.ok())
        outcome.error = r.error();
    return r.ok();
}

} // namespace

QVector<Step> missingSteps(PGconn* conn)
{
    QVector<Step> missing;
    for (const Step& step : steps()) {
        if (!isPresent(conn, step))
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
        ok = apply(conn, step, outcome);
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
        const bool has = isPresent(conn, step);
        sql::exec(conn, has ? QStringLiteral("RELEASE SAVEPOINT velka_upgrade_check")
                            : QStringLiteral("ROLLBACK TO SAVEPOINT velka_upgrade_check; "
                                             "RELEASE SAVEPOINT velka_upgrade_check"));
        if (has)
            continue;
        ok = apply(conn, step, outcome);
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
