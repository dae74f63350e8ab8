#include "core/SchemaUpgrade.h"

#include "core/SchemaUpgradeRights.h"
#include "core/Sql.h"

namespace schemaupgrade {

const QVector<Step>& steps()
{
    // Append new steps at the end; never change a step that has shipped.
    static const QVector<Step> all = {
        usersRightsStep(),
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
    // One transaction for all steps: a refusal half-way leaves the database as it was.
    const sql::Result begin = sql::exec(conn, QStringLiteral("BEGIN"));
    bool ok = begin.commandOk();
    if (!ok)
        outcome.error = begin.error();
    for (const Step& step : missing) {
        if (!ok)
            break;
        const sql::Result r = sql::exec(conn, step.statements);
        if (!r.ok()) {
            ok = false;
            outcome.error = r.error();
        }
    }
    if (ok) {
        const sql::Result commit = sql::exec(conn, QStringLiteral("COMMIT"));
        ok = commit.commandOk();
        if (!ok)
            outcome.error = commit.error();
    } else {
        sql::exec(conn, QStringLiteral("ROLLBACK"));
    }
    for (const Step& step : missing)
        (ok ? outcome.applied : outcome.missing).append(step.description);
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
