#include "exchange/AttributeUpdate.h"

#include "core/HostOutput.h"
#include "core/ImportLostConnection.h"
#include "core/Sql.h"
#include "core/SqlBinaryArray.h"
#include "core/TextNumbers.h"
#include "elements/ElementRowLocks.h"
#include "elements/ElementStatements.h"
#include "elements/SqlTransaction.h"
#include "exchange/ElementImportRun.h"
#include "exchange/ElementRowsBatch.h"
#include "exchange/PositionNames.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>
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

// A value the row does not hold (NaN: read from a NULL, or made from one) is
// shown empty, never as 0.
QString numberText(double value, int decimals)
{
    return std::isnan(value) ? QString() : fixedText(value, decimals);
}

QString fromFile(double stored, double taken, int decimals)
{
    return numberText(stored, decimals) + QLatin1String("<-") + numberText(taken, decimals);
}

// The text of a value shown as stored, made again only where the value's bits
// differ from the line before's: a column most lines hold alike (a height,
// the marker angle) shares one text instead of making and keeping its own.
class RepeatedText
{
public:
    template <class Make>
    const QString& of(double value, Make make)
    {
        quint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        if (!m_made || bits != m_bits) {
            m_text = make(value);
            m_bits = bits;
            m_made = true;
        }
        return m_text;
    }

private:
    quint64 m_bits = 0;
    bool m_made = false;
    QString m_text;
};

double storedRotation(const ElementRecord& r)
{
    return r.blockRotation + (r.hasDynProperty(kAngle) ? realOrZero(r.dynProperties.value(kAngle)) : 0.0);
}

// The columns of the stored rows the preview reads: what it shows and what the write starts from.
enum StoredColumn { cAt, cType, cId, cVersion, cX, cY, cZ, cH, cPosition, cRotation, cScale, cProps, cE, cCatalog };

// The kinds' defaults, one record a kind with an element table (a copy of the
// blank record given its kind), and the props text each holds: the text the
// import writes for a new element of the kind given no angle.
struct KindDefaults {
    QHash<int, ElementRecord> records;
    sql::BinaryArray codes{sql::BinaryArray::Text}, props{sql::BinaryArray::Text};
};

KindDefaults kindDefaultsOf(const ElementRecord& blank)
{
    KindDefaults out;
    for (int kind = 0; kind < ElementKindCount; ++kind) {
        const QString code = kindCode(kind);
        if (code.isEmpty() || kindIndexOfCode(code) != kind || elementsql::elementTable(kind).isEmpty())
            continue;
        ElementRecord& record = *out.records.insert(kind, blank);
        record.setKind(kind);
        // A stored text equal to the kind's own is not sent: the record read
        // without it is the same, as long as reading the text back into the
        // defaults leaves them as they are.
        const QString props = record.dynPropsText();
        ElementRecord read = record;
        if (!read.parseDynProps(props) || read.dynProperties != record.dynProperties)
            continue;
        out.codes.add(code);
        out.props.add(props);
    }
    return out;
}

// The server's memory for the joins of the names' lookup, a name's share and
// the most: a file of 100,000 lines takes 25 MB, in which the names and the
// rows they meet are hashed at once instead of sorted or hashed on disk in
// pieces, as under the server's default of 4 MB.
constexpr qint64 kServerBytesAName = 256;
constexpr qint64 kServerMemoryMostKb = 64 * 1024;

