#include "measures/MeasureImportRun.h"

#include "core/ImportLostConnection.h"
#include "core/LockHolders.h"
#include "core/WriterRowLock.h"
#include "core/Sql.h"
#include "measures/BaseMeasure.h"
#include "measures/ExistingMeasureIds.h"
#include "measures/MeasureBatchArrays.h"
#include "measures/MeasureImportWriter.h"

#include <QHash>
#include <QPair>

#include <algorithm>
#include <memory>

MeasureImportRun::RowLine::RowLine(const QString& text) : m_text(text)
{
    // A text with one %1 and no other marker is put together from its two
    // parts; any other goes through QString::arg, as it always did.
    const int at = text.indexOf(QLatin1String("%1"));
    m_split = at >= 0 && text.count(QLatin1Char('%')) == 1 && !(at + 2 < text.size() && text.at(at + 2).isDigit());
    if (m_split) {
        m_before = text.left(at);
        m_after = text.mid(at + 2);
    }
}

void MeasureImportRun::RowLine::appendTo(QString& out, const QString& name) const
{
    if (!m_split) {
        out += m_text.arg(name);
        return;
    }
    out += m_before;
    out += name;
    out += m_after;
}

void MeasureImportRun::Lines::append(const Lines& lines)
{
    const int shift = m_text.size();
    // Appended to nothing, the text is shared rather than copied.
    m_text += lines.m_text;
    m_ends.reserve(m_ends.size() + lines.m_ends.size());
    for (int end : lines.m_ends)
        m_ends << shift + end;
}

void MeasureImportRun::Lines::clear()
{
    m_text.clear();
    m_ends.clear();
}

QStringList MeasureImportRun::Lines::list() const
{
    QStringList lines;
    lines.reserve(m_ends.size());
    int from = 0;
    for (int end : m_ends) {
        lines << m_text.mid(from, end - from);
        from = end;
    }
    return lines;
}

MeasureImportRun::MeasureImportRun(PGconn* conn, Texts texts, Question overwrite, int batchSize)
    : m_conn(conn), m_texts(std::move(texts)), m_rowDone(m_texts.rowDone), m_rowFailed(m_texts.rowFailed),
      m_batchSize(qMax(1, batchSize))
{
    m_overwrite.ask = std::move(overwrite);
}

void MeasureImportRun::setInvalidDataQuestion(std::function<bool(const BaseMeasure&)> isInvalid, Question ask)
{
    m_isInvalid = std::move(isInvalid);
    m_invalid.ask = std::move(ask);
}

void MeasureImportRun::setPrinter(std::function<void(const QString&)> print)
{
    m_print = std::move(print);
}

namespace {

// Records by their address in one sorted array: a file of 300,000 lines makes
// one allocation, not one node per record.
class RecordSet
{
public:
    template <class It>
    void insert(It first, It last)
    {
        m_records.insert(m_records.end(), first, last);
        std::sort(m_records.begin(), m_records.end());
        m_records.erase(std::unique(m_records.begin(), m_records.end()), m_records.end());
    }
    // Added one by one, then sorted once by finish() before the first count().
    void append(const BaseMeasure* record) { m_records.push_back(record); }
    void finish() { insert(m_records.end(), m_records.end()); }
    bool count(const BaseMeasure* record) const
    {
        return std::binary_search(m_records.begin(), m_records.end(), record);
    }
    bool empty() const { return m_records.empty(); }
    int size() const { return int(m_records.size()); }
    void clear() { m_records.clear(); }

private:
    std::vector<const BaseMeasure*> m_records;
};

// The pairs more than one of the records has, sorted.
std::vector<quint64> repeatedPairs(const QList<BaseMeasure*>& records)
{
    std::vector<quint64> pairs;
    pairs.reserve(size_t(records.size()));
    for (const BaseMeasure* r : records)
        pairs.push_back(elementCyclePair(r->elementId, r->cycleId));
    std::sort(pairs.begin(), pairs.end());
    std::vector<quint64> repeated;
    for (size_t i = 1; i < pairs.size(); ++i)
        if (pairs[i] == pairs[i - 1] && (repeated.empty() || repeated.back() != pairs[i]))
            repeated.push_back(pairs[i]);
    return repeated;
}

} // namespace

bool MeasureImportRun::decide(Asking& asking, const QStringList& names)
{
    if (asking.yesToAll)
        return true;
    if (asking.noToAll || !asking.ask)
        return false;
    switch (asking.ask(names)) {
    case Yes: return true;
    case YesToAll: asking.yesToAll = true; return true;
    case NoToAll: asking.noToAll = true; return false;
    default: return false;
    }
}

