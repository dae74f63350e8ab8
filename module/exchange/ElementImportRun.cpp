#include "exchange/ElementImportRun.h"

#include "core/HostOutput.h"
#include "core/Sql.h"
#include "core/TextNumbers.h"
#include "elements/ElementRecord.h"
#include "elements/ElementStatements.h"
#include "elements/SqlTransaction.h"
#include "exchange/PositionNames.h"
#include "nrxdbgate/NrxDbGate.h"

#include <cmath>

namespace {

const QString kAngle = QStringLiteral("Угол1");

double distance(const StoredElement& e, const ImportRow& row)
{
    return NcGePoint3d(e.x, e.y, e.z).distanceTo(NcGePoint3d(row.x, row.y, row.z));
}

void turnPair(ElementRecord& record, const QString& xName, const QString& yName, double angle)
{
    if (!record.hasDynProperty(xName) || !record.hasDynProperty(yName))
        return;
    McGeVector2d offset(realOrZero(record.dynProperties.value(xName)), realOrZero(record.dynProperties.value(yName)));
    offset.rotateBy(angle);
    record.setDynProperty(xName, QString::number(offset.x, 'f', 4));
    record.setDynProperty(yName, QString::number(offset.y, 'f', 4));
}

QString notWritten(const QString& name, const QString& error)
{
    return QStringLiteral("\n Элемент %1 не записан в базу данных: %2\n").arg(name, error);
}

} // namespace

MatchState matchElement(const QVector<StoredElement>& elements, const ImportRow& row, int* elementId)
{
    *elementId = -1;
    for (const StoredElement& e : elements) {
        const bool samePlace = distance(e, row) < 0.0001;
        if (e.name == row.name) {
            *elementId = e.id;
            return samePlace ? SameNameAndPlace : SameName;
        }
        if (samePlace) {
            *elementId = e.id;
            return SamePlace;
        }
    }
    return NoMatch;
}

double setMarkerAngle(ElementRecord& record, double angle)
{
    if (!record.hasDynProperty(kAngle))
        return 0;
    const double stored = realOrZero(record.dynProperties.value(kAngle));
    record.setDynProperty(kAngle, QString::number(angle, 'f', 6));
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
}

QVector<StoredElement>& ElementImportRun::elementsOf(int positionId)
{
    auto found = m_elements.find(positionId);
    if (found != m_elements.end())
        return *found;
    QVector<StoredElement> elements;
    const sql::Result r = sql::execParams(
        m_conn, QStringLiteral("SELECT element_id, element_name, x, y,z from %1 where position_id=$1").arg(m_settings.elementTable),
        {positionId});
    if (r.tuplesOk()) {
        elements.reserve(r.rows());
        for (int i = 0; i < r.rows(); ++i)
            elements.append({r.toInt(i, 0), r.text(i, 1), r.toDouble(i, 2), r.toDouble(i, 3), r.toDouble(i, 4)});
    }
    return *m_elements.insert(positionId, elements);
}

bool ElementImportRun::resolvePosition(ImportRow& row)
{
    if (row.positionId != -1)
        return true;
    if (m_failedPositions.contains(row.positionName))
        return false;
    row.positionId = m_positions.idOf(row.positionName);
    if (row.positionId != -1)
        return true;
    QString error;
    int created = -1;
    if (m_positions.create(row.positionName, m_settings.subobjectId, &created, &error)) {
        row.positionId = created;
        return true;
    }
    m_failedPositions.insert(row.positionName, error);
    say(QStringLiteral("\n Позиция %1 не создана: %2\n").arg(row.positionName, error));
    return false;
}