// The rows of the element tables named by the names sent, looked up and read
// by one statement, the number of the name (from 1) in the first column. Each
// table meets the names as a list joined to its rows: compared with "= any" of
// the names as one constant array, the server estimated each name for each of
// the seven element tables before it read a row, seconds for a file of 100,000
// lines. A props text equal to its kind's defaults comes back as NULL, as a
// missing one does: elements imported without an angle keep them, and the
// props texts were most of the bytes the server sent.
// The server compiles no code for the statement: its estimate of lists joined
// to tables it has never counted made it spend up to seconds compiling a
// statement that reads for a fraction of one.
sql::Result storedRowsOfNames(PGconn* conn, const sql::BinaryArray& names, int nameCount, const KindDefaults& defaults)
{
    QStringList branches;
    for (const char* family : {"dm", "ts", "tss", "rp", "ggs", "igs", "tsg"}) {
        const bool tsg = qstrcmp(family, "tsg") == 0;
        branches << QStringLiteral("select n.at, t.type_id, t.element_id, t.row_version, t.x, t.y, t.z, t.h, "
                                   "t.position_id, t.block_rotation, t.scale, "
                                   "case when p.props = d.props then null else p.props end, %2 "
                                   "from n join %1_elements t on t.element_name = n.name "
                                   "left join %1_dynprops p on p.element_id = t.element_id "
                                   "left join d on d.type_id = t.type_id")
                        .arg(QLatin1String(family), tsg ? QStringLiteral("t.e, t.catalog_id")
                                                        : QStringLiteral("null::double precision, null::integer"));
    }
    // The statement below raises it to the server's own setting where that is more.
    const qint64 memoryKb = qMin<qint64>(qint64(nameCount) * kServerBytesAName / 1024, kServerMemoryMostKb);
    SqlTransaction unit(conn);
    if (!unit.isOpen() ||
        !sql::execParams(conn,
                         QStringLiteral("SELECT set_config('jit', 'off', true), set_config('work_mem', "
                                        "greatest(pg_size_bytes(current_setting('work_mem')) / 1024, $1::bigint)::text, true)"),
                         {memoryKb})
             .tuplesOk())
        return sql::Result();
    // In binary: the server writes no number as a text, nor does the preview read one back.
    return sql::execParams(conn,
                           QStringLiteral("with n as materialized (select name, at from unnest($1::text[]) "
                                          "with ordinality as n(name, at)), "
                                          "d as materialized (select * from unnest($2::text[], $3::text[]) "
                                          "as d(type_id, props)) ") +
                               branches.join(QStringLiteral(" union all ")),
                           {names.bytes(), defaults.codes.bytes(), defaults.props.bytes()}, true);
}

// An integer cell of the stored rows (integer or bigint); the fallback for NULL.
qint64 storedInteger(const sql::Result& r, int row, int col, qint64 fallback = 0)
{
    const char* value = PQgetvalue(r.get(), row, col);
    switch (PQgetlength(r.get(), row, col)) {
    case 4:
        return qFromBigEndian<qint32>(value);
    case 8:
        return qFromBigEndian<qint64>(value);
    }
    return fallback;
}

// A double precision cell of the stored rows; the fallback for NULL. A value
// that is no finite number is read from the text the server writes for it,
// as that text was read when the rows came as texts.
double storedReal(const sql::Result& r, int row, int col, double fallback = 0)
{
    if (PQgetlength(r.get(), row, col) != 8)
        return fallback;
    const quint64 bits = qFromBigEndian<quint64>(PQgetvalue(r.get(), row, col));
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value))
        return value;
    bool ok = false;
    const double read = QString::fromLatin1(std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity").toDouble(&ok);
    return ok ? read : fallback;
}

// The props of a kind's record once a stored text is read into its defaults,
// read once for each text: most elements of a kind hold one of a few. A file
// of elements each with its own text keeps only the first texts read.
class StoredProps
{
public:
    const QMap<QString, QString>& of(const ElementRecord& defaults, const char* text, int length)
    {
        QHash<QByteArray, QMap<QString, QString>>& read = m_read[defaults.kind];
        const auto found = read.constFind(QByteArray::fromRawData(text, length));
        if (found != read.constEnd())
            return *found;
        ElementRecord record = defaults;
        record.parseDynProps(QString::fromUtf8(text, length));
        if (read.size() >= kTextsKept) {
            m_last = record.dynProperties;
            return m_last;
        }
        return *read.insert(QByteArray(text, length), record.dynProperties);
    }

private:
    static constexpr int kTextsKept = 1000;
    QHash<int, QHash<QByteArray, QMap<QString, QString>>> m_read;
    QMap<QString, QString> m_last;
};

