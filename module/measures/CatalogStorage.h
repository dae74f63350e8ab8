#pragma once

#include "core/RowsRead.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// Rows of the catalogues of measurement cycles, devices and performers, read
// and written on the module's connection. Texts go in as parameters and are
// stored exactly as typed. A write returns false with the server's message
// (catalogWriteRefusal).

struct CycleRow
{
    int id = -1;
    int number = 0;
    QDate start;
    QDate end;
    QString description;
    int status = 0;
};

// Whether the cycle has its row (then in `row`), or why it was not read.
RowsRead<bool> readCycleRow(int id, CycleRow* row);
// The cycle's status; none when the row is not there or the table has no
// status (a database made before it had one). Refused otherwise, why,
// naming who holds the table: never a cycle without a status.
RowsRead<std::optional<int>> readCycleStatus(int id);
// Updates the row of row->id, or inserts one and sets row->id from it.
bool writeCycleRow(CycleRow* row, bool update, QString* error);
bool writeCycleStatus(int id, int status, QString* error);
// The number a new cycle is offered: the one after the highest number in use
// (1 for the first cycle), or the lowest free one of 0–99 when 99 is taken.
// Refused, why: never "the first cycle".
RowsRead<int> readNextFreeCycleNumber();
// The day after the latest end of a cycle; an invalid date when no cycle has
// an end. Refused, why: never "no cycle yet".
RowsRead<QDate> readDayAfterLastCycle();

// Why a write of a catalogue row was refused: the server's message, or for a
// wait beyond the lock bound the words naming who holds the table.
QString catalogWriteRefusal(const sql::Result& refused);

// A catalogue whose rows are an id and texts (devices, performers): its
// table, key column and text columns, in the order its editor shows them.
struct TextsCatalog
{
    QString table;
    QString key;
    QStringList columns;
};
const TextsCatalog& devicesCatalog();
const TextsCatalog& performersCatalog();

// Whether the row is there (its texts then in `texts`, in the order of the
// catalogue's columns), or why it was not read.
RowsRead<bool> readTextsRow(const TextsCatalog& catalog, int id, QStringList* texts);
// Updates the columns named in `texts` (column, text) of the row of `id`,
// or (update false) inserts a row of them; nothing to update writes nothing.
bool writeTextsRow(const TextsCatalog& catalog, int id, const QList<QPair<QString, QString>>& texts, bool update,
                   QString* error);

// How many DM and TS measurements use the row (column cycle_id, device_id or
// performer_id); the delete guards of the catalogues count only these two. A
// refused count is no "none": the row is then not deleted.
RowsRead<int> readMeasurementsUsing(const QString& column, int id);
// Deletes one catalogue row; false with the server's message when it refuses.
bool deleteCatalogRow(const QString& table, const QString& column, int id, QString* error);

// "Ошибка записи в базу данных:\n<message>" on the command line.
void reportWriteFailure(const QString& error);
