#include "exchange/ElementImportRun.h"

#include "core/ProjectContext.h"
#include "core/HostOutput.h"
#include "core/ImportLostConnection.h"
#include "core/ServerRefusal.h"
#include "core/Sql.h"
#include "core/TextNumbers.h"
#include "elements/AttributeNumber.h"
#include "elements/ElementRecord.h"
#include "elements/ElementStatements.h"
#include "elements/SqlTransaction.h"
#include "exchange/PositionNames.h"
#include "nrxdbgate/NrxDbGate.h"

#include <cmath>

namespace {

const QString kAngle = QStringLiteral("Угол1");

void turnPair(ElementRecord& record, const QString& xName, const QString& yName, double angle)
{
    if (!record.hasDynProperty(xName) || !record.hasDynProperty(yName))
        return;
    McGeVector2d offset(realOrZero(record.dynProperties.value(xName)), realOrZero(record.dynProperties.value(yName)));
    offset.rotateBy(angle);
    record.setDynProperty(xName, QString::number(offset.x, 'f', 4));
    record.setDynProperty(yName, QString::number(offset.y, 'f', 4));
}

// A name in its position as one number, beside the places' cells.
quint64 keyOfName(int positionId, const QString& name)
{
    return (quint64(qHash(name, uint(positionId))) << 32) | quint32(positionId);
}

QString notWritten(const QString& name, const QString& error)
{
    return QStringLiteral("\n Элемент %1 не записан в базу данных: %2\n").arg(name, error);
}

} // namespace

double setMarkerAngle(ElementRecord& record, double angle)
{
    if (!record.hasDynProperty(kAngle))
        return 0;
    const double stored = realOrZero(record.dynProperties.value(kAngle));
    // An angle written as the stored one would be keeps its stored text: set again in this
    // notation ("0" as "0.000000") the props row would be rewritten, and logged, for the same value.
    const QString text = QString::number(angle, 'f', 6);
    if (text == QString::number(stored, 'f', 6))
        return 0;
    record.setDynProperty(kAngle, text);
    return angle - stored;
}

void turnLabelOffsets(ElementRecord& record, double change, int burialSign)
{
    if (change == 0)
        return;
    turnPair(record, QStringLiteral("Положение2 X"), QStringLiteral("Положение2 Y"), -change);
    turnPair(record, QStringLiteral("Заглубление X"), QStringLiteral("Заглубление Y"), burialSign * change);
}

ElementImportRun::ElementImportRun(PGconn* conn, Settings settings, Ask ask, int batchSize)
    : m_conn(conn), m_settings(std::move(settings)), m_prototype(kindIndexOfCode(m_settings.typeId)), m_ask(std::move(ask)),
      m_positions(conn), m_batch(conn, m_prototype.kind), m_batchSize(qMax(1, batchSize))
{
    // A session the server dropped since the project was loaded is opened again before any row
    // is read: the run writes on the connection it was given.
    projectContext().checkConnection();
}

RowsRead<ReadDone> ElementImportRun::readElementsOf(int positionId)
{
    if (m_elements.contains(positionId))
        return ReadDone();
    finishSent();
    QVector<StoredElement> elements;
    // In a savepoint of its own: a refusal leaves the run's transaction able to ask who holds the rows.
    const sql::Result r = sql::execKeepingTransaction(
        m_conn, QStringLiteral("SELECT element_id, element_name, x, y,z from %1 where position_id=$1").arg(m_settings.elementTable),
        {positionId});
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(m_conn, r);
    elements.reserve(r.rows());
    for (int i = 0; i < r.rows(); ++i)
        elements.append({r.toInt(i, 0), r.text(i, 1), r.toDouble(i, 2), r.toDouble(i, 3), r.toDouble(i, 4)});
    m_elements.insert(positionId, ElementMatchIndex(elements));
    return ReadDone();
}

ElementMatchIndex& ElementImportRun::elementsOf(int positionId)
{
    return m_elements[positionId];
}