// The record the write starts from: the kind's defaults (the prototype) with
// the stored row's values. The write changes its place, heights, position and
// marker angle and writes the rest as stored. A place, height or burial the
// row does not hold is NaN, written back as NULL: a line that gives none
// leaves it missing, not 0.
void takeStoredRow(ElementRecord& record, const sql::Result& r, int row, const QString& name, StoredProps& props)
{
    const double missing = std::numeric_limits<double>::quiet_NaN();
    record.setAttribute(QStringLiteral("element_id"), elementIdText(int(storedInteger(r, row, cId))));
    record.setAttribute(QStringLiteral("name"), name);
    record.x = storedReal(r, row, cX, missing);
    record.y = storedReal(r, row, cY, missing);
    record.z = storedReal(r, row, cZ, missing);
    record.h = storedReal(r, row, cH, missing);
    record.positionId = int(storedInteger(r, row, cPosition));
    record.blockRotation = storedReal(r, row, cRotation);
    record.scale = storedReal(r, row, cScale);
    record.dynProperties = props.of(record, PQgetvalue(r.get(), row, cProps), PQgetlength(r.get(), row, cProps));
    record.rowVersion = storedInteger(r, row, cVersion);
    if (elementsql::isTsgKind(record.kind)) {
        record.e = storedReal(r, row, cE, missing);
        record.catalogId = int(storedInteger(r, row, cCatalog));
    }
}

} // namespace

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

    // The names of the well-formed lines go to the server once each, in the
    // order of the lines that first give them; a line's name is the n-th sent.
    std::vector<QStringRef> cells;
    QVector<QString> nameOfLine(lines.size());
    QVector<int> sentOfLine(lines.size(), -1);
    QHash<QString, int> sentOfName;
    sentOfName.reserve(lines.size());
    sql::BinaryArray names(sql::BinaryArray::Text, lines.size());
    int sent = 0;
    for (int i = 0; i < lines.size(); ++i) {
        QString text = lines[i].text;
        text.remove(QLatin1Char('"'));
        splitImportLine(text, s.separator, cells);
        if (!lines[i].decodable || !isWellFormed(int(cells.size()), col))
            continue;
        nameOfLine[i] = cells[size_t(col[RoleName])].trimmed().toString();
        auto at = sentOfName.find(nameOfLine[i]);
        if (at == sentOfName.end()) {
            at = sentOfName.insert(nameOfLine[i], sent++);
            names.add(nameOfLine[i]);
        }
        sentOfLine[i] = *at;
    }
    // Records are copied from one blank record, which reads the state colours
    // once, and from its copy of each kind's defaults.
    const ElementRecord blank;
    const KindDefaults defaults = kindDefaultsOf(blank);
    // Each name's stored rows: how many, and the first of them.
    const sql::Result stored = sent > 0 ? storedRowsOfNames(conn, names, sent, defaults) : sql::Result();
    QVector<int> matchesOf(sent, 0), rowOf(sent, -1);
    for (int row = 0; stored.tuplesOk() && row < stored.rows(); ++row) {
        const int at = int(storedInteger(stored, row, cAt)) - 1;
        if (at >= 0 && at < sent && matchesOf[at]++ == 0)
            rowOf[at] = row;
    }

    QByteArray lastType;
    QString lastTypeText;
    int lastKind = NoElementKind;
    bool lastKindStored = false;  // the kind has an element table
    StoredProps storedProps;
    // The text of a stored position, "name (id)", made once for each.
    QHash<int, QString> positionTexts;
    RepeatedText elevationText, groundText, heightText, burialText, rotationText;
    const auto lengthText = [](double value) { return numberText(value, 4); };
    QVector<AttributePreviewLine> out;
    out.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        out.append(AttributePreviewLine{QVector<AttributeCell>(), false, ImportRow(), blank});
        AttributePreviewLine& line = out.last();
        line.cells.resize(columnCount);
        if (sentOfLine[i] < 0) {
            line.cells[statusColumn] = {lines[i].decodable ? QStringLiteral("Ошибка") : undecodableLineStatus(), kRefused};
            continue;
        }
        QString text = lines[i].text;
        text.remove(QLatin1Char('"'));
        splitImportLine(text, s.separator, cells);
        auto cell = [&](ImportRole role) { return cells[size_t(col[role])].trimmed().toString(); };
        const QString& name = nameOfLine[i];
        const int matches = matchesOf[sentOfLine[i]];
        const int storedRow = rowOf[sentOfLine[i]];
        ElementRecord& record = line.record;
        bool loaded = false;
        if (matches == 1) {
            // Compared as the server's bytes: most lines are of the kind of the line before.
            const char* typeId = PQgetvalue(stored.get(), storedRow, cType);
            if (lastKind == NoElementKind || lastType != typeId) {
                lastType = typeId;
                lastKind = kindIndexOfCode(QString::fromUtf8(typeId));
                lastKindStored = defaults.records.contains(lastKind);
                lastTypeText = s.typeText ? s.typeText(QString::fromUtf8(typeId)) : QString();
            }
            if (lastKindStored) {
                record = *defaults.records.constFind(lastKind);
                takeStoredRow(record, stored, storedRow, name, storedProps);
                loaded = true;
            }
        }
        if (!loaded) {
            line.cells[1] = {name, kRefused};
            line.cells[statusColumn] = {matches > 1 ? QStringLiteral("Дубликат имени") : QStringLiteral("Имя не найдено"), kRefused};
            continue;
        }
        ImportRow& row = line.row;
        row.name = name;
        row.valid = true;
        row.catalogId = s.tsgMode ? s.catalogId : -1;
        line.cells[0] = {record.attributes.value(QStringLiteral("element_id")), QColor()};
        line.cells[1] = {name, QColor()};
        line.cells[2] = {lastTypeText, QColor()};

        // Coordinates, heights and burial in metres ("100 мм" is 0.1; "°C" is
        // no length); an angle takes no unit.
        constexpr measurenumber::Unit metres = measurenumber::Unit::Metre;
        auto coordinate = [&](ImportRole role, double stored, int column, double* value) {
            *value = stored;
            if (!has(role)) {
                line.cells[column] = {numberText(stored, 2), QColor()};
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
        // An empty elevation or ground cell keeps the value, an empty height cell is a height of 0;
        // one that holds no one length refuses the line.
        // A value made from a missing one (z - h with z NULL) stays missing.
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
            line.cells[5] = {elevationText.of(z0, lengthText), QColor()};
            line.cells[6] = {groundText.of(z0 - h0, lengthText), QColor()};
            line.cells[7] = {heightText.of(h0, lengthText), QColor()};
        }

        row.e = record.e;
        AttributeCell burialCell{burialText.of(record.e, [](double e) { return numberText(e, 2); }), QColor()};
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
            auto text = positionTexts.find(record.positionId);
            if (text == positionTexts.end())
                text = positionTexts.insert(record.positionId, QStringLiteral("%1 (%2)").arg(storedPositionName, QString::number(record.positionId)));
            line.cells[positionColumn] = {*text, QColor()};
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
            line.cells[rotationColumn] = {rotationText.of(stored * 180 / M_PI, [](double degrees) { return fixedText(degrees, 4); }),
                                          QColor()};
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
    // Each record's element id is read once (-1: none) and each kind's table named once.
    const int count = qMin(rows.size(), records.size());
    QVector<int> idOf(count, -1);
    QVector<bool> hasId(count, false);
    QHash<int, QString> tableOfKind;
    auto tableOf = [&](int kind) -> const QString& {
        auto table = tableOfKind.find(kind);
        if (table == tableOfKind.end())
            table = tableOfKind.insert(kind, elementsql::elementTable(kind));
        return *table;
    };
    // The rows are held in id order before the first is written, whatever
    // order the file lists them in: a drawing's store or a deletion of some of
    // them waits for this run, or this run for it, instead of deadlocking.
    QMap<QString, QVector<int>> idsByTable;
    for (int i = 0; i < count; ++i) {
        int id = -1;
        if (rows[i].valid && records[i].elementId(&id)) {
            idOf[i] = id;
            hasId[i] = true;
            idsByTable[tableOf(records[i].kind)] << id;
        }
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
    for (int i = 0; i < count; ++i)
        if (rows[i].valid)
            rowsByTable[tableOf(records[i].kind)] << i;
    // The records as the rows change them, written many to a statement per
    // element table; each statement is sent as soon as it is made, and the
    // next made while the server writes it. A statement holds an element and
    // a name once: a line that repeats one goes into the next statement, so
    // that it meets what the line before wrote (the server refuses a stale row
    // version, or a name another element of the position holds, exactly as
    // row by row).
    std::vector<std::unique_ptr<ElementWrite>> writes(static_cast<size_t>(count));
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
            const int id = idOf[i];
            // Without an id the write goes alone, to say so.
            write->alone = !hasId[i];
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
