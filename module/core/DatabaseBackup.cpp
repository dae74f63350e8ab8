#include "core/DatabaseBackup.h"

#include "core/HostOutput.h"
#include "core/LockHolders.h"
#include "core/LockWaitBound.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "core/ProjectContext.h"
#include "core/SchemaUpgradePublic.h"
#include "core/Sql.h"
#include "core/WholeFile.h"

#include <QDir>
#include <QEventLoop>
#include <QFileDevice>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QVersionNumber>

#include <algorithm>

namespace {

const int kStartTimeoutMs = 30000;
const char* const kVersionsFolder = "/usr/lib/postgresql";

// A value of a libpq connection string: in single quotes, with quotes and
// backslashes escaped.
QString conninfoValue(QString value)
{
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

} // namespace

PgDumpConnection pgDumpConnectionOf(const ProjectContext& context)
{
    return {context.SQLHost, context.SQLPort, context.SQLUser, context.SQLPass, context.SQLDatabase, {}, {}};
}

namespace {

// A name as pg_dump's pattern of exactly that name: in double quotes, with
// its double quotes doubled (inside them * ? . are no wildcards).
QString exactPattern(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The schemas a backup holds, as a condition on pg_namespace n: public,
// those an administrator's extension lives in and those an administrator
// made; not a user's, nor one the upgrade moved a user's objects to
// ("public_of_<user>", "<schema>_of_<user>", the user's name cut at 18
// characters): an administrator's schema that merely has "_of_" in its name
// is kept.
const char* const kSchemaKept =
    "(n.nspname = 'public' OR EXISTS (SELECT 1 FROM pg_catalog.pg_extension x JOIN pg_catalog.pg_roles r "
    "ON r.oid = x.extowner WHERE x.extnamespace = n.oid AND r.rolsuper) OR (NOT EXISTS (SELECT 1 FROM "
    "pg_catalog.pg_roles u WHERE pg_catalog.right(n.nspname, pg_catalog.length(pg_catalog.left(u.rolname, 18)) + 4) "
    "= '_of_' || pg_catalog.left(u.rolname, 18)) "
    "AND (SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.oid = n.nspowner)))";

} // namespace

QStringList pgDumpArguments(const PgDumpConnection& connection)
{
    QStringList arguments = {QStringLiteral("-h"), connection.host, QStringLiteral("-p"), connection.port,
                             QStringLiteral("-U"), connection.user, QStringLiteral("--inserts"),
                             QStringLiteral("--no-privileges"), QStringLiteral("--no-owner"),
                             // A table another session keeps locked (a writer's LOCK TABLE, an
                             // upgrade's step) is waited for as long as the module's own sessions
                             // wait for one, then pg_dump gives up.
                             QStringLiteral("--lock-wait-timeout=%1ms").arg(sql::lockWaitMs())};
    for (const QString& schema : connection.schemasLeftOut)
        arguments << QStringLiteral("--exclude-schema=") + exactPattern(schema);
    for (const QString& extension : connection.extensionsKept)
        arguments << QStringLiteral("--extension=") + exactPattern(extension);
    arguments << QStringLiteral("--dbname=dbname=") + conninfoValue(connection.database);
    return arguments;
}

bool backupScope(PGconn* conn, PgDumpConnection* connection, QString* error)
{
    connection->schemasLeftOut.clear();
    connection->extensionsKept.clear();
    if (!conn)
        return true;
    const sql::Result schemas = sql::exec(conn, QStringLiteral(
        "SELECT n.nspname FROM pg_catalog.pg_namespace n WHERE n.nspname !~ '^pg_' "
        "AND n.nspname <> 'information_schema' AND NOT %1 ORDER BY 1").arg(QLatin1String(kSchemaKept)));
    // The extensions kept are named only when one is left out (pg_dump then
    // dumps only those named): a user's, or one living in a schema left out.
    const sql::Result extensions = sql::exec(conn, QStringLiteral(
        "SELECT x.extname, r.rolsuper AND EXISTS (SELECT 1 FROM pg_catalog.pg_namespace n WHERE n.oid = x.extnamespace "
        "AND (%1 OR n.nspname ~ '^pg_')) FROM pg_catalog.pg_extension x JOIN pg_catalog.pg_roles r ON r.oid = x.extowner "
        "ORDER BY 1").arg(QLatin1String(kSchemaKept)));
    for (const sql::Result* r : {&schemas, &extensions}) {
        if (!r->tuplesOk()) {
            *error = QStringLiteral("сервер не ответил, какие схемы и расширения должна сохранить копия: %1")
                         .arg(sql::refusalWords(*r, conn));
            return false;
        }
    }
    for (int i = 0; i < schemas.rows(); ++i)
        connection->schemasLeftOut << schemas.text(i, 0);
    bool leftOut = false;
    for (int i = 0; i < extensions.rows(); ++i) {
        if (extensions.text(i, 1) == QLatin1String("t"))
            connection->extensionsKept << extensions.text(i, 0);
        else
            leftOut = true;
    }
    if (!leftOut)
        connection->extensionsKept.clear();
    return true;
}

QProcessEnvironment pgDumpEnvironment(const QString& password)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), password);
    // pg_dump reaches the server as securely as the module's own sessions.
    const sql::ConnectionSecurity security = sql::connectionSecurity();
    if (!security.mode.isEmpty())
        env.insert(QStringLiteral("PGSSLMODE"), security.mode);
    if (!security.rootCertificate.isEmpty())
        env.insert(QStringLiteral("PGSSLROOTCERT"), security.rootCertificate);
    return env;
}

