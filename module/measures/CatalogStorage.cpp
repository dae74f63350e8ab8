#include "measures/CatalogStorage.h"
#include "core/DateText.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "core/SqlGrowingTable.h"

#include <functional>

namespace {

PGconn* connection()
{
    return projectContext().connection();
}

bool succeeded(const sql::Result& r, QString* error)
{
    if (r.ok())
        return true;
    if (error)
        *error = r.error().trimmed();
    return false;
}

// Runs the statement of at most one row: false when it fails, else *found
// tells whether there was a row, which take reads.
bool readOptionalRow(const QString& statement, bool* found, const std::function<void(const sql::Result&)>& take)
{
    const sql::Result r = sql::exec(connection(), statement);
    if (!r.tuplesOk())
        return false;
    *found = r.rows() > 0;
    if (*found)
        take(r);
    return true;
}

// Updates or inserts with the same parameters.
bool writeOneOf(bool update, const QString& updating, const QString& inserting, const QVector<QVariant>& params,
                QString* error)
{
    return succeeded(sql::execParams(connection(), update ? updating : inserting, params), error);
}

} // namespace

bool readCycleRow(int id, CycleRow* row)
{
    const sql::Result r = sql::exec(connection(),
        QStringLiteral("select cycle_id, number,date_start,date_end, description from cycles where cycle_id=%1").arg(id));
    if (!r.tuplesOk() || r.rows() != 1)
        return false;
    row->id = r.toInt(0, 0);
    row->number = r.toInt(0, 1);
    row->start = datetext::fromServer(r.text(0, 2));
    row->end = datetext::fromServer(r.text(0, 3));
    row->description = r.text(0, 4);
    return true;
}

bool readCycleStatus(int id, int* status)
{
    const sql::Result r =
        sql::exec(connection(), QStringLiteral("select cycle_status from cycles where cycle_id=%1").arg(id));
    if (!r.tuplesOk() || r.rows() != 1)
        return false;
    *status = r.toInt(0, 0);
    return true;
}

int nextFreeCycleNumber()
{
    const sql::Result r = sql::exec(connection(), QStringLiteral("select distinct number from cycles where number between 0 and 99"));
    if (!r.tuplesOk() || r.rows() == 0)
        return 1;
    QVector<bool> taken(100, false);
    int highest = 0;
    for (int i = 0; i < r.rows(); ++i) {
        const int number = r.toInt(i, 0);
        taken[number] = true;
        highest = qMax(highest, number);
    }
    if (highest < 99)
        return highest + 1;
    const int free = int(taken.indexOf(false));
    return free < 0 ? 99 : free;
}

QDate dayAfterLastCycle()
{
    const sql::Result r = sql::exec(connection(), QStringLiteral("select max(date_end) + 1 from cycles"));
    if (!r.tuplesOk() || r.rows() == 0 || r.isNull(0, 0))
        return QDate();
    return datetext::fromServer(r.text(0, 0));
}

bool writeCycleRow(CycleRow* row, bool update, QString* error)
{
    const QVector<QVariant> params = {row->number, row->start.toString(QStringLiteral("yyyy-MM-dd")),
                                      row->end.toString(QStringLiteral("yyyy-MM-dd")), row->description};
    if (update) {
        const sql::Result r = sql::execParams(connection(),
            QStringLiteral("UPDATE cycles SET(number, date_start, date_end, description) = ($1::integer, $2::date, "
                           "$3::date, $4) WHERE cycle_id = %1").arg(row->id),
            params);
        return succeeded(r, error);
    }
    const sql::Result r = sql::execParams(connection(),
        QStringLiteral("INSERT INTO cycles (number, date_start, date_end, description) VALUES ($1::integer, $2::date, "
                       "$3::date, $4) returning cycle_id "),
        params);
    if (!succeeded(r, error))
        return false;
    sql::rowsAddedTo(connection(), QStringLiteral("cycles"), 1);
    if (r.rows() == 1)
        row->id = r.toInt(0, 0);
    return true;
}

bool writeCycleStatus(int id, int status, QString* error)
{
    return succeeded(sql::exec(connection(),
                               QStringLiteral("UPDATE cycles SET cycle_status = %1 WHERE cycle_id = %2").arg(status).arg(id)),
                     error);
}

bool readDeviceRow(int id, DeviceRow* row, bool* found)
{
    return readOptionalRow(
        QStringLiteral("select device_id, name, serial, description from devices where device_id=%1").arg(id), found,
        [row](const sql::Result& r) { *row = {r.toInt(0, 0), r.text(0, 1), r.text(0, 2), r.text(0, 3)}; });
}

bool writeDeviceRow(const DeviceRow& row, bool update, QString* error)
{
    return writeOneOf(update,
                      QStringLiteral("UPDATE devices SET(name, serial, description) = ($1, $2, $3) WHERE device_id = %1")
                          .arg(row.id),
                      QStringLiteral("INSERT INTO devices (name, serial, description) VALUES ($1, $2, $3)"),
                      {row.name, row.serial, row.description}, error);
}

bool readPerformerRow(int id, PerformerRow* row, bool* found)
{
    return readOptionalRow(
        QStringLiteral("select performer_id,fullname,name,post from performers where performer_id=%1").arg(id), found,
        [row](const sql::Result& r) { *row = {r.toInt(0, 0), r.text(0, 1), r.text(0, 2), r.text(0, 3)}; });
}

bool writePerformerRow(const PerformerRow& row, bool update, QString* error)
{
    return writeOneOf(update,
                      QStringLiteral("UPDATE performers SET(fullname, name, post) = ($1, $2, $3) WHERE performer_id = %1")
                          .arg(row.id),
                      QStringLiteral("INSERT INTO performers (fullname, name, post) VALUES ($1, $2, $3)"),
                      {row.fullName, row.name, row.post}, error);
}

int measurementsUsing(const QString& column, int id)
{
    int total = 0;
    for (const char* table : {"dm_meas", "ts_meas"}) {
        const sql::Result r = sql::exec(connection(),
            QStringLiteral("select count(%2) from %3 where %2=%1").arg(id).arg(column, QLatin1String(table)));
        if (r.tuplesOk() && r.rows() > 0)
            total += r.toInt(0, 0);
    }
    return total;
}

bool deleteCatalogRow(const QString& table, const QString& column, int id, QString* error)
{
    return succeeded(sql::exec(connection(), QStringLiteral("delete from %2 where %3=%1").arg(id).arg(table, column)),
                     error);
}

void reportWriteFailure(const QString& error)
{
    hostPrint(QStringLiteral("\nОшибка записи в базу данных:\n%1\n").arg(error));
}