void MeasureImportRun::loadExisting(const QList<BaseMeasure*>& records)
{
    m_existing.clear();
    if (records.isEmpty())
        return;
    std::vector<Pair> keys;
    keys.reserve(size_t(records.size()));
    for (const BaseMeasure* r : records)
        keys.push_back(pairOf(r->elementId, r->cycleId));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    readStoredIds(keys, *records.first());
}

QString MeasureImportRun::readExisting(const QList<BaseMeasure*>& records)
{
    // A table of measurements kept whole by another session (LOCK TABLE, a
    // maintenance statement): whom the import waits for is said before the wait.
    if (m_print && !records.isEmpty() && !records.first()->measTable().isEmpty()) {
        const QString holders = wholeTableHoldersText(m_conn, {records.first()->measTable()});
        if (!holders.isEmpty())
            m_print(QStringLiteral("\nСохраненные измерения сейчас недоступны (%1): импорт ждет, пока их освободят.")
                        .arg(holders));
    }
    const sql::FailureWatch reading;
    loadExisting(records);
    if (!reading.failed() || connectionLost() || records.isEmpty())
        return QString();
    const QString table = records.first()->measTable();
    QString why = reading.message();
    // A wait beyond the bound names who keeps the table.
    if (why.contains(QStringLiteral("дольше допустимого ожидания"))) {
        const QString holders = tableHoldersText(m_conn, table);
        if (!holders.isEmpty())
            why = QStringLiteral("таблицу %1 сейчас занимает %2").arg(table, holders);
    }
    return QStringLiteral("\nИмпорт измерений не выполнен: сохраненные измерения не прочитаны (%1); ничего не "
                          "записано, повторите импорт позже.")
        .arg(why);
}

void MeasureImportRun::readStoredIds(const std::vector<Pair>& keys, const BaseMeasure& record)
{
    QVector<QPair<int, int>> pairs;
    pairs.reserve(int(keys.size()));
    for (Pair key : keys)
        pairs << qMakePair(int(quint32(key >> 32)), int(quint32(key)));
    ++m_statements;
    const auto stored = existingMeasureIds(m_conn, record.idColumn(), record.measTable(), pairs);
    // Room for the rows found, not for every pair asked about: a file of new rows keeps no table of them.
    m_existing.reserve(m_existing.size() + size_t(stored.size()));
    for (auto i = stored.constBegin(); i != stored.constEnd(); ++i)
        m_existing.emplace(pairOf(i.key().first, i.key().second), i.value());
}

QStringList MeasureImportRun::run(const QList<BaseMeasure*>& records)
{
    m_keepLines = true;
    write(records);
    m_keepLines = false;
    return m_lines.list();
}

