#include "elements/InsertionNames.h"

#include "core/LockHolders.h"
#include "core/ServerRefusal.h"
#include "core/Sql.h"
#include "core/WriterRowLock.h"
#include "elements/ElementEnumerator.h"
#include "elements/ElementStatements.h"

#include <QRegularExpression>

QString takeFreeName(EnumeratorSettings& enumerator, const QSet<QString>& held)
{
    while (held.contains(formatElementName(enumerator)))
        ++enumerator.counter;
    return takeElementName(enumerator);
}

QString freeTypedName(const QString& name, const QSet<QString>& held)
{
    if (!held.contains(name))
        return name;
    static const QRegularExpression lastNumber(QStringLiteral("^(.*?)(\\d+)$"));
    const QRegularExpressionMatch m = lastNumber.match(name);
    const QString stem = m.hasMatch() ? m.captured(1) : name;
    const int width = m.hasMatch() ? m.captured(2).size() : 1;
    qlonglong number = m.hasMatch() ? m.captured(2).toLongLong() : 0;
    QString candidate;
    do {
        ++number;
        candidate = stem + QString::number(number).rightJustified(width, QLatin1Char('0'));
    } while (held.contains(candidate));
    return candidate;
}

InsertionNameLock::InsertionNameLock(PGconn* conn, int kind, int positionId) : m_conn(conn), m_transaction(conn)
{
    const QString table = elementsql::elementTable(kind);
    if (!m_transaction.isOpen()) {
        m_error = m_transaction.refusal().words;
        return;
    }
    if (table.isEmpty()) {
        m_ok = true;
        return;
    }
    // The position's row, which only its writers may lock: a user who may
    // only read stalls nobody. Another writer holds it for one element's
    // rows; a wait longer than that names who holds it.
    const WriterRowLock lock = lockRowsForWriting(conn, QStringLiteral("positions"), QStringLiteral("position_id"),
                                                  {positionId}, kConnectionLockBound);
    if (!lock.locked) {
        m_error = lock.error.isEmpty()
                      ? QStringLiteral("элементы позиции сейчас записывает %1; элемент не записан, повторите вставку "
                                       "позже")
                            .arg(lock.holders)
                      : lock.error;
        return;
    }
    // The element table itself, which another writer may have locked whole
    // (LOCK TABLE, a maintenance statement): the same bound, the same naming.
    const WriterRowLock tableLock = lockTableForWriting(conn, table, kConnectionLockBound);
    if (!tableLock.locked) {
        m_error = tableLock.error.isEmpty()
                      ? QStringLiteral("таблицу элементов %1 сейчас занимает %2; элемент не записан, повторите "
                                       "вставку позже")
                            .arg(table, tableLock.holders)
                      : tableLock.error;
        return;
    }
    const sql::Result names = sql::execParams(
        conn, QStringLiteral("SELECT element_name FROM %1 WHERE position_id = $1").arg(sql::identifier(conn, table)),
        {positionId});
    if (!names.tuplesOk()) {
        m_error = writeRefusalText(conn, names);
        return;
    }
    for (int i = 0; i < names.rows(); ++i)
        m_names.insert(names.text(i, 0));
    m_ok = true;
}

bool InsertionNameLock::commit()
{
    if (m_transaction.commit())
        return true;
    m_error = m_transaction.refusal().words;
    return false;
}
