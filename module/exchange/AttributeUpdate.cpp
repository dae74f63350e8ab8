#include "exchange/AttributeUpdate.h"

#include "core/HostOutput.h"
#include "core/ImportLostConnection.h"
#include "core/Sql.h"
#include "core/TextNumbers.h"
#include "elements/ElementRowLocks.h"
#include "elements/ElementStatements.h"
#include "elements/SqlTransaction.h"
#include "exchange/ElementImportRun.h"
#include "exchange/ElementRowsBatch.h"
#include "exchange/PositionNames.h"

#include <QMap>
#include <QSet>
#include <cmath>
#include <memory>
#include <vector>

namespace {

const QColor kTaken(0, 255, 0);
const QColor kRefused(255, 0, 0);
const QString kAngle = QStringLiteral("Угол1");
// Rows written by one statement: each statement is a savepoint of the run's
// transaction, and the server slows down past 64 of them, so a file of 100,000
// lines takes about 20.
constexpr int kRowsAStatement = 5000;

QString fromFile(double stored, double taken, int decimals)
{
    return fixedText(stored, decimals) + QLatin1String("<-") + fixedText(taken, decimals);
}

double storedRotation(const ElementRecord& r)
{
    return r.blockRotation + (r.hasDynProperty(kAngle) ? realOrZero(r.dynProperties.value(kAngle)) : 0.0);
}

// The stored records of the elements each found once by name, read by one statement per kind:
// (kind, element id) -> record.
QHash<QPair<int, int>, ElementRecord> loadFoundRecords(PGconn* conn, const ElementsByName& found, const ElementRecord& blank)
{
    QHash<int, QVector<int>> idsOfKind;
    for (const auto& matches : found)
        if (matches.size() == 1)
            idsOfKind[kindIndexOfCode(matches.first().second)].append(matches.first().first);
    QHash<QPair<int, int>, ElementRecord> records;
    for (auto it = idsOfKind.cbegin(); it != idsOfKind.cend(); ++it) {
        ElementRecord prototype = blank;
        prototype.setKind(it.key());
        const QString statement = elementsql::loadOfIds(it.key());
        if (statement.isEmpty())
            continue;
        const sql::Result r = sql::execParams(conn, statement, {sql::integerArray(it.value())});
        for (int i = 0; r.tuplesOk() && i < r.rows(); ++i) {
            ElementRecord record = prototype;
            record.loadFromRow(r, i);
            records.insert({it.key(), r.toInt(i, 0)}, std::move(record));
        }
    }
    return records;
}

} // namespace

ElementsByName findElementsByNames(PGconn* conn, const QStringList& names)
{
    ElementsByName found;
    if (names.isEmpty())
        return found;
    // Names come from lines of a file, so a line feed separates them safely.
    // Each table meets the names as a list joined to its rows: compared with
    // "= any" of the names as one constant array, the server estimated each
    // name for each of the seven tables before it read a row, seconds for a
    // file of 100,000 lines.
    QStringList branches;
    for (const char* table : {"dm_elements", "ts_elements", "tss_elements", "rp_elements", "ggs_elements",
                              "igs_elements", "tsg_elements"})
        branches << QStringLiteral("select element_id, type_id, position_id, element_name from %1 "
                                   "where element_name in (select name from n)")
                        .arg(QLatin1String(table));
    const sql::Result r = sql::execParams(
        conn,
        QStringLiteral("with n as materialized (select unnest(string_to_array($1, E'\\n')) as name) "
                       "select element_id, type_id, element_name from (%1) as el_union")
            .arg(branches.join(QStringLiteral(" union "))),
        {names.join(QLatin1Char('\n'))});
    if (!r.tuplesOk())
        return found;
    for (int i = 0; i < r.rows(); ++i)
        found[r.text(i, 2)].append({r.toInt(i, 0), r.text(i, 1)});
    return found;
}

QStringList attributePreviewHeaders(bool tsgMode)
{
    QStringList headers = {QStringLiteral("ID"), QStringLiteral("Имя"), QStringLiteral("Тип"), QStringLiteral("X"), QStringLiteral("Y"),
                           QStringLiteral("Абс.отметка"), QStringLiteral("Отм. земли"), QStringLiteral("h")};
    if (tsgMode)
        headers << QStringLiteral("Заглубление");
    headers << QStringLiteral("Позиция") << QStringLiteral("Поворот маркера") << QStringLiteral("Статус");
    return headers;
}

