#include "core/SchemaUpgrade.h"

#include "core/LockHolders.h"
#include "core/SchemaUpgradeAudit.h"
#include "core/SchemaUpgradeAuditDigest.h"
#include "core/SchemaUpgradeAuditPeriod.h"
#include "core/SchemaUpgradeAuditSwitch.h"
#include "core/SchemaUpgradeAuditStatements.h"
#include "core/SchemaUpgradeDrawingDigest.h"
#include "core/SchemaUpgradeDrawingPieces.h"
#include "core/SchemaUpgradeDrawingPerPosition.h"
#include "core/SchemaUpgradeDrawingStamps.h"
#include "core/SchemaUpgradeDrawingStore.h"
#include "core/SchemaUpgradeDrawingWrites.h"
#include "core/SchemaUpgradeElementNames.h"
#include "core/SchemaUpgradeElementPages.h"
#include "core/SchemaUpgradeForeignSchemas.h"
#include "core/SchemaUpgradeHoldRights.h"
#include "core/SchemaUpgradeHolds.h"
#include "core/SchemaUpgradeKeptDrawings.h"
#include "core/SchemaUpgradeOwner.h"
#include "core/SchemaUpgradePlantedCode.h"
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
    // step that has shipped. What users planted on the tables goes before
    // anything writes a row; the audit's switch came with the first versions'
    // last change and stands next: every later step's audit reads it.
    static const QVector<Step> all = {
        plantedCodeStep(),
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
        heldDrawingWritesStep(),
        elementPagesStep(),
        keptDrawingsStep(),
        auditPeriodStep(),
        drawingPiecesStep(),
    };
    return all;
}

bool isPresent(PGconn* conn, const Step& step)
{
    const sql::Result r = sql::exec(conn, step.presentQuery);
    return r.tuplesOk() && r.rows() > 0 && r.text(0, 0) == QLatin1String("t");
}

