#pragma once

#include "core/RowsRead.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// The device file: one device per line, fields split by a separator, the
// columns of the name, the serial number and the description chosen by the
// user. Devices are matched by serial number.

// One line of the file that can be imported.
struct DeviceImportItem
{
    QString name;
    QString serial;
    QString description;
    bool valid = false;
    int deviceId = -1;

    // The device holding this serial (the lowest id when several do), or -1;
    // why when it could not be read (deviceId then left as it was).
    RowsRead<int> findBySerial();
    // Inserts the device; deviceId becomes the new id. False with why the
    // server refused it, in words (who keeps what it waited for).
    bool insert(QString* error);
    // Writes name, serial and description over the device deviceId; false
    // with why, as insert.
    bool update(QString* error);
};

// The column of each role, -1 when the role is not assigned.
struct DeviceColumnRoles
{
    int name = 0;
    int serial = 1;
    int description = 2;
};

// The lines of the file decoded as Windows-1251 or UTF-8, without their line
// ends and without a UTF-8 byte-order mark; empty when it cannot be opened.
QStringList readDeviceFileLines(const QString& path, bool windows1251);

// A preview row: the four cells "Имя", "Серийный номер", "Описание", "Статус".
struct DevicePreviewRow
{
    QStringList cells;
};

// The import list and the preview of the lines: quotes removed, fields
// trimmed, the defaults for an unassigned name or description. A line that
// lacks an assigned role's column shows only "Ошибка" and adds no item. With
// no serial column, nothing.
QVector<DeviceImportItem> buildDeviceImportItems(const QStringList& lines, const QString& separator,
                                                 const DeviceColumnRoles& roles, const QString& defaultName,
                                                 const QString& defaultDescription,
                                                 QVector<DevicePreviewRow>* preview);

// The answers to the question about a known serial.
enum class KnownSerialAnswer { Yes, YesAll, No, NoAll };

// Imports the valid items in order, asking about known serials (the "… (все)"
// answers hold for the rest of the run), and prints one line per device on
// the command line. Runs in one transaction with a savepoint per device, so
// that a failed device does not stop the others.
void importDevices(QVector<DeviceImportItem>& items, const std::function<KnownSerialAnswer(const QString& serial)>& ask);