QVector<AttributePreviewLine> attributePreview(PGconn* conn, const QVector<ImportLine>& lines,
                                               const AttributePreviewSettings& s, PositionNames& positions)
{
    const ImportColumns& col = s.columns;
    const int columnCount = attributePreviewHeaders(s.tsgMode).size();
    const int statusColumn = columnCount - 1;
    const int positionColumn = columnCount - 3;
    const int rotationColumn = columnCount - 2;
    auto has = [&](ImportRole role) { return col[role] >= 0; };

    QVector<QStringList> cellsOfLine(lines.size());
    QVector<bool> wellFormed(lines.size());
    QSet<QString> nameSet;
    for (int i = 0; i < lines.size(); ++i) {
        QString text = lines[i].text;
        text.remove(QLatin1Char('"'));
        cellsOfLine[i] = splitImportLine(text, s.separator);
        wellFormed[i] = lines[i].decodable && isWellFormed(cellsOfLine[i], col);
        if (wellFormed[i])
            nameSet.insert(cellsOfLine[i][col[RoleName]].trimmed());
    }
    const ElementsByName found = findElementsByNames(conn, nameSet.values());

    // Records are copied from one blank record, which reads the state colours once, and the
    // stored ones are read together.
    const ElementRecord blank;
    const QHash<QPair<int, int>, ElementRecord> stored = loadFoundRecords(conn, found, blank);
    QVector<AttributePreviewLine> out;
    out.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        out.append(AttributePreviewLine{QVector<AttributeCell>(), false, ImportRow(), blank});
        AttributePreviewLine& line = out.last();
        line.cells.resize(columnCount);
        if (!wellFormed[i]) {
            line.cells[statusColumn] = {lines[i].decodable ? QStringLiteral("Ошибка") : undecodableLineStatus(), kRefused};
            continue;
        }
        const QStringList& cells = cellsOfLine[i];
        auto cell = [&](ImportRole role) { return cells[col[role]].trimmed(); };
        const QString name = cell(RoleName);
        const auto matches = found.value(name);
        ElementRecord& record = line.record;
        bool loaded = false;
        if (matches.size() == 1) {
            const auto it = stored.constFind({kindIndexOfCode(matches.first().second), matches.first().first});
            if (it != stored.constEnd()) {
                // A name on two lines takes the same stored record twice.
                record = it.value();
                loaded = true;
            }
        }
        if (!loaded) {
            line.cells[1] = {name, kRefused};
            line.cells[statusColumn] = {matches.size() > 1 ? QStringLiteral("Дубликат имени") : QStringLiteral("Имя не найдено"), kRefused};
            continue;
        }
        ImportRow& row = line.row;
        row.name = name;
        row.valid = true;
        row.catalogId = s.tsgMode ? s.catalogId : -1;
        line.cells[0] = {record.attributes.value(QStringLiteral("element_id")), QColor()};
        line.cells[1] = {name, QColor()};
        line.cells[2] = {s.typeText ? s.typeText(matches.first().second) : QString(), QColor()};

        // Coordinates, heights and burial in metres ("100 мм" is 0.1; "°C" is
        // no length); an angle takes no unit.
        constexpr measurenumber::Unit metres = measurenumber::Unit::Metre;
        auto coordinate = [&](ImportRole role, double stored, int column, double* value) {
            *value = stored;
            if (!has(role)) {
                line.cells[column] = {fixedText(stored, 2), QColor()};
                return;
            }
            const double v = parseImportNumber(cell(role), metres);
            if (std::isinf(v)) {
                row.valid = false;
                line.cells[column] = {fromFile(stored, v, 2), kRefused};
                return;
            }
            *value = v;
            line.cells[column] = {fromFile(stored, v, 2), kTaken};
        };
        coordinate(RoleX, record.x, 3, &row.x);
        coordinate(RoleY, record.y, 4, &row.y);

        const double z0 = record.z, h0 = record.h;
        // An empty cell keeps the value; one that holds no one length refuses the line.
        bool heightsRefused = false;
        auto numberOr = [&](ImportRole role, double fallback) {
            if (refusedImportNumber(cell(role), metres))
                heightsRefused = true;
            const double v = parseImportNumber(cell(role), metres);
            return std::isinf(v) ? fallback : v;
        };
        row.z = has(RoleElevation) ? numberOr(RoleElevation, z0) : z0;
        row.height = has(RoleHeight) ? numberOr(RoleHeight, 0.0) : h0;
        row.ground = has(RoleGround) ? numberOr(RoleGround, row.z - row.height) : z0 - h0;
        if (has(RoleElevation) && has(RoleHeight) && !has(RoleGround))
            row.ground = row.z - row.height;
        else if (has(RoleElevation) && has(RoleGround) && !has(RoleHeight))
            row.height = row.z - row.ground;
        else if (has(RoleGround) && !has(RoleElevation))
            row.z = has(RoleHeight) ? row.ground + row.height : row.ground;
        if (heightsRefused)
            row.valid = false;
        if (has(RoleElevation) || has(RoleGround) || has(RoleHeight)) {
            const QColor colour = heightsRefused ? kRefused : kTaken;
            line.cells[5] = {fromFile(z0, row.z, 4), colour};
            line.cells[6] = {fromFile(z0 - h0, row.ground, 4), colour};
            line.cells[7] = {fromFile(h0, row.height, 4), colour};
        } else {
            line.cells[5] = {fixedText(z0, 4), QColor()};
            line.cells[6] = {fixedText(z0 - h0, 4), QColor()};
            line.cells[7] = {fixedText(h0, 4), QColor()};
        }

        row.e = record.e;
        AttributeCell burialCell{fixedText(record.e, 2), QColor()};
        if (has(RoleBurial)) {
            const double e = parseImportNumber(cell(RoleBurial), metres);
            if (std::isinf(e)) {
                row.valid = false;
                burialCell = {fromFile(record.e, e, 2), kRefused};
            } else {
                row.e = e;
                burialCell = {fromFile(record.e, e, 2), kTaken};
            }
        }
        if (s.tsgMode)
            line.cells[8] = burialCell;

        bool noPosition = false;
        const QString storedPositionName = s.positionNames.value(record.positionId);
        if (!has(RolePosition)) {
            row.positionId = record.positionId;
            row.positionName = storedPositionName;
            line.cells[positionColumn] = {QStringLiteral("%1 (%2)").arg(storedPositionName, QString::number(record.positionId)), QColor()};
        } else {
            const QString positionName = cell(RolePosition);
            const int id = positions.idOf(positionName);
            if (id == -1) {
                noPosition = true;
                row.valid = false;
                line.cells[positionColumn] = {positionName, kRefused};
            } else {
                row.positionId = id;
                row.positionName = positionName;
                line.cells[positionColumn] = {QStringLiteral("%1 (%2) <- %3 (%4)").arg(storedPositionName, QString::number(record.positionId), positionName, QString::number(id)),
                                              kTaken};
            }
        }

        const double stored = storedRotation(record);
        row.rotation = stored;
        if (!has(RoleRotation)) {
            line.cells[rotationColumn] = {fixedText(stored * 180 / M_PI, 4), QColor()};
        } else {
            const double degrees = parseImportNumber(cell(RoleRotation), measurenumber::Unit::Plain);
            const QString text = QStringLiteral("%1 <- %2").arg(fixedText(stored * 180 / M_PI, 4), fixedText(degrees, 4));
            if (std::isinf(degrees)) {
                row.valid = false;
                line.cells[rotationColumn] = {text, kRefused};
            } else {
                row.rotation = degrees * M_PI / 180;
                line.cells[rotationColumn] = {text, kTaken};
            }
        }

        if (row.valid) {
            line.cells[statusColumn] = {QStringLiteral("OK"), QColor()};
            line.listed = true;
        } else {
            line.cells[statusColumn] = noPosition ? AttributeCell{QStringLiteral("Нет позиции"), kRefused}
                                                  : AttributeCell{QStringLiteral("Ошибка"), kRefused};
        }
    }
    return out;
}

