#include "exchange/InspectionImport.h"

#include "core/ServerRefusal.h"

#include "core/HostOutput.h"
#include "core/ImportCommand.h"
#include "core/ImportLostConnection.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "core/StoredPicture.h"
#include "elements/SqlTransaction.h"
#include "exchange/ExchangeFile.h"
#include "exchange/InspectionImportPlan.h"
#include "exchange/InspectionsBulkImportDialog.h"
#include "palettes/ManagerKinds.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

void print(const QString& text)
{
    hostPrint(text);
}

// The sheet of the record's element in the cycle, -1 when there is none;
// the refused statement in `refused` when it could not be read.
int existingSheet(PGconn* conn, const InspectionRecordPlan& plan, int cycleId, sql::Result* refused)
{
    sql::Result found = sql::exec(conn, findSheetStatement(conn, plan, cycleId));
    if (!found.tuplesOk()) {
        *refused = std::move(found);
        return -1;
    }
    return found.rows() == 0 ? -1 : found.toInt(0, 0, -1);
}

// The columns of a group's table and their types (empty when there is no
// such table), or why they could not be read.
RowsRead<InspectionColumnTypes> columnTypesOf(PGconn* conn, const QString& group)
{
    InspectionColumnTypes types;
    const sql::Result r = sql::execParams(conn,
        QStringLiteral("SELECT a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_attribute a"
                       " WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped"),
        {inspectionTableName(conn, group)});
    if (!r.tuplesOk())
        return RowsRead<InspectionColumnTypes>::refusedBy(conn, r);
    for (int i = 0; i < r.rows(); ++i)
        types.insert(r.text(i, 0), r.text(i, 1));
    return types;
}

// Why the server refused a statement of the record, in the system's words:
// a reference to a row that does not exist names its field and value as the
// record gives them. Runs after the record's savepoint was rolled back.
QString recordRefusal(PGconn* conn, const sql::Result& r, const InspectionRecordPlan& plan, const QJsonObject& record)
{
    if (r.sqlState() == QLatin1String("23503")) {
        const char* constraint = r.get() ? PQresultErrorField(r.get(), PG_DIAG_CONSTRAINT_NAME) : nullptr;
        const sql::Result keys = sql::execParams(conn,
            QStringLiteral("SELECT a.attname, c.confrelid::regclass::text FROM pg_constraint c"
                           " JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = ANY (c.conkey)"
                           " WHERE c.conname = $1 AND c.conrelid = to_regclass($2) ORDER BY a.attnum"),
            {QString::fromUtf8(constraint ? constraint : ""), inspectionTableName(conn, plan.group)});
        if (keys.rows() > 0) {
            const QString field = keys.text(0, 0);
            return QStringLiteral("поле %1: значение %2 не найдено в таблице %3")
                .arg(field, fileValueText(record.value(field)), keys.text(0, 1));
        }
    }
    return serverRefusal(conn, r).words;
}

// " Ошибка в группе dm, запись 3 (element_id: 12): <reason>. …": a record
// refused, nothing of it written.
void printRefusal(const QString& group, int number, const InspectionRecordPlan& plan, const QString& reason)
{
    print(QStringLiteral(" Ошибка в группе %1, запись %2 (element_id: %3): %4. Запись не импортирована, "
                         "ничего из нее не записано.\n")
              .arg(group, QString::number(number), plan.elementText, reason));
}

// Why a record's photograph cannot be stored, "" when it can (or there is none):
// checked before anything of the record is written.
QString photoFault(const InspectionRecordPlan& plan)
{
    if (plan.photo == InspectionRecordPlan::PhotoUndecodable)
        return QStringLiteral("фото: не удалось декодировать base64");
    if (plan.photo != InspectionRecordPlan::PhotoBytes)
        return QString();
    // A small file may hold a picture of gigapixels; its header says so
    // before anything is decoded or stored. Bytes that are no picture of a
    // kept format are not stored either.
    const StoredPicture::Header picture = StoredPicture::check(plan.photoBytes);
    return picture.readable ? QString() : QStringLiteral("фото не принимается: %1").arg(picture.problem);
}

// Where a written record landed: the kind and the name of the element its
// element_id gives in this database, which is the element meant only when
// the file came from this database.
QString landingText(const ManagerKind* kind, const InspectionRecordPlan& plan, const QString& name)
{
    if (!kind)
        return QStringLiteral("element_id %1").arg(plan.elementId);
    return QStringLiteral("%1 «%2» (element_id: %3)").arg(kind->elementNoun, name, QString::number(plan.elementId));
}