bool ElementImportRun::resolvePosition(ImportRow& row)
{
    if (row.positionId != -1)
        return true;
    if (m_failedPositions.contains(row.positionName))
        return false;
    const auto known = m_positionIds.constFind(row.positionName);
    if (known != m_positionIds.cend()) {
        row.positionId = known.value();
        return true;
    }
    finishSent();
    const RowsRead<int> found = m_positions.idOf(row.positionName);
    // A position that could not be read is not created again under its name.
    if (!found) {
        m_failedPositions.insert(row.positionName, found.why());
        say(QStringLiteral("\n Позиция %1 не прочитана из базы данных: %2\n").arg(row.positionName, found.why()));
        return false;
    }
    row.positionId = *found;
    if (row.positionId != -1) {
        m_positionIds.insert(row.positionName, row.positionId);
        return true;
    }
    QString error;
    int created = -1;
    if (m_positions.create(row.positionName, m_settings.subobjectId, &created, &error)) {
        row.positionId = created;
        m_positionIds.insert(row.positionName, created);
        return true;
    }
    m_failedPositions.insert(row.positionName, error);
    say(QStringLiteral("\n Позиция %1 не создана: %2\n").arg(row.positionName, error));
    return false;
}

bool ElementImportRun::loadRecord(int positionId, int elementId, ElementRecord* record)
{
    if (!m_recordsRead.contains(positionId)) {
        finishSent();
        m_recordsRead.insert(positionId);
        const QString statement = elementsql::loadOfPosition(m_prototype.kind, positionId);
        const sql::Result r = statement.isEmpty() ? sql::Result() : sql::exec(m_conn, statement);
        for (int i = 0; r.tuplesOk() && i < r.rows(); ++i) {
            ElementRecord stored = m_prototype;
            stored.loadFromRow(r, i);
            m_records.insert(r.toInt(i, 0), stored);
        }
    }
    // A record is taken once: an element updated or inserted by this run is
    // read again from the database.
    const auto found = m_records.find(elementId);
    if (found == m_records.end()) {
        finishSent();
        return record->loadFromDb(elementId);
    }
    *record = found.value();
    m_records.erase(found);
    return true;
}

void ElementImportRun::say(const QString& line)
{
    Job job;
    job.line = line;
    m_jobs.push_back(std::move(job));
}

void ElementImportRun::noteWaiting(int positionId, const QString& name, double x, double y, double z)
{
    m_waiting.keys.insert(keyOfName(positionId, name));
    m_waiting.keys.insert(placeCell(positionId, x, y, z));
}

bool ElementImportRun::Waiting::touches(const ImportRow& row) const
{
    if (writes == 0)
        return false;
    if (keys.contains(keyOfName(row.positionId, row.name)))
        return true;
    for (quint64 cell : placeCellsNear(row.positionId, row.x, row.y, row.z))
        if (keys.contains(cell))
            return true;
    return false;
}

bool ElementImportRun::touchesWaitingWrite(const ImportRow& row) const
{
    return m_waiting.touches(row) || m_waitingSent.touches(row);
}

void ElementImportRun::updateElement(const ImportRow& row, int elementId, const QString& line)
{
    ElementRecord record = m_prototype;
    if (!loadRecord(row.positionId, elementId, &record)) {
        say(line);
        return;
    }
    record.x = row.x;
    record.y = row.y;
    record.z = row.z;
    record.h = row.height;
    record.positionId = row.positionId;
    if (m_settings.tsgMode) {
        record.catalogId = m_settings.runCatalogId;
        record.e = row.e;
        record.setAttribute(QStringLiteral("h"), attributeNumberText(row.height, 4));
        record.setAttribute(QStringLiteral("de"), attributeNumberText(row.e, 4));
        record.setAttribute(QStringLiteral("z"), attributeNumberText(row.z, 4));
    }
    record.setAttribute(QStringLiteral("name"), row.name);
    record.setAttribute(QStringLiteral("element_id"), QString::number(elementId));
    if (!std::isinf(row.rotation)) {
        turnLabelOffsets(record, setMarkerAngle(record, row.rotation - record.blockRotation), +1);
    }
    Job job;
    job.line = line;
    job.write = std::make_unique<ElementWrite>(std::move(record));
    job.write->elementId = elementId;
    job.write->positionId = row.positionId;
    // A name another element of the position holds is refused when written
    // alone; in one statement with a later row that frees it, it would land.
    job.write->alone = elementsOf(row.positionId).nameHeldByOther(row.name, elementId);
    if (job.write->alone)
        flush();
    ElementMatchIndex& elements = elementsOf(row.positionId);
    const int at = elements.indexOfId(elementId);
    if (at >= 0) {
        job.before = elements.at(at);
        noteWaiting(row.positionId, job.before.name, job.before.x, job.before.y, job.before.z);
        elements.set(at, {elementId, row.name, row.x, row.y, row.z});
    }
    noteWaiting(row.positionId, row.name, row.x, row.y, row.z);
    m_jobs.push_back(std::move(job));
    ++m_waiting.writes;
    if (m_jobs.back().write->alone)
        flush();
}

