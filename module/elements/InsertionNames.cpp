#include "elements/InsertionNames.h"

#include "core/LockHolders.h"
#include "core/ServerRefusal.h"
#include "core/Sql.h"
#include "core/WriterRowLock.h"
#include "elements/ElementEnumerator.h"
#include "elements/ElementStatements.h"

#include <QRegularExpression>

namespace {

// The first batch of candidates asked about, and the largest: a free first
// candidate costs one question of a few names; a long run of held ones costs
// a question for every doubling of it.
constexpr int kFirstBatch = 8;
constexpr int kLargestBatch = 4096;

// The first step whose candidate is not held; none when `held` could not tell.
std::optional<qlonglong> firstFreeStep(const std::function<QString(qlonglong)>& candidate, const HeldNames& held)
{
    int batch = kFirstBatch;
    for (qlonglong from = 0;; from += batch, batch = qMin(batch * 2, kLargestBatch)) {
        QStringList names;
        names.reserve(batch);
        for (qlonglong step = from; step < from + batch; ++step)
            names << candidate(step);
        QSet<QString> taken;
        if (!held(names, &taken))
            return std::nullopt;
        for (int i = 0; i < names.size(); ++i)
            if (!taken.contains(names[i]))
                return from + i;
    }
}

} // namespace

HeldNames heldIn(const QSet<QString>& names)
{
    return [names](const QStringList& candidates, QSet<QString>* held) {
        for (const QString& name : candidates)
            if (names.contains(name))
                held->insert(name);
        return true;
    };
}

std::optional<QString> takeFreeName(EnumeratorSettings& enumerator, const HeldNames& held)
{
    const auto candidate = [&enumerator](qlonglong step) {
        EnumeratorSettings later = enumerator;
        later.counter += int(step);
        return formatElementName(later);
    };
    const std::optional<qlonglong> step = firstFreeStep(candidate, held);
    if (!step)
        return std::nullopt;
    enumerator.counter += int(*step);
    return takeElementName(enumerator);
}

std::optional<QString> freeTypedName(const QString& name, const HeldNames& held)
{
    static const QRegularExpression lastNumber(QStringLiteral("^(.*?)(\\d+)$"));
    const QRegularExpressionMatch m = lastNumber.match(name);
    const QString stem = m.hasMatch() ? m.captured(1) : name;
    const int width = m.hasMatch() ? m.captured(2).size() : 1;
    const qlonglong number = m.hasMatch() ? m.captured(2).toLongLong() : 0;
    const auto candidate = [&](qlonglong step) {
        return step == 0 ? name : stem + QString::number(number + step).rightJustified(width, QLatin1Char('0'));
    };
    const std::optional<qlonglong> step = firstFreeStep(candidate, held);
    if (!step)
        return std::nullopt;
    return candidate(*step);
}

InsertionNameLock::InsertionNameLock(PGconn* conn, int kind, int positionId)
    : m_conn(conn), m_transaction(conn), m_table(elementsql::elementTable(kind)), m_positionId(positionId)
{
    const QString& table = m_table;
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
    m_ok = true;
}

bool InsertionNameLock::heldAmong(const QStringList& candidates, QSet<QString>* held)
{
    if (!m_ok)
        return false;
    if (m_table.isEmpty() || candidates.isEmpty())
        return true;
    const sql::Result names = sql::execParams(
        m_conn,
        QStringLiteral("SELECT element_name FROM %1 WHERE position_id = $1 AND element_name = ANY($2::text[])")
            .arg(sql::identifier(m_conn, m_table)),
        {m_positionId, sql::textArray(candidates)});
    if (!names.tuplesOk()) {
        m_error = writeRefusalText(m_conn, names);
        return false;
    }
    for (int i = 0; i < names.rows(); ++i)
        held->insert(names.text(i, 0));
    return true;
}

bool InsertionNameLock::commit()
{
    if (m_transaction.commit())
        return true;
    m_error = m_transaction.refusal().words;
    return false;
}