// A record goes in whole (its sheet, a TS well's values, its photograph) or
// not at all: everything runs under one savepoint.
void importRecord(PGconn* conn, const QString& group, int number, const QJsonObject& record, int cycleId,
                  const InspectionColumnTypes& types, WrittenRecords& written, InspectionImportResult& result)
{
    const InspectionRecordPlan plan = planInspectionRecord(group, record, cycleId, &types);
    // A record of the same element as one written before it from this
    // group would overwrite it: both would count, one be lost.
    const RecordRepeat repeat = plan.valid ? written.check(plan.elementId, record) : RecordRepeat();
    if (repeat.kind == RecordRepeat::RepeatsEarlier) {
        print(QStringLiteral(" Запись %1 группы %2 (element_id: %3) пропущена: повторяет запись %4.\n")
                  .arg(QString::number(number), group, plan.elementText, QString::number(repeat.earlier)));
        ++result.repeated;
        return;
    }
    QString fault = plan.valid ? photoFault(plan) : plan.refusal;
    if (fault.isEmpty() && repeat.kind == RecordRepeat::Conflicting)
        fault = QStringLiteral("поле %1: значение %2, а запись %3 этого файла уже записала для этого элемента %4")
                    .arg(repeat.field, fileValueText(record.value(repeat.field)), QString::number(repeat.earlier),
                         fileValueText(repeat.earlierValue));
    if (!fault.isEmpty()) {
        printRefusal(group, number, plan, fault);
        ++result.failed;
        return;
    }
    SqlTransaction unit(conn);
    if (!unit.isOpen()) {
        result.stopped = unit.refusal().words;
        return;
    }
    sql::Result refused;
    const ManagerKind* kind = managerKind(group);
    QString elementName;
    if (kind) {
        sql::Result r = sql::execParams(
            conn, QStringLiteral("SELECT element_name FROM public.%1 WHERE element_id = $1").arg(kind->elementTable),
            {plan.elementId});
        if (r.tuplesOk() && r.rows() > 0)
            elementName = r.text(0, 0);
        else if (!r.tuplesOk())
            refused = std::move(r);
    }
    const int sheetId = refused.get() ? -1 : existingSheet(conn, plan, cycleId, &refused);
    int writtenId = sheetId;
    const QString statement = sheetId >= 0 ? updateSheetStatement(conn, plan, sheetId) : insertSheetStatement(conn, plan);
    // Nothing but the photograph for a sheet there is: the record is written when the photograph is.
    if (!refused.get() && statement.isEmpty() && plan.photo == InspectionRecordPlan::NoPhoto)
        return;
    if (!refused.get() && !statement.isEmpty()) {
        sql::Result r = sql::exec(conn, statement);
        if (!r.tuplesOk())
            refused = std::move(r);
        else if (r.rows() > 0)
            writtenId = r.toInt(0, 0, sheetId);
    }
    const QString well = group == QLatin1String("ts") ? wellUpdateStatement(plan) : QString();
    if (!refused.get() && !well.isEmpty()) {
        sql::Result r = sql::exec(conn, well);
        if (!r.commandOk())
            refused = std::move(r);
    }
    if (!refused.get() && plan.photo != InspectionRecordPlan::NoPhoto) {
        print(QStringLiteral(" - Сохранение фото для inspect_id: %1... ").arg(writtenId));
        sql::Result r = sql::execParams(conn, photoStatement(conn, plan), {plan.photoBytes, QString::number(writtenId)});
        print(r.commandOk() ? QStringLiteral("OK\n") : QStringLiteral("ОШИБКА\n"));
        if (!r.commandOk())
            refused = std::move(r);
    }
    const bool committed = !refused.get() && unit.commit();
    if (committed) {
        ++result.written;
        written.add(plan.elementId, number, record);
        print(QStringLiteral(" Запись %1 группы %2 записана: %3\n")
                  .arg(QString::number(number), group, landingText(kind, plan, elementName)));
        if (!plan.unplacedPhotos.isEmpty())
            print(QStringLiteral(" Запись %1 группы %2 (element_id: %3): не сохранено: %4.\n")
                      .arg(QString::number(number), group, plan.elementText, plan.unplacedPhotos));
        return;
    }
    unit.rollback();
    // A failure of the server itself ends the import: every later record
    // would fail alike, and nothing of the transaction stays. So does a wait
    // for another user's lock beyond the command's bound: every later
    // record would wait again.
    const ServerRefusal refusal = refused.get() ? serverRefusal(conn, refused) : unit.refusal();
    if (refusal.serverFailed || refused.sqlState() == QLatin1String("55P03")) {
        result.stopped = refusal.words;
        return;
    }
    printRefusal(group, number, plan, refused.get() ? recordRefusal(conn, refused, plan, record) : refusal.words);
    ++result.failed;
}

} // namespace