QStringList pgDumpCandidates()
{
    QStringList candidates;
    if (!rememberedPgDumpPath().isEmpty())
        candidates << rememberedPgDumpPath();
    candidates << QStringLiteral("pg_dump");

    QStringList versions = QDir(QString::fromLatin1(kVersionsFolder)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) {
        return QVersionNumber::fromString(a) > QVersionNumber::fromString(b);
    });
    for (const QString& version : versions) {
        const QString program = QStringLiteral("%1/%2/bin/pg_dump").arg(QString::fromLatin1(kVersionsFolder), version);
        if (QFileInfo(program).isExecutable())
            candidates << program;
    }
    return candidates;
}

QString pgDumpSearchFolder()
{
    return QString::fromLatin1(kVersionsFolder);
}

namespace {

// A read of the catalogue in a transaction of its own, with pg_catalog alone
// on the search path: what it names comes schema-qualified, whatever the
// restoring session's path.
sql::Result readCatalogue(PGconn* conn, const QString& query)
{
    sql::Result begun = sql::exec(conn, QStringLiteral("BEGIN; SET LOCAL search_path = pg_catalog"));
    if (!begun.commandOk()) {
        sql::exec(conn, QStringLiteral("ROLLBACK"));
        return begun;
    }
    sql::Result r = sql::exec(conn, query);
    sql::exec(conn, r.tuplesOk() ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    return r;
}

// Why the trailer could not be read.
QString trailerUnread(const sql::Result& r)
{
    return QStringLiteral("сервер не ответил, какие триггеры и права проекта должна сохранить копия:\n%1")
        .arg(r.error().trimmed());
}

} // namespace

QByteArray backupTrailer(PGconn* conn, QString* error)
{
    if (!conn)
        return QByteArray();
    const sql::Result triggers = readCatalogue(conn, QStringLiteral(
        "SELECT pg_get_triggerdef(t.oid) FROM pg_trigger t JOIN pg_depend d ON d.classid = 'pg_class'::regclass "
        "AND d.objid = t.tgrelid AND d.deptype = 'e' JOIN pg_class c ON c.oid = t.tgrelid "
        "WHERE NOT t.tgisinternal ORDER BY c.relname, t.tgname"));
    if (!triggers.tuplesOk()) {
        *error = trailerUnread(triggers);
        return QByteArray();
    }
    // The functions of the project that nobody may call but their owner keep
    // it so; every other right is given in the restored database anew.
    const sql::Result closed = readCatalogue(conn, QStringLiteral(
        "SELECT p.oid::regprocedure::text FROM pg_proc p WHERE p.pronamespace = 'public'::regnamespace "
        "AND p.proacl IS NOT NULL AND NOT has_function_privilege('public', p.oid, 'EXECUTE') ORDER BY 1"));
    if (!closed.tuplesOk()) {
        *error = trailerUnread(closed);
        return QByteArray();
    }
    QByteArray text;
    if (triggers.rows() > 0)
        text += "\n--\n-- Triggers on tables of extensions, which pg_dump leaves out\n--\n\n";
    for (int i = 0; i < triggers.rows(); ++i)
        text += triggers.text(i, 0).toUtf8() + ";\n";
    text += "\n--\n-- No rights of the source: only the administrator restoring it connects until rights are given\n--\n\n";
    for (int i = 0; i < closed.rows(); ++i)
        text += "REVOKE ALL ON FUNCTION " + closed.text(i, 0).toUtf8() + " FROM PUBLIC;\n";
    text += schemaupgrade::largeObjectsRevoke().toUtf8() + "\n";
    text += "DO $restored$\nBEGIN\n    EXECUTE pg_catalog.format('REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC', "
            "pg_catalog.current_database());\nEND;\n$restored$;\n";
    return text;
}

QString unreadableForBackup(PGconn* conn, QString* error)
{
    // What pg_dump reads: the rows of every table and the value of every
    // sequence of what a backup holds (backupScope), outside the extensions' own.
    const sql::Result r = sql::exec(conn, QStringLiteral(
        "SELECT pg_catalog.string_agg(pg_catalog.format('%I.%I', n.nspname, c.relname), ', ' "
        "ORDER BY n.nspname, c.relname) FROM pg_catalog.pg_class c "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE c.relkind IN ('r', 'p', 'm', 'S') AND n.nspname !~ '^pg_' AND n.nspname <> 'information_schema' AND %1 "
        "AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend d WHERE d.classid = 'pg_catalog.pg_class'::pg_catalog.regclass "
        "AND d.objid = c.oid AND d.deptype = 'e') "
        "AND NOT CASE c.relkind WHEN 'S' THEN pg_catalog.has_sequence_privilege(c.oid, 'SELECT') "
        "ELSE pg_catalog.has_table_privilege(c.oid, 'SELECT') END").arg(QLatin1String(kSchemaKept)));
    if (!r.tuplesOk()) {
        *error = QStringLiteral("сервер не ответил, какие таблицы может прочитать пользователь:\n%1").arg(r.error().trimmed());
        return QString();
    }
    return r.rows() > 0 ? r.text(0, 0) : QString();
}

namespace {

// pg_dump locks the tables it dumps before it reads any, each waiting at
// most --lock-wait-timeout, but reads the rows an extension keeps in tables
// of its own (PostGIS's spatial_ref_sys) without locking them first, and
// waits for them without end. Those tables are locked as pg_dump reads them,
// within the bound of the module's statements, and let go at once: empty
// when they can be read now, why not otherwise, in the system's words
// (naming who keeps them).
QString extensionTablesUnreadable(PGconn* conn)
{
    if (!conn || PQtransactionStatus(conn) != PQTRANS_IDLE)
        return QString();
    const sql::Result tables = sql::exec(conn, QStringLiteral(
        "SELECT n.nspname, c.relname FROM pg_catalog.pg_extension x "
        "CROSS JOIN LATERAL pg_catalog.unnest(x.extconfig) AS t(config) "
        "JOIN pg_catalog.pg_class c ON c.oid = t.config JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE c.relkind IN ('r', 'p') ORDER BY 1, 2"));
    if (!tables.tuplesOk())
        return QStringLiteral("сервер не ответил, какие таблицы расширений должна сохранить копия: %1")
            .arg(sql::refusalWords(tables, conn));
    if (tables.rows() == 0)
        return QString();
    QStringList names;
    for (int i = 0; i < tables.rows(); ++i)
        names << sql::identifier(conn, tables.text(i, 0)) + QLatin1Char('.') + sql::identifier(conn, tables.text(i, 1));
    const sql::Result begun = sql::exec(conn, QStringLiteral("BEGIN"));
    if (!begun.commandOk())
        return sql::refusalWords(begun, conn);
    const sql::Result locked =
        sql::exec(conn, QStringLiteral("LOCK TABLE %1 IN ACCESS SHARE MODE").arg(names.join(QStringLiteral(", "))));
    const QString why = locked.commandOk() ? QString() : sql::refusalWords(locked, conn);
    (void)sql::exec(conn, QStringLiteral("ROLLBACK"));
    return why;
}

// The run of pg_dump with its output streamed into out; its status is
// Succeeded only when every byte was taken.
PgDumpResult runDump(const QString& program, const PgDumpConnection& connection, QFileDevice& out,
                     QWidget* progressParent)
{
    PgDumpResult result;
    QProcess process;
    process.setProcessEnvironment(pgDumpEnvironment(connection.password));
    process.setProgram(program);
    process.setArguments(pgDumpArguments(connection));
    bool writeFailed = false;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&]() {
        if (!writeFailed && !wholefile::writeAll(out, process.readAllStandardOutput()))
            writeFailed = true;
    });

    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(kStartTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return result;  // NotStarted
    }