void MeasureImportRun::write(const QList<BaseMeasure*>& records)
{
    m_overwrite.yesToAll = m_overwrite.noToAll = false;
    m_invalid.yesToAll = m_invalid.noToAll = false;
    m_written = 0;
    m_statements = 0;
    m_pending.clear();
    m_queuedUpdates.clear();
    m_pendingPairs.clear();
    m_groups.clear();
    m_sent.clear();
    m_copied.clear();
    m_repeated.clear();
    m_prepared = -1;
    m_columns = -1;
    m_copy.clear();
    m_lines.clear();
    m_lostLines.clear();
    m_held.clear();
    m_heldOthers.clear();
    m_heldTexts.clear();
    m_holding = false;
    m_passedOver.clear();
    m_stopped.clear();

    for (BaseMeasure* r : records) {
        if ((r->date.isNull() || !r->date.isValid()) && r->cycleId != -1)
            r->date = r->cycleMidDate();
    }
    // Every question is asked before the lock and the transaction: another
    // host's import of these cycles never waits for this user's answer. A
    // pair an earlier row of this run writes counts as stored.
    QString unread = readExisting(records);
    // Without the server no answer could be written: nothing is asked.
    if (connectionLost()) {
        addLines({importLostConnectionText(m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)) : QString())});
        return;
    }
    // Stored rows that could not be read are not taken for none: nothing is asked or written.
    if (!unread.isEmpty()) {
        addLines({unread});
        return;
    }
    QList<BaseMeasure*> chosen;
    chosen.reserve(records.size());
    RecordSet overwriting;
    {
        // The rows the kind calls invalid: one question for all of them.
        RecordSet invalid;
        QStringList invalidNames;
        if (m_isInvalid) {
            for (const BaseMeasure* record : records)
                if (record->hasWritableValues() && m_isInvalid(*record)) {
                    invalid.append(record);
                    invalidNames << record->elementName;
                }
            invalid.finish();
        }
        const bool takeInvalid = invalid.empty() || decide(m_invalid, invalidNames);
        // The rows that would overwrite a stored measurement, or one an
        // earlier row writes: one question for all of them. Whatever its
        // answer, the other rows are decided alike: a row asked about never
        // writes a pair first. Only a pair of more than one row can be
        // written by an earlier one: those alone are remembered as planned,
        // so that a file of 300,000 distinct pairs holds no set of them.
        m_repeated = repeatedPairs(records);
        const std::vector<Pair>& repeated = m_repeated;
        std::unordered_set<Pair> planned;
        QStringList overwriteNames;
        for (BaseMeasure* record : records) {
            // A line with a cell that is no one whole number is refused whole.
            if (!record->valueFault().isEmpty()) {
                m_passedOver << record;
                continue;
            }
            if (!record->hasWritableValues()) {
                chosen << record;
                continue;
            }
            if (!takeInvalid && invalid.count(record))
                continue;
            const Pair pair = pairOf(record->elementId, record->cycleId);
            if (m_existing.count(pair) || planned.count(pair)) {
                overwriting.append(record);
                overwriteNames << record->elementName;
            } else if (!record->isValid()) {
                m_passedOver << record;
                continue;
            }
            // A row no statement can carry is never written: a later row of
            // its pair is then a new one, as the row-by-row run finds it.
            if (record->insertsRow() && std::binary_search(repeated.cbegin(), repeated.cend(), pair))
                planned.insert(pair);
            chosen << record;
        }
        overwriting.finish();
        // Every row taken: the list given, shared rather than held twice.
        if (chosen.size() == records.size())
            chosen = records;
        if (!overwriting.empty() && !decide(m_overwrite, overwriteNames)) {
            QList<BaseMeasure*> kept;
            kept.reserve(chosen.size() - overwriting.size());
            for (BaseMeasure* record : qAsConst(chosen))
                if (!overwriting.count(record))
                    kept << record;
            chosen = kept;
            overwriting.clear();
        }
    }

    // Another import into the same cycles waits until this one has
    // committed, then finds its rows as stored ones: the locks come before
    // the reading, which runs inside the run's transaction.
    // Each cycle once: the writer locks the cycles, not the rows.
    QVector<int> cycles;
    for (const BaseMeasure* r : qAsConst(chosen))
        if (cycles.isEmpty() || cycles.last() != r->cycleId)
            cycles << r->cycleId;
    std::sort(cycles.begin(), cycles.end());
    cycles.erase(std::unique(cycles.begin(), cycles.end()), cycles.end());
    std::unique_ptr<MeasureImportWriter> locked;
    for (int attempt = 0;; ++attempt) {
        locked = std::make_unique<MeasureImportWriter>(m_conn, cycles, m_print);
        // Refused: said below, before anything is read or asked.
        if (!locked->refusal().isEmpty())
            break;
        unread = readExisting(chosen);
        if (!unread.isEmpty())
            break;
        // Rows another user stored while this one answered: they are asked
        // about with the lock given back, then the lock is taken again.
        // Only the stored pairs are looked for among the earlier rows: none other is kept.
        QList<BaseMeasure*> unasked;
        std::unordered_set<Pair> earlier;
        for (BaseMeasure* record : qAsConst(chosen)) {
            if (!record->hasWritableValues())
                continue;
            const Pair pair = pairOf(record->elementId, record->cycleId);
            if (!m_existing.count(pair))
                continue;
            if (!earlier.count(pair) && !overwriting.count(record))
                unasked << record;
            earlier.insert(pair);
        }
        if (unasked.isEmpty() || !m_overwrite.ask || attempt >= 2)
            break;
        locked.reset();
        QStringList names;
        for (const BaseMeasure* record : qAsConst(unasked))
            names << record->elementName;
        if (decide(m_overwrite, names)) {
            overwriting.insert(unasked.cbegin(), unasked.cend());
        } else {
            const std::unordered_set<const BaseMeasure*> left(unasked.cbegin(), unasked.cend());
            chosen.erase(std::remove_if(chosen.begin(), chosen.end(),
                                        [&](const BaseMeasure* record) { return left.count(record) > 0; }),
                         chosen.end());
        }
    }
    if (!unread.isEmpty()) {
        addLines({unread});
        return;
    }
    MeasureImportWriter& writer = *locked;
    QStringList tables;
    for (const BaseMeasure* record : qAsConst(chosen))
        if (record->hasWritableValues() && !record->measTable().isEmpty() && !tables.contains(record->measTable()))
            tables << record->measTable();
    if (!writer.takeTables(tables)) {
        addLines({QStringLiteral("\nИмпорт измерений не выполнен: %1.").arg(writer.refusal())});
        return;
    }
    m_holding = writer.inTransaction();
    // A line a row, held until the commit: room for them all at once.
    if (m_holding)
        m_held.reserve(size_t(chosen.size()) + 16);
    lockElementRows(writer, chosen);

    int left = chosen.size();
    for (BaseMeasure* record : qAsConst(chosen)) {
        if (!m_stopped.isEmpty())
            break;
        --left;
        // A missing value or date never reaches the server: the row fails alone.
        if (!record->hasWritableValues()) {
            m_pending.append(Job{record, -1, false, false, false, {}, {}, -1});
            continue;
        }
        const Pair pair = pairOf(record->elementId, record->cycleId);
        // A later overwrite of the row a queued overwrite writes takes that
        // job's place in the batch: the earlier values reach the server only
        // if it refuses the batch (every row is then written alone, in order).
        // A file that repeats a mark's line 300,000 times thus sends a few
        // statements instead of one round trip per line.
        const auto queued = m_queuedUpdates.find(pair);
        if (queued != m_queuedUpdates.end() && overwriting.count(record)) {
            record->exists = true;
            Job job{record, m_pending[queued->second].updateId, true, false, false, {}, {}, -1};
            job.carried = std::move(m_pending[queued->second].carried);
            job.carried << queued->second;
            m_pending[queued->second].carried.clear();
            m_pending[queued->second].carriedBy = m_pending.size();
            queued->second = m_pending.size();
            m_pending.append(std::move(job));
            if (m_pending.size() >= batchLimit(left))
                flush(writer, false);
            continue;
        }
        // A pair an earlier row of this run writes is decided once that row is written.
        if (m_pendingPairs.count(pair))
            flush(writer, true);
        if (m_copied.count(pair))
            readCopiedIds(writer, *record);
        const auto found = m_existing.find(pair);
        const int existingId = found == m_existing.end() ? -1 : found->second;
        if (existingId != -1) {
            record->exists = true;
            // Stored by another user while this one was answering: it was
            // not asked about overwriting that row, so it stays.
            if (!overwriting.count(record)) {
                addLines({QStringLiteral("\nИзмерение %1 в этом цикле записал другой пользователь во время импорта: "
                                         "строка не перезаписана").arg(record->elementName)});
                continue;
            }
        } else if (!record->isValid()) {
            // Without its element, device, cycle or performer a row has no insert.
            m_passedOver << record;
            continue;
        }
        if (existingId != -1)
            m_queuedUpdates[pair] = m_pending.size();
        m_pending.append(Job{record, existingId, true, false, false, {}, {}, -1});
        m_pendingPairs.insert(pair);
        if (m_pending.size() >= batchLimit(left))
            flush(writer, false);
    }
    flush(writer, true);

    QString error;
    const bool committed = writer.commit(&error);
    m_holding = false;
    if (!committed) {
        // Nothing of the transaction is stored: no row is said to be.
        m_written = 0;
        m_held.clear();
        m_heldOthers.clear();
        m_heldTexts.clear();
        if (connectionLost()) {
            m_lostLines.clear();
            addLines({importLostConnectionText(error)});
            return;
        }
        addLines({m_texts.commitFailed.arg(error),
                  QStringLiteral("\nИмпорт измерений не выполнен: ни одно измерение не записано, база данных не "
                                 "изменилась")});
        return;
    }
    // What told the rows' pairs apart is not needed once they are stored:
    // given back before their lines are made.
    forgetPairs();
    // The rows' lines name their records from the held lines alone.
    const int given = chosen.size();
    chosen = QList<BaseMeasure*>();
    printHeld();
    addLines({summary(given)});
}