QString inspectionImportOutcome(const InspectionImportResult& result)
{
    // A repeat of a record already written is no record of its own.
    const QString repeats = result.repeated == 0
        ? QString()
        : QStringLiteral("Повторов пропущено: %1\n").arg(result.repeated);
    if (result.failed == 0 && result.written == 0)
        return QStringLiteral("\nИмпорт завершен. Ничего не изменилось: в файле нет записей для импорта\n") + repeats;
    if (result.failed == 0)
        return QStringLiteral("\nИмпорт завершен. Успешно вставлено записей: %1, Ошибок: 0\n").arg(result.written) + repeats;
    if (result.written == 0)
        return QStringLiteral("\nИмпорт не выполнен: ни одна запись не записана, ошибок: %1 (причины выше)\n").arg(result.failed)
            + repeats;
    return QStringLiteral("\nИмпорт завершен с ошибками. Записано записей: %1, не записано: %2 (причины выше)\n")
               .arg(QString::number(result.written), QString::number(result.failed))
        + repeats;
}

InspectionImportResult importInspectionDocument(PGconn* conn, const QJsonObject& root, int cycleId)
{
    InspectionImportResult result;
    int all = 0;
    for (const QJsonValue& each : root)
        all += each.isArray() ? each.toArray().size() : 0;
    // Nothing of the transaction stays: said once, with how many records were
    // not written; a server gone in the words every import uses for it.
    const auto stop = [&](const QString& why) {
        if (PQstatus(conn) != CONNECTION_OK) {
            print(importLostConnectionText(sql::connectionError(conn)) + QLatin1Char('\n'));
            return InspectionImportResult{};
        }
        print(stoppedNothingWrittenText(QStringLiteral("Импорт осмотров прерван"), why, all));
        InspectionImportResult stopped;
        stopped.stopped = why;
        return stopped;
    };
    SqlTransaction transaction(conn);
    if (!transaction.isOpen())
        return stop(transaction.refusal().words);
    for (auto group = root.constBegin(); group != root.constEnd(); ++group) {
        if (!group.value().isArray())
            continue;
        const QJsonArray records = group.value().toArray();
        print(QStringLiteral("\nИмпорт группы: %1 (%2 записей)\n").arg(group.key(), QString::number(records.size())));
        const RowsRead<InspectionColumnTypes> read = columnTypesOf(conn, group.key());
        if (!read)
            return stop(read.why());
        const InspectionColumnTypes& types = *read;
        if (types.isEmpty()) {
            print(QStringLiteral(" Ошибка в группе %1: такой группы осмотров нет (в базе данных нет таблицы %2), "
                                 "записей не импортировано: %3\n")
                      .arg(group.key(), group.key() + QLatin1String("_inspection"), QString::number(records.size())));
            result.failed += records.size();
            continue;
        }
        WrittenRecords written;
        int number = 0;
        for (const QJsonValue& record : records) {
            ++number;
            // Once the server is gone every further record would fail for
            // that one reason: the import says so once and stops.
            if (PQstatus(conn) != CONNECTION_OK) {
                print(importLostConnectionText(sql::connectionError(conn)) + QLatin1Char('\n'));
                return InspectionImportResult{};
            }
            if (record.isObject())
                importRecord(conn, group.key(), number, record.toObject(), cycleId, types, written, result);
            if (!result.stopped.isEmpty())
                return stop(result.stopped);
        }
    }
    if (!transaction.commit())
        return stop(transaction.refusal().words);
    result.committed = true;
    print(inspectionImportOutcome(result));
    return result;
}

InspectionImportResult importInspectionFile(PGconn* conn, const QString& path, int cycleId)
{
    ExchangeRead read = readExchangeFile(path);
    if (read.status != ExchangeRead::Ok) {
        print(exchangeReadMessage(read, path));
        return {};
    }
    const QJsonDocument document = readExchangeJson(std::move(read.data));
    read.data.clear();
    if (!document.isObject()) {
        print(QStringLiteral("\nОшибка: Некорректный формат JSON или файл пуст.\n"));
        return {};
    }
    return importInspectionDocument(conn, document.object(), cycleId);
}

void cmdImportInspections()
{
    runConnectedCommand(kInspectionsNoConnection, [](QWidget* wrapper) {
        ProjectContext& ctx = projectContext();
        InspectionsBulkImportDialog dialog(wrapper);
        ctx.fillCyclesCombo(dialog.cycleCombo(), QStringLiteral(" | "));
        if (ctx.CurrentCycleID > 0) {
            const int index = dialog.cycleCombo()->findData(ctx.CurrentCycleID);
            if (index >= 0)
                dialog.cycleCombo()->setCurrentIndex(index);
        }
        const int cycleId = dialog.execForCycle();
        if (cycleId > 0)
            importInspectionFile(ctx.connection(), dialog.path(), cycleId);
    });
}