void ElementImportRun::insertElement(const ImportRow& row, const QString& line)
{
    ElementRecord record = m_prototype;
    record.setAttribute(QStringLiteral("name"), row.name);
    record.x = row.x;
    record.y = row.y;
    record.z = row.z;
    if (!std::isinf(row.rotation))
        record.setDynProperty(kAngle, QString::number(row.rotation, 'f', 6));
    if (m_settings.tsgMode) {
        record.e = row.e;
        record.catalogId = row.catalogId;
    }
    Job job;
    job.line = line;
    job.write = std::make_unique<ElementWrite>(std::move(record));
    job.write->e = row.e;
    job.write->catalogId = row.catalogId;
    job.write->positionId = row.positionId;
    job.write->height = row.height;
    job.inserts = true;
    job.before = {-1, row.name, row.x, row.y, row.z};
    job.at = elementsOf(row.positionId).append(job.before);
    noteWaiting(row.positionId, row.name, row.x, row.y, row.z);
    m_jobs.push_back(std::move(job));
    ++m_waiting.writes;
}

void ElementImportRun::flush(bool wait)
{
    if (m_waiting.writes > 0) {
        QVector<ElementWrite*> writes;
        writes.reserve(m_waiting.writes);
        for (const Job& job : m_jobs)
            if (job.write)
                writes << job.write.get();
        // One batch at a time on the connection: the batch makes its
        // statement while the server still works on the one before, ends
        // that one, then sends. The lines of the one before are printed while
        // the server works on this one (none of its rows depends on them).
        std::vector<Job> before = std::move(m_sent);
        m_sent.clear();
        m_batch.send(writes);
        settle(before);
        m_sent = std::move(m_jobs);
        m_waitingSent = std::move(m_waiting);
    } else {
        finishSent();
        for (const Job& job : m_jobs)
            hostPrint(job.line);
    }
    m_jobs.clear();
    m_waiting = Waiting();
    if (wait)
        finishSent();
}

void ElementImportRun::finishSent()
{
    if (m_sent.empty())
        return;
    m_batch.finish();
    const std::vector<Job> sent = std::move(m_sent);
    m_sent.clear();
    m_waitingSent = Waiting();
    settle(sent);
}

void ElementImportRun::settle(const std::vector<Job>& sent)
{
    // Each line is printed by itself, as the command line has always shown them.
    for (const Job& job : sent) {
        hostPrint(job.line);
        if (!job.write)
            continue;
        const ElementWrite& w = *job.write;
        if (w.written)
            ++m_written;
        else if (m_batch.stopped().isEmpty())
            ++m_refused;
        ElementMatchIndex& elements = elementsOf(w.positionId);
        if (job.inserts) {
            if (w.written)
                elements.setId(job.at, w.elementId);
            else
                elements.remove(job.at);
        } else if (!w.written) {
            const int at = elements.indexOfId(w.elementId);
            if (at >= 0)
                elements.set(at, job.before);
        }
        if (!w.written && m_batch.stopped().isEmpty())
            hostPrint(notWritten(w.record.attributes.value(QStringLiteral("name")), w.error));
    }
}