void MeasureImportRun::forgetPairs()
{
    std::unordered_map<Pair, int>().swap(m_existing);
    std::unordered_set<Pair>().swap(m_pendingPairs);
    std::unordered_map<Pair, int>().swap(m_queuedUpdates);
    std::unordered_set<Pair>().swap(m_copied);
    std::vector<Pair>().swap(m_repeated);
}

bool MeasureImportRun::isRepeated(Pair pair) const
{
    return std::binary_search(m_repeated.cbegin(), m_repeated.cend(), pair);
}

QString MeasureImportRun::summary(int given) const
{
    const QString leftOut = m_leftOut ? m_leftOut(m_passedOver) : QString();
    const int notWritten = qMax(0, given - m_written);
    if (!m_stopped.isEmpty())
        return QStringLiteral("Импорт измерений прерван: %1. В базе данных создано (обновлено) измерений - %2 из %3; "
                              "остальные %4 не записаны, повторите импорт, когда сервер будет доступен")
                   .arg(m_stopped)
                   .arg(m_written)
                   .arg(given)
                   .arg(notWritten)
               + leftOut;
    if (m_written > 0 && notWritten > 0)
        return QStringLiteral("Импорт измерений завершен. В базе данных создано (обновлено) измерений - %1 из %2; "
                              "не записано - %3 ")
                   .arg(m_written)
                   .arg(given)
                   .arg(notWritten)
               + leftOut;
    if (m_written > 0)
        return QStringLiteral("Импорт измерений завершен. В базе данных создано (обновлено) измерений - %1 ").arg(m_written) +
               leftOut;
    return QStringLiteral("Импорт измерений завершен. Ничего не изменилось") + leftOut;
}

