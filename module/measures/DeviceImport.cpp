/*
 * Turns the lines of a device file into import items and writes them to the devices table. The
 * work falls into separate steps: readDeviceFileLines yields text, buildDeviceImportItems yields
 * items with their preview, and importDevices looks up each valid item by serial, then inserts,
 * updates or skips it. An item carries its deviceId from the lookup or the insert on to the update
 * and the messages. The statements run on the project context's connection, the one importDevices
 * opens its transaction on.
 */
#include "measures/DeviceImport.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "core/SqlGrowingTable.h"
#include "elements/SqlTransaction.h"
#include "measures/CatalogStorage.h"

#include <QFile>
#include <QTextCodec>

namespace {

PGconn* connection()
{
    return projectContext().connection();
}

} // namespace

RowsRead<int> DeviceImportItem::findBySerial()
{
    // A serial the table holds more than once is the device with the lowest
    // id, as the measurement imports read it.
    const sql::Result r = sql::execParams(connection(),
        QStringLiteral("select device_id from devices where serial=$1 order by device_id"), {serial});
    if (!r.tuplesOk())
        return RowsRead<int>::refusedBy(connection(), r);
    // The id is also kept in the item, because update and the messages of importDevices take it
    // from there.
    deviceId = r.rows() > 0 ? r.toInt(0, 0) : -1;
    return deviceId;
}

bool DeviceImportItem::insert(QString* error)
{
    const sql::Result r = sql::execParams(connection(),
        QStringLiteral("insert into devices (name, serial, description) values ($1,$2,$3) returning device_id"),
        {name, serial, description});
    // The returning clause makes the server answer with a row, so success is tuplesOk, not
    // commandOk. An answer without a row counts as a failure, since there would be no id to keep.
    if (!r.tuplesOk() || r.rows() == 0) {
        if (error)
            *error = sql::refusalWords(r, connection());
        return false;
    }
    deviceId = r.toInt(0, 0);
    sql::rowsAddedTo(connection(), QStringLiteral("devices"), 1);
    return true;
}

// Needs a deviceId set by a findBySerial that found a row. The id goes into the statement text as
// a number, the three texts as parameters.
bool DeviceImportItem::update(QString* error)
{
    const sql::Result r = sql::execParams(connection(),
        QStringLiteral("update devices set (name, serial, description) = ($1,$2,$3) where device_id=%1").arg(deviceId),
        {name, serial, description});
    if (!r.commandOk() && error)
        *error = sql::refusalWords(r, connection());
    return r.commandOk();
}

QStringList readDeviceFileLines(const QString& path, bool windows1251)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QTextCodec* codec = QTextCodec::codecForName(windows1251 ? "Windows-1251" : "UTF-8");
    QStringList lines;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        // Only the first line can start with the mark, and it is cut off as bytes, whichever
        // encoding was chosen.
        if (lines.isEmpty() && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        // readLine keeps the line end, so "A;1\r\n" loses first the \n and then the \r.
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        lines << codec->toUnicode(bytes);
    }
    return lines;
}

QVector<DeviceImportItem> buildDeviceImportItems(const QStringList& lines, const QString& separator,
                                                 const DeviceColumnRoles& roles, const QString& defaultName,
                                                 const QString& defaultDescription,
                                                 QVector<DevicePreviewRow>* preview)
{
    QVector<DeviceImportItem> items;
    if (preview)
        preview->clear();
    if (roles.serial < 0)
        return items;
    // An unassigned role needs no column. With roles 0, 1, 2 the line "A;17" has 2 fields and
    // fails on the description, as 2 < 2 is false; with the description at -1 it passes and takes
    // the default.
    const auto reaches = [](int column, int fields) { return column < 0 || column < fields; };
    for (const QString& line : lines) {
        const QStringList fields = QString(line).remove(QLatin1Char('"')).split(separator);
        const int n = fields.size();
        if (!reaches(roles.name, n) || !reaches(roles.serial, n) || !reaches(roles.description, n)) {
            if (preview)
                preview->append({{QString(), QString(), QString(), QStringLiteral("Ошибка")}});
            continue;
        }
        DeviceImportItem item;
        item.serial = fields[roles.serial].trimmed();
        // An item without a serial stays in the list with its error status, and importDevices
        // passes over it.
        item.valid = !item.serial.isEmpty();
        item.name = roles.name < 0 ? defaultName : fields[roles.name].trimmed();
        item.description = roles.description < 0 ? defaultDescription : fields[roles.description].trimmed();
        if (preview)
            preview->append({{item.name, item.serial, item.description,
                              item.valid ? QStringLiteral("OK") : QStringLiteral("Ошибка")}});
        items.append(item);
    }
    return items;
}

void importDevices(QVector<DeviceImportItem>& items, const std::function<KnownSerialAnswer(const QString& serial)>& ask)
{
    SqlTransaction transaction(connection());
    bool updateAll = false;
    bool skipAll = false;
    for (DeviceImportItem& item : items) {
        if (!item.valid)
            continue;
        // In PostgreSQL a failed statement blocks the rest of its transaction until a rollback;
        // rolling back only this device's part lets the next one go on.
        SqlTransaction row(connection());
        QString error;
        // A serial that could not be looked up is no new device.
        const RowsRead<int> found = item.findBySerial();
        if (!found) {
            row.rollback();
            hostPrint(QStringLiteral("Устройство %1-%2-%3 не записано: устройства с этим серийным номером не прочитаны "
                                     "из базы данных: %4")
                          .arg(item.name, item.serial, item.description, found.why()));
            continue;
        }
        // Once a serial from the file has been inserted, a later line with the same serial finds
        // that row over the same connection and leads to the question instead.
        if (*found == -1) {
            if (item.insert(&error)) {
                row.commit();
                hostPrint(QStringLiteral("Добавлено устройство %1-%2-%3 (ID:%4)")
                              .arg(item.name, item.serial, item.description, QString::number(item.deviceId)));
            } else {
                row.rollback();
                hostPrint(QStringLiteral("Не удалось добавить устройство %1-%2-%3: %4")
                              .arg(item.name, item.serial, item.description, error));
            }
            continue;
        }
        // After an answer for all, ask is not called again, so updateAll and skipAll can't both
        // become true.
        KnownSerialAnswer answer = updateAll ? KnownSerialAnswer::Yes : skipAll ? KnownSerialAnswer::No : ask(item.serial);
        updateAll = updateAll || answer == KnownSerialAnswer::YesAll;
        skipAll = skipAll || answer == KnownSerialAnswer::NoAll;
        if (answer == KnownSerialAnswer::No || answer == KnownSerialAnswer::NoAll) {
            hostPrint(QStringLiteral("Пропуск устройства  SN: %1  (ID: %2)").arg(item.serial, QString::number(item.deviceId)));
            row.commit();
            continue;
        }
        hostPrint(QStringLiteral("Обновление устройства  SN: %1  (ID: %2)").arg(item.serial, QString::number(item.deviceId)));
        if (item.update(&error)) {
            row.commit();
        } else {
            row.rollback();
            reportWriteFailure(error);
        }
    }
    if (!transaction.commit())
        reportWriteFailure(transaction.refusal().words);
}
