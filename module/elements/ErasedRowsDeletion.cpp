#include "elements/ErasedRowsDeletion.h"

#include "core/ServerRefusal.h"
#include "core/Sql.h"
#include "elements/ElementRowLocks.h"
#include "elements/SqlTransaction.h"

#include <QHash>

namespace {

const QString kTableEnd = QStringLiteral("_elements");

// The measurement and inspection tables of an element table; "" for a family without them.
QString dataTable(const QString& table, const QString& suffix)
{
    if (!table.endsWith(kTableEnd) || table == QLatin1String("igs_elements"))
        return QString();
    return table.left(table.size() - kTableEnd.size() + 1) + suffix;
}

// The count and digest of an element's rows in a data table, as columns of the element's row.
QString dataColumns(PGconn* conn, const QString& table)
{
    if (table.isEmpty())
        return QStringLiteral("0, ''");
    return QStringLiteral("(SELECT count(*) FROM %1 d WHERE d.element_id = e.element_id), "
                          "(SELECT md5(coalesce(string_agg(d::text, ',' ORDER BY d::text), '')) FROM %1 d "
                          "WHERE d.element_id = e.element_id)")
        .arg(sql::identifier(conn, table));
}

QVector<AskedElement> readElements(PGconn* conn, const QString& table, const QVector<int>& ids, bool* ok,
                                   sql::Result* failed = nullptr)
{
    QVector<AskedElement> elements;
    sql::Result r = sql::execParams(
        conn,
        QStringLiteral("SELECT e.element_id, e.element_name, e.position_id, %2, %3 FROM %1 e "
                       "WHERE e.element_id = ANY($1::integer[]) ORDER BY e.element_id")
            .arg(sql::identifier(conn, table), dataColumns(conn, dataTable(table, QStringLiteral("meas"))),
                 dataColumns(conn, dataTable(table, QStringLiteral("inspection")))),
        {sql::integerArray(ids)});
    *ok = r.tuplesOk();
    for (int i = 0; *ok && i < r.rows(); ++i) {
        AskedElement e;
        e.id = r.toInt(i, 0);
        e.name = r.text(i, 1);
        e.positionId = r.toInt(i, 2, -1);
        e.measurements = r.toInt(i, 3);
        e.measurementsDigest = r.text(i, 4);
        e.inspections = r.toInt(i, 5);
        e.inspectionsDigest = r.text(i, 6);
        elements << e;
    }
    if (!*ok && failed)
        *failed = std::move(r);
    return elements;
}

bool lost(PGconn* conn) { return !conn || PQstatus(conn) != CONNECTION_OK; }

} // namespace

RowsRead<QVector<AskedElement>> readAskedElements(PGconn* conn, const QString& table, const QVector<int>& ids,
                                                  int positionId)
{
    QVector<AskedElement> elements;
    if (ids.isEmpty())
        return elements;
    bool ok = false;
    sql::Result failed;
    const QVector<AskedElement> read = readElements(conn, table, ids, &ok, &failed);
    if (!ok)
        return RowsRead<QVector<AskedElement>>::refusedBy(conn, failed);
    for (const AskedElement& e : read)
        if (e.positionId == positionId)
            elements << e;
    return elements;
}

QString changedSinceAskedText(const AskedElement& asked, const AskedElement* now)
{
    if (!now)
        return QStringLiteral("%1: уже удален другим пользователем").arg(asked.name);
    QStringList why;
    if (now->positionId != asked.positionId)
        why << QStringLiteral("перенесен в другую позицию");
    if (now->name != asked.name)
        why << QStringLiteral("переименован в %1").arg(now->name);
    // Rows added when there are more of them now, else changed.
    auto rowsChanged = [](const QString& rows, int inQuestion, int current) {
        return (current > inQuestion ? QStringLiteral("добавлены %1 (в вопросе %2, сейчас %3)")
                                     : QStringLiteral("изменены %1 (в вопросе %2, сейчас %3)"))
            .arg(rows)
            .arg(inQuestion)
            .arg(current);
    };
    if (now->measurementsDigest != asked.measurementsDigest)
        why << rowsChanged(QStringLiteral("измерения"), asked.measurements, now->measurements);
    if (now->inspectionsDigest != asked.inspectionsDigest)
        why << rowsChanged(QStringLiteral("листы обследования"), asked.inspections, now->inspections);
    if (why.isEmpty())
        return QString();
    return QStringLiteral("%1: %2").arg(asked.name, why.join(QStringLiteral(", ")));
}

ErasedRowsOutcome deleteAskedElements(PGconn* conn, const QString& table, const QVector<AskedElement>& asked)
{
    ErasedRowsOutcome out;
    QVector<int> ids;
    for (const AskedElement& e : asked)
        ids << e.id;
    const auto failed = [&](const QString& error) {
        out.connectionLost = lost(conn);
        out.error = error.trimmed();
        out.deletedIds.clear();
        out.deletedNames.clear();
        out.left.clear();
        out.measurements = out.inspections = 0;
        return out;
    };
    SqlTransaction transaction(conn);
    if (!transaction.isOpen())
        return failed(sql::connectionError(conn));
    // The rows are held from here to the commit: a measurement or sheet of
    // another user (which needs its element's row) waits until then, and
    // then finds the element gone, or still there with it. Rows are locked in
    // id order, the order every other writer of element rows takes them in, so
    // two such writers wait for each other instead of deadlocking.
    const sql::Result locked = lockElementRowsInIdOrder(conn, table, ids);
    // A refusal is said once the transaction is undone: who holds the rows can then be asked.
    if (!locked.tuplesOk()) {
        transaction.rollback();
        return failed(writeRefusalText(conn, locked));
    }
    bool ok = false;
    QHash<int, AskedElement> now;
    for (const AskedElement& e : readElements(conn, table, ids, &ok))
        now.insert(e.id, e);
    if (!ok)
        return failed(sql::connectionError(conn));
    QVector<int> unchanged;
    for (const AskedElement& e : asked) {
        const auto found = now.constFind(e.id);
        const QString why = changedSinceAskedText(e, found == now.cend() ? nullptr : &*found);
        if (why.isEmpty()) {
            unchanged << e.id;
            out.measurements += e.measurements;
            out.inspections += e.inspections;
        } else {
            out.left << why;
        }
    }
    if (!unchanged.isEmpty()) {
        const sql::Result deleted = sql::execParams(
            conn,
            QStringLiteral("DELETE FROM %1 WHERE element_id = ANY($1::integer[]) RETURNING element_id, element_name")
                .arg(sql::identifier(conn, table)),
            {sql::integerArray(unchanged)});
        if (!deleted.tuplesOk()) {
            transaction.rollback();
            return failed(writeRefusalText(conn, deleted));
        }
        for (int i = 0; i < deleted.rows(); ++i) {
            out.deletedIds << deleted.toInt(i, 0);
            out.deletedNames << deleted.text(i, 1);
        }
    }
    if (!transaction.commit())
        return failed(sql::connectionError(conn));
    out.ok = true;
    return out;
}