int MeasureImportRun::batchLimit(int left) const
{
    // Towards the end half of the rows that remain: the lines of a batch are
    // printed while the server writes the next one, and those of the last,
    // printed once it is written, are few. Never under a thousand rows: each
    // statement costs the server about a millisecond whatever its rows, more
    // than printing a thousand lines.
    constexpr int kSmallest = 1000;
    return qMin(m_batchSize, qMax(kSmallest, (m_pending.size() + left) / 2));
}

void MeasureImportRun::lockElementRows(MeasureImportWriter& writer, const QList<BaseMeasure*>& records)
{
    // Each new row's reference holds its element's row (FOR KEY SHARE) until
    // commit. Taken here all at once in id order, as a deletion of elements
    // takes them, the deletion waits for the import or the import for the
    // deletion; taken row by row in the file's order, the two could each hold
    // a row the other needs.
    // The ids gathered a row at a time, then sorted and made distinct: a
    // file of 300,000 rows holds no tree of them, nor a text a number.
    QVector<int> ids;
    QString table;
    for (const BaseMeasure* r : records)
        if (r->hasWritableValues() && r->elementId > 0 && !r->elementTable().isEmpty()) {
            ids << r->elementId;
            table = r->elementTable();
        }
    if (ids.isEmpty())
        return;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // Held while the statement is sent: the room of the distinct ids alone.
    ids.squeeze();
    ++m_statements;
    writer.alsoWaitsFor(table);
    // Joined to the list rather than matched against it: the planner weighs
    // no id on its own, a part of the statement's time at 10^5 elements. The
    // ids are distinct, so each row is taken once, still in id order; the
    // rows held are counted by the server, not sent back one by one.
    writer.writeRow(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 e JOIN unnest('%2'::integer[]) AS "
                                   "w(element_id) USING (element_id) ORDER BY element_id FOR KEY SHARE OF e) AS held")
                        .arg(sql::identifier(m_conn, table), sql::integerArray(ids)));
    // Elements kept by another user beyond the bound: no row is sent.
    if (m_stopped.isEmpty())
        m_stopped = writer.stopped();
}

namespace {

QStringList columnsOf(const BaseMeasure& record)
{
    QStringList columns;
    for (const QString& column : record.rowColumns().split(QLatin1Char(','), Qt::SkipEmptyParts))
        columns << column.trimmed();
    return columns;
}

} // namespace

QByteArray MeasureImportRun::copyStatement(const BaseMeasure& record)
{
    const QStringList columns = columnsOf(record);
    m_columns = columns.size();
    if (columns.isEmpty())
        return QByteArray();
    QStringList names;
    for (const QString& column : columns)
        names << sql::identifier(m_conn, column);
    return (QStringLiteral("COPY ") + sql::identifier(m_conn, record.measTable()) + QStringLiteral(" (") +
            names.join(QLatin1Char(',')) + QStringLiteral(") FROM STDIN") + MeasureCopyRows::copyOptions())
        .toUtf8();
}