    // A dump with many photographs takes long: wait for it as long as it
    // runs, with a dialog the user may cancel.
    QProgressDialog progress(
        QStringLiteral("Выполняется резервное копирование базы данных '%1'...").arg(connection.database),
        QStringLiteral("Отмена"), 0, 0, progressParent);
    progress.setWindowTitle(QStringLiteral("Резервное копирование"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    bool cancelled = false;
    QEventLoop loop;
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    const auto cancel = [&]() {
        cancelled = true;
        loop.quit();
    };
    // The cancel button or closing the window; Escape only rejects the dialog.
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, cancel);
    QObject::connect(&progress, &QDialog::rejected, &loop, cancel);
    if (process.state() != QProcess::NotRunning) {
        progress.show();
        loop.exec();
    }
    progress.hide();

    if (cancelled && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        result.status = PgDumpStatus::Cancelled;
        return result;
    }

    if (!writeFailed && !wholefile::writeAll(out, process.readAllStandardOutput()))
        writeFailed = true;
    result.errorOutput = process.readAllStandardError();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (result.exitCode != 0)
        result.status = PgDumpStatus::Failed;
    else
        result.status = writeFailed ? PgDumpStatus::WriteFailed : PgDumpStatus::Succeeded;
    return result;
}

} // namespace

