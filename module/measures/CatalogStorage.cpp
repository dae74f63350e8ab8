/*
 * Builds and runs the SQL behind the catalogue lists and editors. Cycles have their own typed
 * functions, while devices and performers share one pair driven by a TextsCatalog. Reads return a
 * RowsRead, which keeps a refused query apart from an answer such as "no row"; writes pass through
 * succeeded(), which turns a failure into false and a message. Table and column names are pasted
 * into the statements, because SQL parameters can carry values only, so they must come from the
 * program and not from user input.
 */
#include "measures/CatalogStorage.h"
#include "core/DateText.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "core/SqlGrowingTable.h"


namespace {

PGconn* connection()
{
    return projectContext().connection();
}

// Common end of the writes: the error text is set only on failure, and a caller that does not want
// it may pass null.
bool succeeded(const sql::Result& r, QString* error)
{
    if (r.ok())
        return true;
    if (error)
        *error = catalogWriteRefusal(r);
    return false;
}

} // namespace

QString catalogWriteRefusal(const sql::Result& refused)
{
    // A wait beyond the bound names who holds the table, never the server's "lock timeout".
    if (refused.sqlState() == QLatin1String("55P03"))
        return sql::refusalWords(refused, connection());
    return refused.error().trimmed();
}

RowsRead<bool> readCycleRow(int id, CycleRow* row)
{
    const sql::Result r = sql::exec(connection(),
        QStringLiteral("select cycle_id, number,date_start,date_end, description from cycles where cycle_id=%1").arg(id));
    if (!r.tuplesOk())
        return RowsRead<bool>::refusedBy(connection(), r);
    // This false is an answer, the row is not there, and not a refusal; callers test the RowsRead
    // first and its value second. In both cases `row` keeps what it held, and its status field is
    // not filled here.
    if (r.rows() != 1)
        return false;
    row->id = r.toInt(0, 0);
    row->number = r.toInt(0, 1);
    row->start = datetext::fromServer(r.text(0, 2));
    row->end = datetext::fromServer(r.text(0, 3));
    row->description = r.text(0, 4);
    return true;
}

RowsRead<std::optional<int>> readCycleStatus(int id)
{
    const sql::Result r =
        sql::exec(connection(), QStringLiteral("select cycle_status from cycles where cycle_id=%1").arg(id));
    // A table made before cycles had a status: no status to show or write.
    if (r.sqlState() == QLatin1String("42703"))
        return std::optional<int>();
    if (!r.tuplesOk())
        return RowsRead<std::optional<int>>::refusedBy(connection(), r);
    if (r.rows() != 1)
        return std::optional<int>();
    return std::optional<int>(r.toInt(0, 0));
}

RowsRead<int> readNextFreeCycleNumber()
{
    const sql::Result r = sql::exec(connection(), QStringLiteral("select distinct number from cycles where number between 0 and 99"));
    if (!r.tuplesOk())
        return RowsRead<int>::refusedBy(connection(), r);
    if (r.rows() == 0)
        return 1;
    // One flag for each number 0 to 99. The statement's range limit keeps every number a valid
    // index here.
    QVector<bool> taken(100, false);
    int highest = 0;
    for (int i = 0; i < r.rows(); ++i) {
        const int number = r.toInt(i, 0);
        taken[number] = true;
        highest = qMax(highest, number);
    }
    // Numbers 1, 2 and 5 give 6: gaps are left alone until 99 is in use. With 0, 1, 2 and 99
    // taken, the search below gives 3.
    if (highest < 99)
        return highest + 1;
    const int free = int(taken.indexOf(false));
    // indexOf() gives -1 when all hundred are taken; 99 is then offered although it is in use.
    return free < 0 ? 99 : free;
}

RowsRead<QDate> readDayAfterLastCycle()
{
    const sql::Result r = sql::exec(connection(), QStringLiteral("select max(date_end) + 1 from cycles"));
    if (!r.tuplesOk())
        return RowsRead<QDate>::refusedBy(connection(), r);
    // max() over no rows still returns one row, holding null, so the null test is what detects an
    // empty table. A latest end of 2023-06-30 gives 2023-07-01.
    if (r.rows() == 0 || r.isNull(0, 0))
        return QDate();
    return datetext::fromServer(r.text(0, 0));
}