bool MeasureImportRun::prepareUpdates(MeasureImportWriter& writer, const BaseMeasure& record)
{
    const QStringList columns = columnsOf(record);
    if (columns.isEmpty())
        return false;
    // The array type of each column, so that the server reads every value as
    // the column's own type. An unknown table gives no row, not a refusal
    // that would end the transaction.
    ++m_statements;
    const sql::Result types = sql::execParams(m_conn,
        QStringLiteral("SELECT a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_attribute a"
                       " WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped"),
        {sql::identifier(m_conn, record.measTable())});
    QHash<QString, QString> typeOf;
    for (int i = 0; i < types.rows(); ++i)
        typeOf.insert(types.text(i, 0), types.text(i, 1));
    if (!typeOf.contains(record.idColumn()))
        return false;
    // The ids come first: $1, the values $2 on.
    QStringList names, fields;
    QStringList arrays{QStringLiteral("$1::%1[]").arg(typeOf.value(record.idColumn()))};
    for (int i = 0; i < columns.size(); ++i) {
        if (!typeOf.contains(columns[i]))
            return false;
        names << sql::identifier(m_conn, columns[i]);
        arrays << QStringLiteral("$%1::%2[]").arg(i + 2).arg(typeOf.value(columns[i]));
        fields << QStringLiteral("v.") + names.last();
    }
    const QString table = sql::identifier(m_conn, record.measTable());
    const QString id = sql::identifier(m_conn, record.idColumn());
    const QString list = names.join(QLatin1Char(','));
    const QString update = QStringLiteral("UPDATE ") + table + QStringLiteral(" AS m SET (") + list +
                           QStringLiteral(") = ROW(") + fields.join(QLatin1Char(',')) + QStringLiteral(") FROM unnest(") +
                           arrays.join(QLatin1Char(',')) + QStringLiteral(") AS v(") + id + QLatin1Char(',') +
                           list + QStringLiteral(") WHERE m.") + id + QStringLiteral(" = v.") + id;
    // A name of its own on the connection, whatever ran on it before.
    static int runs = 0;
    m_updateName = "velka_import_" + QByteArray::number(++runs) + "_update";
    ++m_statements;
    return writer.prepare(m_updateName, update);
}

void MeasureImportRun::readCopiedIds(MeasureImportWriter& writer, const BaseMeasure& record)
{
    receiveAll(writer);
    finishGroups();
    const std::vector<Pair> keys(m_copied.begin(), m_copied.end());
    m_copied.clear();
    readStoredIds(keys, record);
}

void MeasureImportRun::flush(MeasureImportWriter& writer, bool wait)
{
    // Without a transaction of its own a refused statement undoes nothing
    // else: each is written before the next one is sent.
    if (!writer.inTransaction())
        wait = true;
    if (!m_pending.isEmpty()) {
        m_groups.push_back(std::make_unique<Group>());
        Group& group = *m_groups.back();
        group.jobs = std::move(m_pending);
        m_pending.clear();
        m_queuedUpdates.clear();
        if (!m_stopped.isEmpty()) {
            QVector<int> all;
            for (int i = 0; i < group.jobs.size(); ++i)
                all << i;
            stop(group, all);
        }
        const Job* firstWritable = nullptr;
        bool overwrites = false;
        for (const Job& job : qAsConst(group.jobs)) {
            if (job.writable) {
                firstWritable = firstWritable ? firstWritable : &job;
                overwrites = overwrites || job.updateId != -1;
            }
        }
        if (firstWritable && m_columns == -1)
            m_copy = copyStatement(*firstWritable->record);
        if (overwrites && m_prepared == -1) {
            // The statements that prepare it go to a connection that has answered everything.
            receiveAll(writer);
            m_prepared = prepareUpdates(writer, *firstWritable->record) ? 1 : 0;
        }
        Sent inserts{&group, false, true, {}, {}};
        Sent updates{&group, true, false, {}, {}};
        QVector<int> alone;
        MeasureCopyRows insertRows(m_columns);
        MeasureBatchArrays updateValues(m_columns, true);
        for (int i = 0; i < group.jobs.size(); ++i) {
            const Job& job = group.jobs[i];
            if (!job.writable || job.carriedBy != -1 || job.stopped)
                continue;
            if (job.updateId == -1 && !m_copy.isEmpty() && insertRows.add(job.record->rowValues()))
                inserts.jobs << i;
            else if (job.updateId != -1 && m_prepared == 1 && updateValues.add(job.record->rowValues(), job.updateId))
                updates.jobs << i;
            else
                alone << i;
        }
        if (!alone.isEmpty()) {
            receiveAll(writer);
            rowByRow(writer, group, alone);
        }
        if (!m_stopped.isEmpty()) {
            stop(group, inserts.jobs);
            stop(group, updates.jobs);
        }
        if (!inserts.jobs.isEmpty() && m_stopped.isEmpty()) {
            inserts.params = {insertRows.text()};
            send(writer, std::move(inserts));
        }
        if (!updates.jobs.isEmpty() && m_stopped.isEmpty()) {
            updates.params = updateValues.arrays();
            send(writer, std::move(updates));
        }
    }
    // The server goes on with the newest batch while the oldest are taken.
    while (!m_sent.empty() && (wait || m_sent.front().group != m_groups.back().get()))
        receive(writer);
    finishGroups();
}