PgDumpResult dumpDatabase(const QString& program, const PgDumpConnection& connection,
                          const QString& filePath, QWidget* progressParent, const QByteArray& trailer)
{
    PgDumpResult result;
    bool ran = false;
    QString reason;
    const bool written = wholefile::write(
        filePath,
        [&](QFileDevice& out, QString*) {
            // The whole database with its audit log: for its owner's eyes only.
            if (!out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                return false;
            ran = true;
            result = runDump(program, connection, out, progressParent);
            if (result.status == PgDumpStatus::Succeeded && !trailer.isEmpty() && !wholefile::writeAll(out, trailer))
                result.status = PgDumpStatus::WriteFailed;
            return result.status == PgDumpStatus::Succeeded;
        },
        &reason);
    // A file that could not be made, written or completed; the other
    // failures of the run keep their own status.
    if (!written && (!ran || result.status == PgDumpStatus::Succeeded || result.status == PgDumpStatus::WriteFailed)) {
        result.status = PgDumpStatus::WriteFailed;
        result.writeError = reason;
    }
    return result;
}

bool runPgDump(const QString& filePath, QWidget* parent, const QString& program)
{
    QString unread;
    const QByteArray trailer = backupTrailer(projectContext().Connection, &unread);
    if (!unread.isEmpty()) {
        QMessageBox::warning(parent, QStringLiteral("Ошибка"), QStringLiteral("Не удалось создать бэкап: ") + unread);
        return true;
    }
    PgDumpConnection connection = pgDumpConnectionOf(projectContext());
    if (!backupScope(projectContext().Connection, &connection, &unread)) {
        QMessageBox::warning(parent, QStringLiteral("Ошибка"), QStringLiteral("Не удалось создать бэкап: ") + unread);
        return true;
    }
    const QString held = extensionTablesUnreadable(projectContext().Connection);
    if (!held.isEmpty()) {
        QMessageBox::warning(parent, QStringLiteral("Ошибка"), QStringLiteral("Не удалось создать бэкап: ") + held);
        return true;
    }
    const PgDumpResult r = dumpDatabase(program, connection, filePath, parent, trailer);
    switch (r.status) {
    case PgDumpStatus::NotStarted:
        return false;
    case PgDumpStatus::Cancelled:
        hostPrint(QStringLiteral("\nРезервное копирование отменено.\n"));
        return true;
    case PgDumpStatus::WriteFailed:
        QMessageBox::critical(parent, QStringLiteral("Ошибка"),
                              QStringLiteral("Не удалось записать файл резервной копии:\n%1\n%2")
                                  .arg(filePath, r.writeError));
        return true;
    case PgDumpStatus::Succeeded:
        QMessageBox::information(parent, QStringLiteral("Успех"),
                                 QStringLiteral("Резервное копирование успешно завершено.\nФайл: ") + filePath);
        hostPrint(QStringLiteral("\nРезервная копия базы данных создана: %1\n").arg(filePath));
        rememberedPgDumpPath() = program;
        return true;
    case PgDumpStatus::Failed:
        break;
    }
    const QString details = QString::fromLocal8Bit(r.errorOutput);
    if (details.contains(QLatin1String("version mismatch"), Qt::CaseInsensitive)) {
        QMessageBox::warning(parent, QStringLiteral("Конфликт версий"),
                             QStringLiteral("Версия pg_dump не подходит для этого сервера.\n\nДетали:\n") + details);
        return false;
    }
    // pg_dump gave up waiting for a table: who keeps it is named.
    if (details.contains(QLatin1String("LOCK TABLE")) || details.contains(QLatin1String("lock timeout"))) {
        QMessageBox::warning(parent, QStringLiteral("Ошибка"),
                             QStringLiteral("Не удалось создать бэкап: таблицы проекта заняты другим сеансом (%1) "
                                            "дольше допустимого ожидания. Повторите резервное копирование, когда он "
                                            "завершит свою транзакцию.")
                                 .arg(tableLockHoldersText(projectContext().Connection, true)));
        return true;
    }
    QMessageBox::warning(parent, QStringLiteral("Ошибка pg_dump"),
                         QStringLiteral("Не удалось создать бэкап.\n\nДетали:\n") + details);
    return true;
}

void backupWithPrograms(const QString& filePath, QWidget* parent, const QStringList& programs)
{
    for (const QString& program : programs)
        if (runPgDump(filePath, parent, program))
            return;

    QMessageBox::information(
        parent, QStringLiteral("Настройка pg_dump"),
        QStringLiteral("Не удалось найти подходящую версию утилиты pg_dump автоматически.\nПожалуйста, выберите файл "
                       "pg_dump.exe вручную из папки 'bin' вашей версии PostgreSQL (рекомендуется v15 или v16)."));
    const QString chosen = hostGetOpenFileName(parent, QStringLiteral("Найти pg_dump.exe"), pgDumpSearchFolder(),
                                               QStringLiteral("pg_dump (pg_dump)"));
    if (!chosen.isEmpty())
        runPgDump(filePath, parent, chosen);
}
