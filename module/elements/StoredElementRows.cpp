/*
 * Reads the current rows of given elements, adds who last changed them, and words the message for
 * a refused write. readStoredElementRows goes to the element table first, then to the audit, and
 * matches the two by id. The text functions work on the finished row alone and need no connection;
 * changedByAnotherUserText joins the other two.
 */
#include "elements/StoredElementRows.h"

#include "core/AuditChanges.h"
#include "core/Sql.h"

namespace {

// Twelve significant digits hide binary rounding: 0.1 + 0.2 reads 0.3, and 1234567.891 stays as it
// is.
QString number(double value) { return QString::number(value, 'g', 12); }

} // namespace

RowsRead<QHash<int, StoredElementRow>> readStoredElementRows(PGconn* conn, const QString& table, const QVector<int>& ids)
{
    QHash<int, StoredElementRow> rows;
    // No ids, no query: the result is an empty hash, not a refusal.
    if (ids.isEmpty())
        return rows;
    // Inside a write's transaction, in a savepoint of its own: a refusal can still name who holds the rows.
    const sql::Result r = sql::execKeepingTransaction(
        conn,
        QStringLiteral("SELECT element_id, element_name, type_id, state_id, position_id, x, y, z, h, row_version "
                       "FROM %1 WHERE element_id = ANY($1::integer[])").arg(sql::identifier(conn, table)),
        {sql::integerArray(ids)});
    if (!r.tuplesOk())
        return RowsRead<QHash<int, StoredElementRow>>::refusedBy(conn, r);
    for (int i = 0; i < r.rows(); ++i) {
        StoredElementRow row;
        row.id = r.toInt(i, 0);
        row.name = r.text(i, 1);
        row.typeId = r.text(i, 2);
        row.stateId = r.text(i, 3);
        row.positionId = r.toInt(i, 4, -1);
        row.x = r.toDouble(i, 5);
        row.y = r.toDouble(i, 6);
        // NULL is kept apart from a stored 0, so storedValuesText can leave the value out.
        row.hasZ = !r.isNull(i, 7);
        row.z = r.toDouble(i, 7);
        row.hasH = !r.isNull(i, 8);
        row.h = r.toDouble(i, 8);
        row.version = r.text(i, 9).toLongLong();
        rows.insert(row.id, row);
    }
    // Who changed them last; a user who may not read the audit just does not learn it.
    QStringList keys;
    for (int id : ids)
        keys << QString::number(id);
    const QHash<QString, AuditChange> changes = lastAuditChanges(conn, table, QStringLiteral("element_id"), keys);
    // Walks the rows found, not the ids asked for; one without an audit entry keeps its empty
    // changedBy, and changedByText then gives no text.
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        const auto change = changes.constFind(QString::number(it.key()));
        if (change == changes.cend())
            continue;
        it->changedBy = change->who();
        it->changedAt = change->at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    return rows;
}

QString changedByText(const StoredElementRow& row)
{
    if (row.changedBy.isEmpty())
        return QString();
    return QStringLiteral("(изменил %1 %2)").arg(row.changedBy, row.changedAt);
}

QString storedValuesText(const StoredElementRow& row)
{
    QStringList parts{QStringLiteral("имя %1").arg(row.name), QStringLiteral("X %1").arg(number(row.x)),
                      QStringLiteral("Y %1").arg(number(row.y))};
    if (row.hasZ)
        parts << QStringLiteral("Z %1").arg(number(row.z));
    if (row.hasH)
        parts << QStringLiteral("H %1").arg(number(row.h));
    return parts.join(QStringLiteral(", "));
}

QString changedByAnotherUserText(const QString& name, const StoredElementRow* row)
{
    // A null row stands for a deleted element, which is why the name is passed separately.
    if (!row)
        return QStringLiteral("Элемент %1 удален другим пользователем. Изменения не записаны.").arg(name);
    const QString who = changedByText(*row);
    // One arg call fills all three places in a single pass, so a name holding "%2" is not filled
    // in again.
    return QStringLiteral("Элемент %1 изменен другим пользователем%2 после того, как был прочитан. Изменения не "
                          "записаны.\nСейчас в базе данных: %3.")
        .arg(name, who.isEmpty() ? QString() : QLatin1Char(' ') + who, storedValuesText(*row));
}