bool ElementImportRun::run(const QVector<ImportRow>& rows)
{
    m_written = m_refused = 0;
    SqlTransaction transaction(m_conn);
    bool yesToAll[4] = {}, noToAll[4] = {};
    // Each batch is a savepoint of the run's transaction, and past 64 of
    // them the server looks up every row they wrote in its subtransaction
    // log (many times slower): a file goes in at most 48 batches.
    constexpr int kMostBatches = 48;
    int valid = 0;
    for (const ImportRow& row : rows)
        valid += row.valid ? 1 : 0;
    const int batchSize = qMax(m_batchSize, (valid + kMostBatches - 1) / kMostBatches);
    // The rows are read, never changed (the preview shows them as they are): a row's position
    // found or created in the run is set on its copy.
    for (const ImportRow& given : rows) {
        ImportRow row = given;
        // Once the server is gone every further row would fail for that one
        // reason: the run says so once and stops.
        if (PQstatus(m_conn) != CONNECTION_OK) {
            hostPrint(importLostConnectionText(sql::connectionError(m_conn)));
            return false;
        }
        // So is a failure of the server itself: the transaction is undone.
        if (!m_batch.stopped().isEmpty()) {
            hostPrint(stoppedNothingWrittenText(QStringLiteral("Импорт элементов прерван"), m_batch.stopped(), valid));
            return false;
        }
        if (!row.valid) {
            if (!row.fault.isEmpty())
                say(QStringLiteral("Пропускаем строку %1…: %2").arg(row.name.left(40), row.fault));
            continue;
        }
        if (!resolvePosition(row)) {
            say(QStringLiteral("Пропускаем элемент %1").arg(row.name));
            continue;
        }
        if (touchesWaitingWrite(row))
            flush();
        // Elements that cannot be read are no position without elements: the run stops, nothing written.
        if (const RowsRead<ReadDone> read = readElementsOf(row.positionId); !read) {
            hostPrint(stoppedNothingWrittenText(QStringLiteral("Импорт элементов прерван"),
                                                QStringLiteral("элементы позиции не прочитаны из базы данных: ") + read.why(),
                                                valid));
            return false;
        }
        int elementId = -1;
        const MatchState state = elementsOf(row.positionId).match(row, &elementId);
        if (state == NoMatch) {
            insertElement(row, QStringLiteral("Новый элемент %1").arg(row.name));
        } else {
            Answer answer = yesToAll[state] ? YesToAll : noToAll[state] ? NoToAll : NoAnswer;
            if (answer == NoAnswer) {
                QString text;
                if (state == SameName)
                    text = QStringLiteral("Имена элементов совпадают  с бд %1 ID %2.                \n Выполнить замену?").arg(row.name, QString::number(elementId));
                else if (state == SamePlace)
                    text = QStringLiteral("Координаты элемента %1  совпадают с бд  x=%2 y=%3 ID %4. \n Выполнить обновление атрибутов?")
                               .arg(row.name, QString::number(row.x, 'f', 4), QString::number(row.y, 'f', 4),
                                    QString::number(elementId));
                else
                    text = QStringLiteral("Элемент  %1  уже есть в БД                                  \nВыполнить обновление атрибутов?").arg(row.name);
                // The user reads every line before the question.
                flush();
                answer = m_ask(state, text);
                yesToAll[state] = yesToAll[state] || answer == YesToAll;
                noToAll[state] = noToAll[state] || answer == NoToAll;
            }
            if (answer == Yes || answer == YesToAll) {
                updateElement(row, elementId,
                              (state == SameName ? QStringLiteral("Замена элемента %1  ID %2") : QStringLiteral("Обновление  элемента %1  ID %2"))
                                  .arg(row.name, QString::number(elementId)));
            } else if (answer == No || answer == NoToAll) {
                say(QStringLiteral("Пропускаем элемент %1  ID %2").arg(row.name, QString::number(elementId)));
            }
        }
        if (m_waiting.writes >= batchSize)
            flush(false);
    }
    flush();
    if (!m_batch.stopped().isEmpty() && PQstatus(m_conn) == CONNECTION_OK) {
        hostPrint(stoppedNothingWrittenText(QStringLiteral("Импорт элементов прерван"), m_batch.stopped(), valid));
        return false;
    }
    if (!transaction.commit()) {
        hostPrint(PQstatus(m_conn) != CONNECTION_OK
                      ? importLostConnectionText(sql::connectionError(m_conn))
                      : QStringLiteral("\nОшибка: Изменения не сохранены: %1\n").arg(lostConnectionReason(sql::connectionError(m_conn))));
        return false;
    }
    // Elements the server refused (each named above with its reason): the
    // last line says how many of those sent were written.
    if (m_refused > 0)
        hostPrint(QStringLiteral("\nИмпорт элементов завершен: записано элементов - %1 из %2; не записано - %3\n")
                      .arg(m_written)
                      .arg(m_written + m_refused)
                      .arg(m_refused));
    return true;
}
