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
#include "core/SchemaUpgradeFunctionPaths.h"
#include "core/SchemaUpgradeHoldRights.h"
#include "core/SchemaUpgradeHolds.h"
#include "core/SchemaUpgradeKeptDrawings.h"
#include "core/SchemaUpgradeOwner.h"
#include "core/SchemaUpgradePathObjects.h"
#include "core/SchemaUpgradePlantedCode.h"
#include "core/SchemaUpgradeProjectSchema.h"
#include "core/SchemaUpgradePublic.h"
#include "core/SchemaUpgradePublicGrants.h"
#include "core/SchemaUpgradeRights.h"
#include "core/SchemaUpgradeRowVersions.h"
#include "core/SchemaUpgradePositionCounts.h"
#include "core/SchemaUpgradeSequences.h"
#include "core/SchemaUpgradeUnchangedDrawings.h"
#include "core/ServerRefusal.h"
#include "core/Sql.h"
#include "core/SchemaUpgradeRightsTakenBack.h"

#include <algorithm>

namespace schemaupgrade {

const QVector<Step>& steps()
{
    // Append new steps at the end, each in a file of its own; never change a
    // step that has shipped. What users planted on the tables goes before
    // anything writes a row (and what they left in schema public before
    // anything names a project object); the audit's switch came with the
    // first versions' last change and stands next: every later step's audit
    // reads it.
    static const QVector<Step> all = {
        pathObjectsStep(),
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
        functionPathsStep(),
        rightsTakenBackStep(),
        unchangedDrawingsStep(),
        positionCountsStep(),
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

// Why a statement of the upgrade was refused, in the system's words, as
// every command says it: a lost connection, a full disk, a failure of the
// server itself; another refusal carries the server's one line after them.
QString refusalText(PGconn* conn, const sql::Result& refused)
{
    return serverRefusal(conn, refused).words;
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
        .arg(tableLockHoldersText(conn, false));
}

// The names the steps resolve through. Until what users left in schema
// public is out of it (the guard steps below), the system catalog alone:
// an operator or function of a user's there for the exact types a question
// compares would run instead of the system's, as whoever asks; afterwards
// the project's schema too, holding only what the administrators made
// (the catalog, not named, is still searched first; what the steps create
// goes to public).
const char* const kCatalogPath = "pg_catalog, pg_temp";
const char* const kProjectPath = "public, pg_temp";

void setSessionPath(PGconn* conn, const QString& path)
{
    sql::execParams(conn, QStringLiteral("SELECT pg_catalog.set_config('search_path', $1, false)"), {path});
}

// The steps that take out of the users' reach what would run as whoever
// loads: what they left in schema public, then what they planted on the
// tables. Nothing else runs, and nothing names a project object, before
// they are there.
bool isGuard(const Step& step)
{
    return step.description == pathObjectsStep().description || step.description == plantedCodeStep().description;
}

// One transaction for the steps: each runs under a savepoint of its own and
// counts as done only when its check then finds it, so that a user who may
// do some of them does those and the rest are named as waiting, never
// claimed. The administrator's steps are all or nothing, and so is a run
// that met another session keeping a table: a schema half upgraded would
// refuse the program's statements (a view without its new column) until
// the next load. It runs with settings of its own, not with those a former
// owner of the database left for every session in it (read-only
// transactions, timeouts), and sends the server's warnings nowhere (a
// REVOKE another may give warns): the report says what was done. It leaves
// the session's search path at the system catalog alone, or with the
// project's schema behind it once the guard steps are there.
Outcome runSteps(PGconn* conn, const QVector<Step>& all)
{
    Outcome outcome;
    setSessionPath(conn, QLatin1String(kCatalogPath));
    outcome.loader = loaderOf(conn);
    const bool administrator = outcome.loader == Loader::Administrator;
    QVector<Step> guards, rest;
    for (const Step& step : all)
        (isGuard(step) ? guards : rest).append(step);
    bool guarded = true;
    for (const Step& step : guards)
        guarded = guarded && isPresent(conn, step);
    QVector<Step> missing;
    if (guarded) {
        setSessionPath(conn, QLatin1String(kProjectPath));
        for (const Step& step : rest) {
            if (!isPresent(conn, step))
                missing.append(step);
        }
        if (missing.isEmpty()) {
            outcome.upToDate = true;
            return outcome;
        }
    } else {
        missing = all;
    }
    const auto refuseAll = [&]() {
        sql::exec(conn, QStringLiteral("ROLLBACK"));
        setSessionPath(conn, QLatin1String(kCatalogPath));
        outcome.applied.clear();
        outcome.missing.clear();
        for (const Step& step : guarded ? missing : all)
            outcome.missing.append(step.description);
        return outcome;
    };
    const sql::Result begin = sql::exec(
        conn, QStringLiteral("BEGIN READ WRITE; SET LOCAL statement_timeout = 0; SET LOCAL lock_timeout = '%1'; "
                             "SET LOCAL idle_in_transaction_session_timeout = 0; "
                             "SET LOCAL client_min_messages = error; "
                             "SET LOCAL search_path = %2")
                  .arg(QLatin1String(kLockWait), QLatin1String(kCatalogPath)));
    if (!begin.commandOk()) {
        outcome.error = refusalText(conn, begin);
        return refuseAll();
    }
    if (!takeStepsTurn(conn)) {
        outcome.error = busyTablesError(conn);
        outcome.busy = true;
        return refuseAll();
    }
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
            outcome.error = refusalText(conn, r);
    };
    // Asked again within the transaction: another session may have left
    // something meanwhile. While it cannot be taken out, nothing else runs.
    for (const Step& step : guards) {
        if (presentWithin(conn, step))
            continue;
        attempt(step);
        if (applied.contains(step.description))
            continue;
        // Tables another session kept: the report names it and says to load again.
        if (!outcome.busy) {
            QStringList named;
            for (const Step& g : guards) {
                if (!details.value(g.description).isEmpty())
                    named << details.value(g.description);
            }
            // The server's refusal, when the administrator's own step failed.
            const QString refused = outcome.error;
            outcome.error = QStringLiteral("в базе данных проекта есть то, что создал в ней не администратор и что "
                                           "выполнилось бы при обновлении от вашего имени (%1); пока это не уберет "
                                           "администратор сервера, база данных не обновляется")
                                .arg(named.join(QStringLiteral("; ")));
            if (!refused.isEmpty())
                outcome.error += QStringLiteral(": ") + refused;
            outcome.administratorOnly = true;
        }
        guarded = false;
        return refuseAll();
    }
    sql::exec(conn, QStringLiteral("SET LOCAL search_path = %1").arg(QLatin1String(kProjectPath)));
    // What another session did while this one waited for its turn is not done again.
    QVector<Step> todo;
    for (const Step& step : rest) {
        if (!presentWithin(conn, step))
            todo.append(step);
    }
    missing = todo;
    for (const Step& step : todo)
        attempt(step);
    // A step may leave behind what a later one changes, which that one found
    // absent before (a table added with the audit of older versions): the
    // steps found present are asked again.
    for (const Step& step : rest) {
        if (applied.contains(step.description) || failed.contains(step.description))
            continue;
        if (!presentWithin(conn, step)) {
            missing.append(step);
            attempt(step);
        }
    }
    // A step that ran without being done may find done by a later one what
    // stopped it (a right given to PUBLIC by another than the owner): tried
    // once more. A refused one is not: it would be refused again.
    const QStringList again = unfinished;
    for (const Step& step : rest) {
        if (!again.contains(step.description))
            continue;
        failed.removeAll(step.description);
        attempt(step);
    }
    if (outcome.busy || (administrator && !failed.isEmpty()))
        return refuseAll();
    const sql::Result commit = sql::exec(conn, QStringLiteral("COMMIT"));
    if (!commit.commandOk()) {
        outcome.error = refusalText(conn, commit);
        return refuseAll();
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

// The guard steps are committed on their own first: until then a user who
// could create in schema public still could, beside this session. The other
// steps follow in a transaction of their own, which asks the guards again.
// The session's search path is left as it was.
Outcome runGuarded(PGconn* conn, const QVector<Step>& all)
{
    const sql::Result path = sql::exec(conn, QStringLiteral("SELECT pg_catalog.current_setting('search_path')"));
    const QString kept = path.tuplesOk() && path.rows() > 0 ? path.text(0, 0) : QStringLiteral("public, pg_temp");
    QVector<Step> guards;
    for (const Step& step : all) {
        if (isGuard(step))
            guards.append(step);
    }
    Outcome outcome = runStepsPastDeadlock(conn, guards);
    if (outcome.upToDate) {
        Outcome rest = runStepsPastDeadlock(conn, all);
        rest.applied = outcome.applied + rest.applied;
        for (auto it = outcome.details.constBegin(); it != outcome.details.constEnd(); ++it)
            rest.details.insert(it.key(), it.value());
        outcome = rest;
    } else {
        for (const Step& step : all) {
            if (!outcome.missing.contains(step.description))
                outcome.missing.append(step.description);
        }
    }
    setSessionPath(conn, kept);
    return outcome;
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
    return runGuarded(conn, steps());
}

const QVector<Step>& takeBackSteps()
{
    static const QVector<Step> all = {
        pathObjectsStep(),   plantedCodeStep(),   databaseOwnerStep(), projectSchemaOwnerStep(), publicRightsStep(), foreignSchemasStep(),
        publicGrantsStep(),  rightsTakenBackStep(),
    };
    return all;
}

Outcome takeBack(PGconn* conn)
{
    return runGuarded(conn, takeBackSteps());
}

namespace {

// Whether every missing step is one the project's owner may add: taking
// back the rights he gave to every user. The rest only the administrator adds.
bool ownersAlone(const QStringList& missing)
{
    for (const QString& description : missing) {
        if (description != publicGrantsStep().description)
            return false;
    }
    return true;
}

} // namespace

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
                : outcome.administratorOnly || outcome.loader == Loader::ProjectOwner || !ownersAlone(outcome.missing)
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