void MeasureImportRun::send(MeasureImportWriter& writer, Sent sent)
{
    // A COPY has the connection to itself: what was sent before it, or a COPY
    // before what follows, is answered first.
    if (!m_sent.empty() && (sent.copy || m_sent.back().copy))
        receiveAll(writer);
    ++m_statements;
    ++sent.group->waiting;
    transmit(writer, sent);
    m_sent.push_back(std::move(sent));
    if (!writer.inTransaction())
        receive(writer);
}

void MeasureImportRun::transmit(MeasureImportWriter& writer, const Sent& sent)
{
    if (sent.copy)
        writer.sendCopy(m_copy, sent.params.value(0));
    else
        writer.send(m_updateName, sent.params);
}

void MeasureImportRun::receiveAll(MeasureImportWriter& writer)
{
    while (!m_sent.empty())
        receive(writer);
}

void MeasureImportRun::receive(MeasureImportWriter& writer)
{
    Sent sent = std::move(m_sent.front());
    m_sent.pop_front();
    sql::Result result;
    QString error;
    int notRun = 0;
    if (writer.receive(&result, &error, &notRun)) {
        for (int i : qAsConst(sent.jobs)) {
            Job& job = sent.group->jobs[i];
            job.written = true;
            for (int carried : qAsConst(job.carried))
                sent.group->jobs[carried].written = true;
            // The ids the new rows got are read when a later row of the same element and cycle meets them:
            // only a pair more than one row has can be met again.
            if (sent.copy && isRepeated(pairOf(job.record->elementId, job.record->cycleId)))
                m_copied.insert(pairOf(job.record->elementId, job.record->cycleId));
        }
    } else {
        // Those sent after it did not run: they go again once its rows are written one by one.
        std::deque<Sent> again;
        for (int i = 0; i < notRun && !m_sent.empty(); ++i) {
            again.push_back(std::move(m_sent.front()));
            m_sent.pop_front();
        }
        if (m_stopped.isEmpty() && writer.stopped().isEmpty())
            rowByRow(writer, *sent.group, sent.jobs);
        else
            stop(*sent.group, sent.jobs);
        if (!m_stopped.isEmpty() || !writer.stopped().isEmpty()) {
            // The server itself failed: nothing more is sent.
            m_stopped = writer.stopped();
            for (Sent& next : again) {
                stop(*next.group, next.jobs);
                --next.group->waiting;
            }
            again.clear();
        }
        for (Sent& next : again) {
            transmit(writer, next);
            ++m_statements;
            m_sent.push_back(std::move(next));
        }
    }
    --sent.group->waiting;
}

void MeasureImportRun::finishGroups()
{
    while (!m_groups.empty() && m_groups.front()->waiting == 0) {
        const Group& group = *m_groups.front();
        Lines lines;
        // Once the connection is gone every further row fails for that one
        // reason: the run says so once at its end instead of row by row.
        const bool lost = connectionLost();
        // Rows of a transaction not committed yet are said to be imported once it is.
        const bool held = m_holding && !lost;
        Lines& to = lost ? m_lostLines : lines;
        for (const Job& job : group.jobs) {
            if (job.written || !job.stopped) {
                const QString reason = job.written || !job.reason.isEmpty()
                    ? job.reason
                    : QStringLiteral("в строке нет значений, которые можно записать");
                if (held)
                    hold(job.record, job.written, reason);
                else
                    appendRowLine(to, *job.record, job.written, reason);
            }
            if (job.written)
                ++m_written;
            if (job.writable)
                m_pendingPairs.erase(pairOf(job.record->elementId, job.record->cycleId));
        }
        m_groups.pop_front();
        addLines(lines);
    }
}