bool ElementImportRun::loadRecord(int positionId, int elementId, ElementRecord* record)
{
    if (!m_recordsRead.contains(positionId)) {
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
    if (found == m_records.end())
        return record->loadFromDb(elementId);
    *record = found.value();
    m_records.erase(found);
    return true;
}

namespace {

// Places closer than the match distance share a cell of this size or lie in
// neighbouring ones: a place is noted in every cell its match distance
// reaches, and a row looks in its own cell only.
constexpr double kCell = 0.001;
constexpr double kNear = 0.0001;

// The cell as one number; two cells sharing a number only make a row wait
// for writes it does not depend on.
quint64 cellKey(int positionId, qint64 x, qint64 y, qint64 z)
{
    quint64 h = quint64(quint32(positionId));
    for (qint64 v : {x, y, z})
        h = (h ^ quint64(v)) * 0x100000001b3ULL + (h >> 29);
    return h;
}

qint64 cellOf(double v)
{
    // Far beyond any survey: one cell for all.
    const double cell = std::floor(v / kCell);
    return std::isfinite(cell) && std::abs(cell) < 1e18 ? qint64(cell) : 0;
}

} // namespace

void ElementImportRun::say(const QString& line)
{
    Job job;
    job.line = line;
    m_jobs.push_back(std::move(job));
}

void ElementImportRun::noteWaiting(int positionId, const QString& name, double x, double y, double z)
{
    m_waitingNames.insert(qMakePair(positionId, name));
    for (qint64 cx : {cellOf(x - kNear), cellOf(x + kNear)})
        for (qint64 cy : {cellOf(y - kNear), cellOf(y + kNear)})
            for (qint64 cz : {cellOf(z - kNear), cellOf(z + kNear)})
                m_waitingCells.insert(cellKey(positionId, cx, cy, cz));
}

bool ElementImportRun::touchesWaitingWrite(const ImportRow& row) const
{
    if (m_waiting == 0)
        return false;
    return m_waitingNames.contains(qMakePair(row.positionId, row.name)) ||
           m_waitingCells.contains(cellKey(row.positionId, cellOf(row.x), cellOf(row.y), cellOf(row.z)));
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
        record.setAttribute(QStringLiteral("h"), QString::number(row.height, 'f', 4));
        record.setAttribute(QStringLiteral("de"), QString::number(row.e, 'f', 4));
        record.setAttribute(QStringLiteral("z"), QString::number(row.z, 'f', 4));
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
    for (const StoredElement& e : qAsConst(elementsOf(row.positionId)))
        job.write->alone = job.write->alone || (e.id != elementId && e.name == row.name);
    if (job.write->alone)
        flush();
    for (StoredElement& e : elementsOf(row.positionId)) {
        if (e.id != elementId)
            continue;
        job.before = e;
        noteWaiting(row.positionId, e.name, e.x, e.y, e.z);
        e.name = row.name;
        e.x = row.x;
        e.y = row.y;
        e.z = row.z;
    }
    noteWaiting(row.positionId, row.name, row.x, row.y, row.z);
    m_jobs.push_back(std::move(job));
    ++m_waiting;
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
    elementsOf(row.positionId).append(job.before);
    noteWaiting(row.positionId, row.name, row.x, row.y, row.z);
    m_jobs.push_back(std::move(job));
    ++m_waiting;
}

void ElementImportRun::flush()
{
    QVector<ElementWrite*> writes;
    writes.reserve(m_waiting);
    for (const Job& job : m_jobs)
        if (job.write)
            writes << job.write.get();
    if (!writes.isEmpty())
        m_batch.write(writes);
    QString text;
    for (Job& job : m_jobs) {
        text += job.line;
        if (!job.write)
            continue;
        const ElementWrite& w = *job.write;
        QVector<StoredElement>& elements = elementsOf(w.positionId);
        if (job.inserts) {
            // The new element is the last one of its name the run added.
            for (int i = elements.size() - 1; i >= 0; --i) {
                if (elements[i].id == -1 && elements[i].name == job.before.name) {
                    if (w.written)
                        elements[i].id = w.elementId;
                    else
                        elements.remove(i);
                    break;
                }
            }
        } else if (!w.written) {
            for (StoredElement& e : elements)
                if (e.id == w.elementId)
                    e = job.before;
        }
        if (!w.written)
            text += notWritten(w.record.attributes.value(QStringLiteral("name")), w.error);
    }
    m_jobs.clear();
    m_waiting = 0;
    m_waitingNames.clear();
    m_waitingCells.clear();
    if (!text.isEmpty())
        hostPrint(text);
}

bool ElementImportRun::run(QVector<ImportRow>& rows)
{
    SqlTransaction transaction(m_conn);
    bool yesToAll[4] = {}, noToAll[4] = {};
    for (ImportRow& row : rows) {
        if (!row.valid)
            continue;
        if (!resolvePosition(row)) {
            say(QStringLiteral("Пропускаем элемент %1  ID %2").arg(row.name).arg(-1));
            continue;
        }
        if (touchesWaitingWrite(row))
            flush();
        int elementId = -1;
        const MatchState state = matchElement(elementsOf(row.positionId), row, &elementId);
        if (state == NoMatch) {
            insertElement(row, QStringLiteral("Новый элемент %1  ID %2").arg(row.name).arg(-1));
        } else {
            Answer answer = yesToAll[state] ? YesToAll : noToAll[state] ? NoToAll : NoAnswer;
            if (answer == NoAnswer) {
                QString text;
                if (state == SameName)
                    text = QStringLiteral("Имена элементов совпадают  с бд %1 ID %2.                \n Выполнить замену?").arg(row.name).arg(elementId);
                else if (state == SamePlace)
                    text = QStringLiteral("Координаты элемента %1  совпадают с бд  x=%2 y=%3 ID %4. \n Выполнить обновление аттрибутов?")
                               .arg(row.name, QString::number(row.x, 'f', 4), QString::number(row.y, 'f', 4))
                               .arg(elementId);
                else
                    text = QStringLiteral("Элемент  %1  уже есть в БД                                  \nВыполнить обновление аттрибутов?").arg(row.name);
                // The user reads every line before the question.
                flush();
                answer = m_ask(state, text);
                yesToAll[state] = yesToAll[state] || answer == YesToAll;
                noToAll[state] = noToAll[state] || answer == NoToAll;
            }
            if (answer == Yes || answer == YesToAll) {
                updateElement(row, elementId,
                              (state == SameName ? QStringLiteral("Замена элемента %1  ID %2") : QStringLiteral("Обновление  элемента %1  ID %2"))
                                  .arg(row.name)
                                  .arg(elementId));
            } else if (answer == No || answer == NoToAll) {
                say(QStringLiteral("Пропускаем элемент %1  ID %2").arg(row.name).arg(elementId));
            }
        }
        if (m_waiting >= m_batchSize)
            flush();
    }
    flush();
    if (!transaction.commit()) {
        hostPrint(QStringLiteral("\nОшибка: Изменения не сохранены: %1\n").arg(sql::connectionError(m_conn)));
        return false;
    }
    return true;
}