namespace {

// Whether a refusal says only that this user may not do it: the report then
// names who may, without the server's line.
bool notAllowed(const sql::Result& r)
{
    return r.sqlState() == QLatin1String("42501");
}

// How long a step waits for a table another session uses (an open
// transaction, a reader's included); meanwhile that table's other users queue
// behind the step, so the wait is short and the step is left for a later load.
const char* const kLockWait = "5s";

// Who holds the tables of the project in sessions of their own, for a step
// that could not have them.
QString tableHolders(PGconn* conn)
{
    const sql::Result r = sql::exec(
        conn, QStringLiteral("SELECT DISTINCT a.usename, a.application_name FROM pg_catalog.pg_locks l "
                             "JOIN pg_catalog.pg_stat_activity a ON a.pid = l.pid WHERE l.granted "
                             "AND l.locktype = 'relation' AND l.pid <> pg_catalog.pg_backend_pid() "
                             "AND l.database = (SELECT d.oid FROM pg_catalog.pg_database d "
                             "WHERE d.datname = pg_catalog.current_database()) ORDER BY 1, 2"));
    QVector<LockSession> sessions;
    for (int i = 0; r.tuplesOk() && i < r.rows(); ++i)
        sessions.append({r.text(i, 0), r.text(i, 1)});
    return lockHoldersText(sessions);
}

// Who loads: the server's administrator, the project's owner (who may pass
// on his rights to the database, as its owner of earlier versions may), or
// another user. A question that fails answers a user.
Loader loaderOf(PGconn* conn)
{
    const sql::Result r = sql::exec(
        conn, QStringLiteral("SELECT r.rolsuper, pg_catalog.has_database_privilege(pg_catalog.current_database(), "
                             "'CONNECT WITH GRANT OPTION') FROM pg_catalog.pg_roles r WHERE r.rolname = CURRENT_USER"));
    if (!r.tuplesOk() || r.rows() == 0)
        return Loader::User;
    if (r.text(0, 0) == QLatin1String("t"))
        return Loader::Administrator;
    return r.text(0, 1) == QLatin1String("t") ? Loader::ProjectOwner : Loader::User;
}

// How many objects of the database the session's role owns, as the server
// records owners; -1 when the question fails.
int ownedObjects(PGconn* conn)
{
    const sql::Result r = sql::exec(
        conn, QStringLiteral("SELECT count(*) FROM pg_catalog.pg_shdepend s WHERE s.deptype = 'o' "
                             "AND s.refobjid = (SELECT r.oid FROM pg_catalog.pg_roles r WHERE r.rolname = CURRENT_USER) "
                             "AND s.dbid = (SELECT d.oid FROM pg_catalog.pg_database d "
                             "WHERE d.datname = pg_catalog.current_database())"));
    return r.tuplesOk() && r.rows() > 0 ? r.toInt(0, 0) : -1;
}

// Whether a step is there, asked within the steps' transaction: under a
// savepoint, as a question that fails would end the transaction.
bool presentWithin(PGconn* conn, const Step& step)
{
    sql::exec(conn, QStringLiteral("SAVEPOINT velka_upgrade_check"));
    const bool has = isPresent(conn, step);
    sql::exec(conn, has ? QStringLiteral("RELEASE SAVEPOINT velka_upgrade_check")
                        : QStringLiteral("ROLLBACK TO SAVEPOINT velka_upgrade_check; "
                                         "RELEASE SAVEPOINT velka_upgrade_check"));
    return has;
}

// What a step's statements are about to change, asked within the steps'
// transaction (under a savepoint: a question that fails would end it); empty
// when the step names nothing.
QString detailWithin(PGconn* conn, const Step& step)
{
    if (step.detailQuery.isEmpty())
        return QString();
    sql::exec(conn, QStringLiteral("SAVEPOINT velka_upgrade_detail"));
    const sql::Result r = sql::exec(conn, step.detailQuery);
    sql::exec(conn, r.tuplesOk() ? QStringLiteral("RELEASE SAVEPOINT velka_upgrade_detail")
                                 : QStringLiteral("ROLLBACK TO SAVEPOINT velka_upgrade_detail; "
                                                  "RELEASE SAVEPOINT velka_upgrade_detail"));
    return r.tuplesOk() && r.rows() > 0 ? r.text(0, 0) : QString();
}

// Two programs loading the project at once would change the same catalogue
// rows (the database's rights) side by side, and the later would fail with
// "tuple concurrently updated". The steps therefore run in one session at a
// time: each takes the positions table in a mode that only one session holds
// and that a user who may only read cannot take (so he cannot stall the
// upgrade); ordinary work goes on beside it. A user who may not take it
// cannot change the catalogue either: his steps go on as before and are
// refused one by one. False when another session kept the table too long.
bool takeStepsTurn(PGconn* conn)
{
    sql::exec(conn, QStringLiteral("SAVEPOINT velka_upgrade_turn"));
    const sql::Result r = sql::exec(conn, QStringLiteral("LOCK TABLE public.positions IN SHARE ROW EXCLUSIVE MODE"));
    sql::exec(conn, r.commandOk() ? QStringLiteral("RELEASE SAVEPOINT velka_upgrade_turn")
                                  : QStringLiteral("ROLLBACK TO SAVEPOINT velka_upgrade_turn; "
                                                   "RELEASE SAVEPOINT velka_upgrade_turn"));
    return r.sqlState() != QLatin1String("55P03");
}

// The report of a step that waited too long for a table another session kept.
QString busyTablesError(PGconn* conn)
{
    return QStringLiteral("таблицы проекта заняты незавершенными транзакциями других сеансов (%1)")
        .arg(tableHolders(conn));
}

// One transaction for the steps: each runs under a savepoint of its own and
// counts as done only when its check then finds it, so that a user who may
// do some of them does those and the rest are named as waiting, never
// claimed. It runs with settings of its own, not with those a former owner
// of the database left for every session in it (read-only transactions,
// timeouts), and sends the server's warnings nowhere (a REVOKE another may
// give warns): the report says what was done.
Outcome runSteps(PGconn* conn, const QVector<Step>& all)
{
    Outcome outcome;
    outcome.loader = loaderOf(conn);
    const bool administrator = outcome.loader == Loader::Administrator;
    QVector<Step> missing;
    for (const Step& step : all) {
        if (!isPresent(conn, step))
            missing.append(step);
    }
    if (missing.isEmpty()) {
        outcome.upToDate = true;
        return outcome;
    }
    const sql::Result begin = sql::exec(
        conn, QStringLiteral("BEGIN READ WRITE; SET LOCAL statement_timeout = 0; SET LOCAL lock_timeout = '%1'; "
                             "SET LOCAL idle_in_transaction_session_timeout = 0; "
                             "SET LOCAL client_min_messages = error; "
                             "SET LOCAL search_path = public, pg_temp")
                  .arg(QLatin1String(kLockWait)));
    if (!begin.commandOk()) {
        outcome.error = begin.error();
        for (const Step& step : missing)
            outcome.missing.append(step.description);
        sql::exec(conn, QStringLiteral("ROLLBACK"));
        return outcome;
    }
    if (!takeStepsTurn(conn)) {
        outcome.error = busyTablesError(conn);
        outcome.busy = true;
        for (const Step& step : missing)
            outcome.missing.append(step.description);
        sql::exec(conn, QStringLiteral("ROLLBACK"));
        return outcome;
    }
    // What another session did while this one waited for its turn is not done again.
    missing.erase(std::remove_if(missing.begin(), missing.end(),
                                 [&](const Step& step) { return presentWithin(conn, step); }),
                  missing.end());
    // `unfinished`: the steps that ran and still are not there.
    QStringList applied, failed, unfinished;
    QMap<QString, QString> details;
    const auto attempt = [&](const Step& step) {
        const QString detail = detailWithin(conn, step);
        sql::exec(conn, QStringLiteral("SAVEPOINT velka_upgrade_step"));
        const int owned = administrator ? 0 : ownedObjects(conn);
        const sql::Result r = sql::exec(conn, step.statements);
        // What a user would own after the step (a table, a trigger's
        // function) waits for the administrator with the step.
        const bool there = r.ok() && isPresent(conn, step);
        const bool done = there && (administrator || (owned >= 0 && ownedObjects(conn) == owned));
        sql::exec(conn, done ? QStringLiteral("RELEASE SAVEPOINT velka_upgrade_step")
                             : QStringLiteral("ROLLBACK TO SAVEPOINT velka_upgrade_step; "
                                              "RELEASE SAVEPOINT velka_upgrade_step"));
        (done ? applied : failed).append(step.description);
        if (!detail.isEmpty())
            details[step.description] = detail;
        if (r.ok() && !there)
            unfinished.append(step.description);
        if (r.sqlState() == QLatin1String("40P01"))
            outcome.deadlocked = true;
        // A user's step fails for want of what only the administrator may add
        // (a step before it, a right): the report says it waits for him,
        // without the server's line.
        if (r.sqlState() == QLatin1String("55P03")) {
            outcome.error = busyTablesError(conn);
            outcome.busy = true;
        } else if (!r.ok() && administrator && !notAllowed(r) && outcome.error.isEmpty())
            outcome.error = r.refusal();
    };
    // Nothing a user planted on the tables may run as this user: while it
    // cannot be removed, no step writes anything.
    const auto planted = std::find_if(missing.begin(), missing.end(), [](const Step& step) {
        return step.description == plantedCodeStep().description;
    });
    if (planted != missing.end()) {
        attempt(*planted);
        if (!applied.contains(planted->description)) {
            sql::exec(conn, QStringLiteral("ROLLBACK"));
            for (const Step& step : missing)
                outcome.missing.append(step.description);
            // Tables another session kept: the report names it and says to load again.
            if (outcome.busy)
                return outcome;
            outcome.error = QStringLiteral("в таблицах проекта есть то, что создал в них не администратор и что "
                                           "выполнилось бы при обновлении от вашего имени (%1); пока это не удалит "
                                           "администратор сервера, база данных не обновляется")
                                .arg(details.value(planted->description));
            outcome.administratorOnly = true;
            return outcome;
        }
        missing.erase(planted);
    }
    for (const Step& step : missing)
        attempt(step);
    // A step may leave behind what a later one changes, which that one found
    // absent before (a table added with the audit of older versions): the
    // steps found present are asked again.
    for (const Step& step : all) {
        if (applied.contains(step.description) || failed.contains(step.description))
            continue;
        if (!presentWithin(conn, step))
            attempt(step);
    }
    // A step that ran without being done may find done by a later one what
    // stopped it (a right given to PUBLIC by another than the owner): tried
    // once more. A refused one is not: it would be refused again.
    const QStringList again = unfinished;
    for (const Step& step : all) {
        if (!again.contains(step.description))
            continue;
        failed.removeAll(step.description);
        attempt(step);
    }
    const sql::Result commit = sql::exec(conn, QStringLiteral("COMMIT"));
    if (!commit.commandOk()) {
        outcome.error = commit.error();
        for (const Step& step : missing)
            outcome.missing.append(step.description);
        return outcome;
    }
    outcome.applied = applied;
    for (const QString& description : applied) {
        if (details.contains(description))
            outcome.details[description] = details.value(description);
    }
    outcome.missing = failed;
    outcome.upToDate = failed.isEmpty();
    // The session began with the settings the database's former owner left in it: a new one
    // begins without them.
    if (applied.contains(databaseOwnerStep().description))
        PQreset(conn);
    return outcome;
}

// A deadlock is the server's choice of one session to give way, not a
// refusal: the other session goes on once this run has committed what it
// did, and the steps still missing are run once more.
Outcome runStepsPastDeadlock(PGconn* conn, const QVector<Step>& all)
{
    const Outcome first = runSteps(conn, all);
    if (!first.deadlocked)
        return first;
    Outcome again = runSteps(conn, all);
    again.applied = first.applied + again.applied;
    for (auto it = first.details.constBegin(); it != first.details.constEnd(); ++it)
        again.details.insert(it.key(), it.value());
    return again;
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
    return runStepsPastDeadlock(conn, steps());
}

const QVector<Step>& takeBackSteps()
{
    static const QVector<Step> all = {
        plantedCodeStep(),   databaseOwnerStep(), projectSchemaOwnerStep(), publicRightsStep(), foreignSchemasStep(),
        publicGrantsStep(),
    };
    return all;
}

Outcome takeBack(PGconn* conn)
{
    return runStepsPastDeadlock(conn, takeBackSteps());
}

QString report(const Outcome& outcome)
{
    QString text;
    if (!outcome.applied.isEmpty()) {
        QStringList lines;
        for (const QString& description : outcome.applied)
            lines << (outcome.details.contains(description)
                          ? QStringLiteral("%1: %2").arg(description, outcome.details.value(description))
                          : description);
        text += QStringLiteral("База данных проекта обновлена до текущей версии модуля:\n  - %1\n")
                    .arg(lines.join(QStringLiteral("\n  - ")));
    }
    if (!outcome.missing.isEmpty()) {
        text += QStringLiteral("В базе данных проекта нет того, что требует текущая версия модуля:\n  - %1\n")
                    .arg(outcome.missing.join(QStringLiteral("\n  - ")));
        if (!outcome.error.isEmpty())
            text += QStringLiteral("Обновить базу данных не удалось: %1\n").arg(outcome.error.trimmed());
        // Who may bring the rest: another session keeping the tables is waited
        // for whoever loads; the administrator alone removes what users
        // planted and adds what the project's owner could not; what a writer
        // could not may be a grant the owner takes back.
        text += outcome.busy
                    ? QStringLiteral("Загрузите проект снова, когда названные сеансы завершат свои транзакции; до этого "
                                     "совместная работа нескольких пользователей не защищена.\n")
                : outcome.loader == Loader::Administrator
                    ? QStringLiteral("До обновления совместная работа нескольких пользователей не защищена.\n")
                : outcome.administratorOnly || outcome.loader == Loader::ProjectOwner
                    ? QStringLiteral("Это может добавить только администратор сервера. Загрузите проект "
                                     "администратором сервера, чтобы обновить базу данных; до этого совместная работа "
                                     "нескольких пользователей не защищена.\n")
                    : QStringLiteral("Это может добавить только владелец проекта или администратор сервера. "
                                     "Загрузите проект одним из них, чтобы обновить базу данных; до этого совместная "
                                     "работа нескольких пользователей не защищена.\n");
    }
    return text;
}

} // namespace schemaupgrade