void MeasureImportRun::appendRowLine(Lines& to, const BaseMeasure& record, bool written, const QString& reason) const
{
    QString& line = to.open();
    if (written) {
        m_rowDone.appendTo(line, record.elementName);
    } else {
        m_rowFailed.appendTo(line, record.elementName);
        line += QStringLiteral(": ");
        line += reason;
    }
    to.close();
}

void MeasureImportRun::printHeld()
{
    // About the characters of a piece: a file of 300,000 rows never has all its lines as one text.
    constexpr int kPiece = 1 << 16;
    Lines piece;
    const QString none;
    size_t odd = 0;
    for (size_t at = 0; at < m_held.size(); ++at) {
        // A line that is not a row written says so in its entry among the others.
        HeldOther held{at, -1, true};
        if (odd < m_heldOthers.size() && m_heldOthers[odd].at == at)
            held = m_heldOthers[odd++];
        const QString& text = held.text < 0 ? none : m_heldTexts[size_t(held.text)];
        if (m_held[at])
            appendRowLine(piece, *m_held[at], held.written, text);
        else
            piece.append(text);
        if (piece.text().size() >= kPiece) {
            addLines(piece);
            piece.clear();
        }
    }
    addLines(piece);
    std::vector<const BaseMeasure*>().swap(m_held);
    std::vector<HeldOther>().swap(m_heldOthers);
    std::vector<QString>().swap(m_heldTexts);
}

void MeasureImportRun::hold(const BaseMeasure* record, bool written, const QString& text)
{
    if (!record || !written || !text.isEmpty()) {
        HeldOther other{m_held.size(), -1, written};
        if (!text.isEmpty()) {
            other.text = int(m_heldTexts.size());
            m_heldTexts.push_back(text);
        }
        m_heldOthers.push_back(other);
    }
    m_held.push_back(record);
}

void MeasureImportRun::rowByRow(MeasureImportWriter& writer, Group& group, const QVector<int>& given)
{
    // Each row alone: those an overwrite carried too, in row order.
    QVector<int> jobs = given;
    for (int i : given)
        jobs += group.jobs[i].carried;
    std::sort(jobs.begin(), jobs.end());
    QStringList statements;
    statements.reserve(jobs.size());
    for (int i : jobs) {
        Job& job = group.jobs[i];
        statements << (job.updateId == -1 ? job.record->insertSql() : job.record->updateSql(job.updateId));
    }
    std::vector<sql::Result> results;
    QVector<bool> ok;
    QStringList errors;
    m_statements += statements.size();
    writer.writeBatch(statements, &results, &ok, &errors);
    for (int k = 0; k < jobs.size(); ++k) {
        Job& job = group.jobs[jobs[k]];
        job.written = ok[k] && !statements[k].isEmpty();
        job.reason = errors.value(k);
        // Not sent: the server itself failed at an earlier row.
        job.stopped = !ok[k] && job.reason.isEmpty() && !writer.stopped().isEmpty();
        if (!job.written || job.updateId != -1 || results[size_t(k)].rows() == 0)
            continue;
        m_existing.emplace(pairOf(job.record->elementId, job.record->cycleId), results[size_t(k)].toInt(0, 0));
    }
    if (m_stopped.isEmpty())
        m_stopped = writer.stopped();
}

void MeasureImportRun::stop(Group& group, const QVector<int>& jobs)
{
    for (int i : jobs) {
        Job& job = group.jobs[i];
        for (int carried : qAsConst(job.carried))
            group.jobs[carried].stopped = true;
        job.stopped = true;
    }
}

bool MeasureImportRun::connectionLost() const { return !m_conn || PQstatus(m_conn) != CONNECTION_OK; }

void MeasureImportRun::addLines(const QStringList& lines)
{
    Lines taken;
    for (const QString& line : lines)
        taken.append(line);
    addLines(taken);
}

void MeasureImportRun::addLines(const Lines& lines)
{
    if (lines.isEmpty())
        return;
    if (m_holding) {
        for (const QString& line : lines.list())
            hold(nullptr, false, line);
        return;
    }
    // Printed, the lines are the printer's: the run keeps them only to return them.
    if (m_keepLines || !m_print)
        m_lines.append(lines);
    if (m_print)
        m_print(lines.text());
}