bool writeCycleRow(CycleRow* row, bool update, QString* error)
{
    // The order matches $1 to $4 in both statements below. The server reads year-month-day dates
    // the same way whatever its date style. The status is not among them; writeCycleStatus()
    // writes it.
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
    // The id comes from the returning clause; without exactly one returned row, row->id stays as
    // it was.
    if (r.rows() == 1)
        row->id = r.toInt(0, 0);
    return true;
}

bool writeCycleStatus(int id, int status, QString* error)
{
    // Success means the statement was accepted; whether a row had that id is not checked.
    return succeeded(sql::exec(connection(),
                               QStringLiteral("UPDATE cycles SET cycle_status = %1 WHERE cycle_id = %2").arg(status).arg(id)),
                     error);
}

const TextsCatalog& devicesCatalog()
{
    // Built on the first call and kept, so the returned reference stays valid. The column order
    // fixes the order of the texts readTextsRow() returns: name at 0, serial at 1, description at
    // 2.
    static const TextsCatalog catalog{QStringLiteral("devices"), QStringLiteral("device_id"),
                                      {QStringLiteral("name"), QStringLiteral("serial"), QStringLiteral("description")}};
    return catalog;
}

const TextsCatalog& performersCatalog()
{
    static const TextsCatalog catalog{QStringLiteral("performers"), QStringLiteral("performer_id"),
                                      {QStringLiteral("fullname"), QStringLiteral("name"), QStringLiteral("post")}};
    return catalog;
}

RowsRead<bool> readTextsRow(const TextsCatalog& catalog, int id, QStringList* texts)
{
    const sql::Result r = sql::exec(connection(), QStringLiteral("select %1 from %2 where %3=%4")
                                                      .arg(catalog.columns.join(QStringLiteral(", ")), catalog.table,
                                                           catalog.key, QString::number(id)));
    if (!r.tuplesOk())
        return RowsRead<bool>::refusedBy(connection(), r);
    const bool found = r.rows() > 0;
    // Cleared also when no row is found, so old texts do not remain; after a refusal the list is
    // left untouched.
    texts->clear();
    for (int c = 0; found && c < catalog.columns.size(); ++c)
        *texts << r.text(0, c);
    return found;
}

bool writeTextsRow(const TextsCatalog& catalog, int id, const QList<QPair<QString, QString>>& texts, bool update,
                   QString* error)
{
    // An empty SET list would be a syntax error, so an update without changes succeeds without
    // reaching the server.
    if (update && texts.isEmpty())
        return true;
    QStringList columns, placeholders, assignments;
    QVector<QVariant> params;
    for (const auto& text : texts) {
        params << text.second;
        // Numbered after the append, so the first is $1 and each number matches its value's place
        // in params. For name and serial of device 12 the update reads "UPDATE devices SET name =
        // $1, serial = $2 WHERE device_id = 12".
        const QString placeholder = QLatin1Char('$') + QString::number(params.size());
        columns << text.first;
        placeholders << placeholder;
        assignments << text.first + QStringLiteral(" = ") + placeholder;
    }
    const QString statement =
        update ? QStringLiteral("UPDATE %1 SET %2 WHERE %3 = %4")
                     .arg(catalog.table, assignments.join(QStringLiteral(", ")), catalog.key, QString::number(id))
               : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(catalog.table, columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
    return succeeded(sql::execParams(connection(), statement, params), error);
}

RowsRead<int> readMeasurementsUsing(const QString& column, int id)
{
    int total = 0;
    for (const char* table : {"dm_meas", "ts_meas"}) {
        const sql::Result r = sql::exec(connection(),
            QStringLiteral("select count(%2) from %3 where %2=%1").arg(id).arg(column, QLatin1String(table)));
        // One unreadable table refuses the whole count, since a partial total of 0 would let the
        // row be deleted.
        if (!r.tuplesOk())
            return RowsRead<int>::refusedBy(connection(), r);
        if (r.rows() > 0)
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