bool runAttributeUpdate(PGconn* conn, const QVector<ImportRow>& rows, QVector<ElementRecord>& records, bool tsgMode,
                        int runCatalogId)
{
    SqlTransaction transaction(conn);
    // The rows are held in id order before the first is written, whatever
    // order the file lists them in: a drawing's store or a deletion of some of
    // them waits for this run, or this run for it, instead of deadlocking.
    QMap<QString, QVector<int>> idsByTable;
    for (int i = 0; i < rows.size() && i < records.size(); ++i) {
        int id = 0;
        if (rows[i].valid && records[i].elementId(&id))
            idsByTable[elementsql::elementTable(records[i].kind)] << id;
    }
    for (auto t = idsByTable.constBegin(); t != idsByTable.constEnd(); ++t) {
        if (t.key().isEmpty())
            continue;
        const sql::Result locked = lockElementRowsInIdOrder(conn, t.key(), t.value());
        if (!locked.tuplesOk()) {
            hostPrint(PQstatus(conn) != CONNECTION_OK
                          ? importLostConnectionText(sql::connectionError(conn))
                          : QStringLiteral("\nОшибка записи в базу данных:\n%1\n").arg(locked.refusal()));
            return false;
        }
    }
    // The rows of each element table, in the file's order.
    QMap<QString, QVector<int>> rowsByTable;
    for (int i = 0; i < rows.size() && i < records.size(); ++i)
        if (rows[i].valid)
            rowsByTable[elementsql::elementTable(records[i].kind)] << i;
    // The records as the rows change them, written many to a statement per
    // element table; each statement is sent as soon as it is made, and the
    // next made while the server writes it. A statement holds an element and
    // a name once: a line that repeats one goes into the next statement, so
    // that it meets what the line before wrote (the server refuses a stale row
    // version, or a name another element of the position holds, exactly as
    // row by row).
    std::vector<std::unique_ptr<ElementWrite>> writes(size_t(qMin(rows.size(), records.size())));
    for (auto t = rowsByTable.constBegin(); t != rowsByTable.constEnd(); ++t) {
        ElementRowsBatch batch(conn, records[t.value().first()].kind);
        QVector<ElementWrite*> statement;
        QSet<int> ids;
        QSet<QString> names;
        // Once the server is gone every further row would fail for that one
        // reason: the run says so once and stops.
        auto send = [&] {
            if (PQstatus(conn) != CONNECTION_OK) {
                hostPrint(importLostConnectionText(sql::connectionError(conn)));
                return false;
            }
            batch.send(statement);
            statement.clear();
            ids.clear();
            names.clear();
            return true;
        };
        for (const int i : t.value()) {
            const ImportRow& row = rows[i];
            ElementRecord& record = records[i];
            record.x = row.x;
            record.y = row.y;
            record.z = row.z;
            record.h = row.height;
            record.positionId = row.positionId;
            if (tsgMode) {
                record.catalogId = runCatalogId;
                record.e = row.e;
            }
            if (!std::isinf(row.rotation)) {
                turnLabelOffsets(record, setMarkerAngle(record, row.rotation - record.blockRotation), -1);
            }
            auto write = std::make_unique<ElementWrite>(record);
            int id = -1;
            // Without an id the write goes alone, to say so.
            write->alone = !record.elementId(&id);
            write->elementId = write->alone ? 0 : id;
            const QString name = record.attributes.value(QStringLiteral("name"));
            if (!statement.isEmpty() && (statement.size() >= kRowsAStatement || ids.contains(id) || names.contains(name)) &&
                !send())
                return false;
            statement << write.get();
            ids.insert(id);
            names.insert(name);
            writes[size_t(i)] = std::move(write);
        }
        if (!send())
            return false;
        batch.finish();
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        hostPrint(importLostConnectionText(sql::connectionError(conn)));
        return false;
    }
    // An element is said to be updated only once its row is committed.
    QStringList updated;
    for (size_t i = 0; i < writes.size(); ++i) {
        ElementWrite* w = writes[i].get();
        if (!w)
            continue;
        const QString name = w->record.attributes.value(QStringLiteral("name"));
        if (!w->written) {
            hostPrint(QStringLiteral("\n Элемент %1 не записан в базу данных: %2\n").arg(name, w->error));
            continue;
        }
        records[int(i)].rowVersion = w->record.rowVersion;
        updated << QStringLiteral("Обновлен элемент %1  (ID %2)").arg(name, w->record.attributes.value(QStringLiteral("element_id")));
    }
    if (!transaction.commit()) {
        hostPrint(PQstatus(conn) != CONNECTION_OK
                      ? importLostConnectionText(sql::connectionError(conn))
                      : QStringLiteral("\nОшибка: Изменения не сохранены: %1\n").arg(sql::connectionError(conn)));
        return false;
    }
    if (!updated.isEmpty())
        hostPrint(updated.join(QString()));
    return true;
}
