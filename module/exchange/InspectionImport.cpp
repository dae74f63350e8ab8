#include "exchange/InspectionImport.h"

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

#include <QComboBox>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

void print(const QString& text)
{
    hostPrint(text);
}

// The sheet of the record's element in the cycle, -1 when there is none (or the look-up failed).
int existingSheet(PGconn* conn, const InspectionRecordPlan& plan, int cycleId)
{
    SqlTransaction unit(conn);
    const sql::Result found = sql::exec(conn, findSheetStatement(conn, plan, cycleId));
    if (!found.tuplesOk() || found.rows() == 0)
        return -1;
    unit.commit();
    return found.toInt(0, 0, -1);
}

void updateWell(PGconn* conn, const InspectionRecordPlan& plan)
{
    const QString statement = wellUpdateStatement(plan);
    if (statement.isEmpty())
        return;
    SqlTransaction unit(conn);
    const sql::Result r = sql::exec(conn, statement);
    if (r.commandOk() && unit.commit())
        return;
    print(QStringLiteral(" Ошибка обновления ts_elements (element_id: %1): %2\n").arg(QString::number(plan.elementId), r.error()));
}

// True when the record's photograph was stored.
bool storePhoto(PGconn* conn, const InspectionRecordPlan& plan, int sheetId)
{
    if (plan.photo == InspectionRecordPlan::NoPhoto)
        return false;
    print(QStringLiteral(" - Сохранение фото для inspect_id: %1... ").arg(sheetId));
    if (plan.photo == InspectionRecordPlan::PhotoUndecodable) {
        print(QStringLiteral(" ОШИБКА: Не удалось декодировать base64.\n"));
        return false;
    }
    // A small file may hold a picture of gigapixels; its header says so
    // before anything is decoded or stored.
    // Bytes that are no picture of a kept format are not stored either.
    const StoredPicture::Header picture = StoredPicture::readHeader(plan.photoBytes);
    if (!picture.readable) {
        print(QStringLiteral(" ОШИБКА: фото не сохранено: %1.\n").arg(picture.problem));
        return false;
    }
    SqlTransaction unit(conn);
    const sql::Result r = sql::execParams(conn, photoStatement(conn, plan), {plan.photoBytes, QString::number(sheetId)});
    if (r.commandOk() && unit.commit()) {
        print(QStringLiteral("OK\n"));
        return true;
    }
    print(QStringLiteral(" ОШИБКА: %1\n").arg(r.error()));
    return false;
}

// The whole-number columns of a group's sheet table, asked once per import.
const QSet<QString>& integerColumnsOf(PGconn* conn, const QString& group, QHash<QString, QSet<QString>>& known)
{
    auto found = known.find(group);
    if (found != known.end())
        return *found;
    QSet<QString> columns;
    const sql::Result r = sql::execParams(
        conn,
        QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = 'public' "
                       "AND table_name = $1 AND data_type IN ('smallint', 'integer', 'bigint')"),
        {group + QLatin1String("_inspection")});
    for (int i = 0; r.tuplesOk() && i < r.rows(); ++i)
        columns.insert(r.text(i, 0));
    return *known.insert(group, columns);
}

void importRecord(PGconn* conn, const QString& group, const QJsonObject& record, int cycleId,
                  InspectionImportResult& result, QHash<QString, QSet<QString>>& integerColumns)
{
    InspectionRecordPlan plan = planInspectionRecord(group, record, cycleId);
    if (plan.valid) {
        // A fraction in a whole-number field is refused with its reason, not rounded by the server.
        plan.refusal = integerFieldRefusal(plan, integerColumnsOf(conn, group, integerColumns));
        plan.valid = plan.refusal.isEmpty();
    }
    if (!plan.valid) {
        print(QStringLiteral(" Ошибка в %1 (element_id: %2): %3\n").arg(group, QString::number(plan.elementId), plan.refusal));
        ++result.failed;
        return;
    }
    const int sheetId = existingSheet(conn, plan, cycleId);
    int writtenId = sheetId;
    if (sheetId >= 0) {
        const QString update = updateSheetStatement(conn, plan, sheetId);
        if (update.isEmpty()) {
            // Nothing but the photograph: the record is written when the
            // photograph is, and a failed one when it is not.
            if (plan.photo == InspectionRecordPlan::NoPhoto)
                return;
            if (storePhoto(conn, plan, sheetId))
                ++result.written;
            else
                ++result.failed;
            return;
        }
    }
    {
        SqlTransaction unit(conn);
        const sql::Result r = sql::exec(conn, sheetId >= 0 ? updateSheetStatement(conn, plan, sheetId)
                                                          : insertSheetStatement(conn, plan));
        if (!r.tuplesOk() || !unit.commit()) {
            print(QStringLiteral(" Ошибка в %1 (element_id: %2): %3\n").arg(group, QString::number(plan.elementId), r.error()));
            ++result.failed;
            return;
        }
        if (r.rows() > 0)
            writtenId = r.toInt(0, 0, sheetId);
    }
    ++result.written;
    if (group == QLatin1String("ts"))
        updateWell(conn, plan);
    if (plan.photo != InspectionRecordPlan::NoPhoto && !storePhoto(conn, plan, writtenId))
        ++result.photosFailed;
}

} // namespace

QString inspectionImportOutcome(const InspectionImportResult& result)
{
    if (result.failed == 0 && result.written == 0)
        return QStringLiteral("\nИмпорт завершен. Ничего не изменилось: в файле нет записей для импорта\n");
    if (result.photosFailed > 0)
        return QStringLiteral("\nИмпорт завершен с ошибками. Записано записей: %1, не записано: %2, фото не "
                              "сохранено: %3 (причины выше)\n")
            .arg(QString::number(result.written), QString::number(result.failed), QString::number(result.photosFailed));
    if (result.failed == 0)
        return QStringLiteral("\nИмпорт завершен. Успешно вставлено записей: %1, Ошибок: 0\n").arg(result.written);
    if (result.written == 0)
        return QStringLiteral("\nИмпорт не выполнен: ни одна запись не записана, ошибок: %1 (причины выше)\n").arg(result.failed);
    return QStringLiteral("\nИмпорт завершен с ошибками. Записано записей: %1, не записано: %2 (причины выше)\n")
        .arg(QString::number(result.written), QString::number(result.failed));
}

InspectionImportResult importInspectionDocument(PGconn* conn, const QJsonObject& root, int cycleId)
{
    InspectionImportResult result;
    QHash<QString, QSet<QString>> integerColumns;
    SqlTransaction transaction(conn);
    for (auto group = root.constBegin(); group != root.constEnd(); ++group) {
        if (!group.value().isArray())
            continue;
        const QJsonArray records = group.value().toArray();
        print(QStringLiteral("\nИмпорт группы: %1 (%2 записей)\n").arg(group.key(), QString::number(records.size())));
        for (const QJsonValue& record : records) {
            // Once the server is gone every further record would fail for
            // that one reason: the import says so once and stops.
            if (PQstatus(conn) != CONNECTION_OK) {
                print(importLostConnectionText(sql::connectionError(conn)) + QLatin1Char('\n'));
                return InspectionImportResult{};
            }
            if (record.isObject())
                importRecord(conn, group.key(), record.toObject(), cycleId, result, integerColumns);
        }
    }
    if (!transaction.commit()) {
        print(QStringLiteral("\nОшибка: Изменения не сохранены: %1\n").arg(sql::connectionError(conn)));
        return result;
    }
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
    const QJsonDocument document = QJsonDocument::fromJson(read.data);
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
