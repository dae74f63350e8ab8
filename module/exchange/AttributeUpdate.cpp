#include "exchange/AttributeUpdate.h"

#include "core/HostOutput.h"
#include "core/ImportLostConnection.h"
#include "core/ServerRefusal.h"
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
    record.setAttribute(QStringLiteral("element_id"), elementIdText(int(r.binaryInteger(row, cId))));
    record.setAttribute(QStringLiteral("name"), name);
    record.x = storedReal(r, row, cX, missing);
    record.y = storedReal(r, row, cY, missing);
    record.z = storedReal(r, row, cZ, missing);
    record.h = storedReal(r, row, cH, missing);
    record.positionId = int(r.binaryInteger(row, cPosition));
    record.blockRotation = storedReal(r, row, cRotation);
    record.scale = storedReal(r, row, cScale);
    record.dynProperties = props.of(record, PQgetvalue(r.get(), row, cProps), PQgetlength(r.get(), row, cProps));
    record.rowVersion = r.binaryInteger(row, cVersion);
    if (elementsql::isTsgKind(record.kind)) {
        record.e = storedReal(r, row, cE, missing);
        record.catalogId = int(r.binaryInteger(row, cCatalog));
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

RowsRead<QVector<AttributePreviewLine>> attributePreview(PGconn* conn, const QVector<ImportLine>& lines,
                                               const AttributePreviewSettings& s, PositionNames& positions)
{
    const ImportColumns& col = s.columns;
    auto has = [&](ImportRole role) { return col[role] >= 0; };
    constexpr measurenumber::Unit metres = measurenumber::Unit::Metre;

    // Each line split once: its row takes the name and what the file gives
    // (the numbers as read, infinity where refused, the position's text),
    // merged with the stored element once the names are looked up. The names
    // of the well-formed lines go to the server once each, in the order of
    // the lines that first give them; a line's name is the n-th sent.
    QVector<AttributePreviewLine> out;
    out.reserve(lines.size());
    std::vector<QStringRef> cells;
    QVector<int> sentOfLine(lines.size(), -1);
    QHash<QString, int> sentOfName;
    sentOfName.reserve(lines.size());
    sql::BinaryArray names(sql::BinaryArray::Text, lines.size());
    int sent = 0;
    // Records are copied from one blank record, which reads the state colours
    // once, and from its copy of each kind's defaults.
    const ElementRecord blank;
    for (int i = 0; i < lines.size(); ++i) {
        out.append(AttributePreviewLine{false, AttributeLineStatus::Malformed, 0, kNoImportNumber, ImportRow(), blank, QString()});
        AttributePreviewLine& line = out.last();
        if (!lines[i].decodable) {
            line.status = AttributeLineStatus::Undecodable;
            continue;
        }
        QString text = lines[i].text;
        text.remove(QLatin1Char('"'));
        splitImportLine(text, s.separator, cells);
        if (!isWellFormed(int(cells.size()), col))
            continue;
        auto cell = [&](ImportRole role) { return cells[size_t(col[role])].trimmed().toString(); };
        ImportRow& row = line.row;
        row.name = cell(RoleName);
        auto at = sentOfName.find(row.name);
        if (at == sentOfName.end()) {
            at = sentOfName.insert(row.name, sent++);
            names.add(row.name);
        }
        sentOfLine[i] = *at;
        // An elevation, ground or height cell that holds no one length refuses the line.
        auto read = [&](ImportRole role, double* value, measurenumber::Unit unit) {
            if (!has(role))
                return;
            const QString text = cell(role);
            *value = parseImportNumber(text, unit);
            if ((role == RoleElevation || role == RoleGround || role == RoleHeight) && refusedImportNumber(text, unit))
                line.refused |= RefusedHeights;
        };
        read(RoleX, &row.x, metres);
        read(RoleY, &row.y, metres);
        read(RoleElevation, &row.z, metres);
        read(RoleGround, &row.ground, metres);
        read(RoleHeight, &row.height, metres);
        read(RoleBurial, &row.e, metres);
        read(RoleRotation, &line.fileDegrees, measurenumber::Unit::Plain);
        if (has(RolePosition))
            row.positionName = cell(RolePosition);
    }
    const KindDefaults defaults = kindDefaultsOf(blank);
    // Each name's stored rows: how many, and the first of them.
    const sql::Result stored = sent > 0 ? storedRowsOfNames(conn, names, sent, defaults) : sql::Result();
    if (sent > 0 && !stored.tuplesOk())
        return RowsRead<QVector<AttributePreviewLine>>::refusedBy(conn, stored);
    QVector<int> matchesOf(sent, 0), rowOf(sent, -1);
    for (int row = 0; stored.tuplesOk() && row < stored.rows(); ++row) {
        const int at = int(stored.binaryInteger(row, cAt)) - 1;
        if (at >= 0 && at < sent && matchesOf[at]++ == 0)
            rowOf[at] = row;
    }

    QByteArray lastType;
    QString lastTypeText;
    int lastKind = NoElementKind;
    bool lastKindStored = false;  // the kind has an element table
    StoredProps storedProps;
    for (int i = 0; i < lines.size(); ++i) {
        if (sentOfLine[i] < 0)
            continue;
        AttributePreviewLine& line = out[i];
        ImportRow& row = line.row;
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
                takeStoredRow(record, stored, storedRow, row.name, storedProps);
                loaded = true;
            }
        }
        if (!loaded) {
            line.status = matches > 1 ? AttributeLineStatus::DuplicateName : AttributeLineStatus::NameNotFound;
            continue;
        }
        row.valid = true;
        row.catalogId = s.tsgMode ? s.catalogId : -1;
        line.typeText = lastTypeText;

        // Coordinates, heights and burial in metres ("100 мм" is 0.1; "°C" is
        // no length); an angle takes no unit.
        auto coordinate = [&](ImportRole role, double stored, AttributeRefused refused, double* value) {
            if (has(role) && std::isinf(*value)) {
                row.valid = false;
                line.refused |= refused;
            }
            if (!has(role) || std::isinf(*value))
                *value = stored;
        };
        coordinate(RoleX, record.x, RefusedX, &row.x);
        coordinate(RoleY, record.y, RefusedY, &row.y);

        const double z0 = record.z, h0 = record.h;
        // An empty elevation or ground cell keeps the value, an empty height cell is a height of 0;
        // one that holds no one length refuses the line.
        // A value made from a missing one (z - h with z NULL) stays missing.
        auto numberOr = [](double read, double fallback) { return std::isinf(read) ? fallback : read; };
        const double elevation = row.z, ground = row.ground, height = row.height;
        row.z = has(RoleElevation) ? numberOr(elevation, z0) : z0;
        row.height = has(RoleHeight) ? numberOr(height, 0.0) : h0;
        row.ground = has(RoleGround) ? numberOr(ground, row.z - row.height) : z0 - h0;
        if (has(RoleElevation) && has(RoleHeight) && !has(RoleGround))
            row.ground = row.z - row.height;
        else if (has(RoleElevation) && has(RoleGround) && !has(RoleHeight))
            row.height = row.z - row.ground;
        else if (has(RoleGround) && !has(RoleElevation))
            row.z = has(RoleHeight) ? row.ground + row.height : row.ground;
        if (line.refused & RefusedHeights)
            row.valid = false;

        coordinate(RoleBurial, record.e, RefusedBurial, &row.e);

        bool noPosition = false;
        if (!has(RolePosition)) {
            row.positionId = record.positionId;
            row.positionName = s.positionNames.value(record.positionId);
        } else {
            const RowsRead<int> found = positions.idOf(row.positionName);
            if (!found)
                return found.refusal();
            const int id = *found;
            if (id == -1) {
                noPosition = true;
                row.valid = false;
            } else {
                row.positionId = id;
            }
        }

        row.rotation = storedRotation(record);
        if (has(RoleRotation)) {
            if (std::isinf(line.fileDegrees))
                row.valid = false;
            else
                row.rotation = line.fileDegrees * M_PI / 180;
        }

        line.listed = row.valid;
        line.status = row.valid ? AttributeLineStatus::Ok : noPosition ? AttributeLineStatus::NoPosition : AttributeLineStatus::Refused;
    }
    return out;
}

struct AttributePreviewCells::Made {
    RepeatedText elevation, ground, height, burial, rotation;
    // The text of a stored position, "name (id)", made once for each.
    QHash<int, QString> positions;
};

AttributePreviewCells::AttributePreviewCells(const AttributePreviewSettings& settings)
    : m_settings(settings), m_made(std::make_unique<Made>())
{
}

AttributePreviewCells::~AttributePreviewCells() = default;

QVector<AttributeCell> AttributePreviewCells::of(const AttributePreviewLine& line)
{
    const AttributePreviewSettings& s = m_settings;
    auto has = [&](ImportRole role) { return s.columns[role] >= 0; };
    const int columnCount = attributePreviewHeaders(s.tsgMode).size();
    const int statusColumn = columnCount - 1;
    const int positionColumn = columnCount - 3;
    const int rotationColumn = columnCount - 2;
    QVector<AttributeCell> cells(columnCount);
    const ImportRow& row = line.row;
    const ElementRecord& record = line.record;
    switch (line.status) {
    case AttributeLineStatus::Malformed:
        cells[statusColumn] = {QStringLiteral("Ошибка"), kRefused};
        return cells;
    case AttributeLineStatus::Undecodable:
        cells[statusColumn] = {undecodableLineStatus(), kRefused};
        return cells;
    case AttributeLineStatus::NameNotFound:
    case AttributeLineStatus::DuplicateName:
        cells[1] = {row.name, kRefused};
        cells[statusColumn] = {line.status == AttributeLineStatus::DuplicateName ? QStringLiteral("Дубликат имени")
                                                                                 : QStringLiteral("Имя не найдено"),
                               kRefused};
        return cells;
    default:
        break;
    }
    cells[0] = {record.attributes.value(QStringLiteral("element_id")), QColor()};
    cells[1] = {row.name, QColor()};
    cells[2] = {line.typeText, QColor()};

    // A value the file gives beside the stored one; the file's value as read, infinity where refused.
    auto given = [&](double stored, double taken, bool refused, int decimals) {
        return AttributeCell{fromFile(stored, refused ? kNoImportNumber : taken, decimals), refused ? kRefused : kTaken};
    };
    cells[3] = has(RoleX) ? given(record.x, row.x, line.refused & RefusedX, 2) : AttributeCell{numberText(record.x, 2), QColor()};
    cells[4] = has(RoleY) ? given(record.y, row.y, line.refused & RefusedY, 2) : AttributeCell{numberText(record.y, 2), QColor()};

    const double z0 = record.z, h0 = record.h;
    const auto lengthText = [](double value) { return numberText(value, 4); };
    if (has(RoleElevation) || has(RoleGround) || has(RoleHeight)) {
        const QColor colour = line.refused & RefusedHeights ? kRefused : kTaken;
        cells[5] = {fromFile(z0, row.z, 4), colour};
        cells[6] = {fromFile(z0 - h0, row.ground, 4), colour};
        cells[7] = {fromFile(h0, row.height, 4), colour};
    } else {
        cells[5] = {m_made->elevation.of(z0, lengthText), QColor()};
        cells[6] = {m_made->ground.of(z0 - h0, lengthText), QColor()};
        cells[7] = {m_made->height.of(h0, lengthText), QColor()};
    }
    if (s.tsgMode)
        cells[8] = has(RoleBurial) ? given(record.e, row.e, line.refused & RefusedBurial, 2)
                                   : AttributeCell{m_made->burial.of(record.e, [](double e) { return numberText(e, 2); }), QColor()};

    const QString storedPositionName = s.positionNames.value(record.positionId);
    if (!has(RolePosition)) {
        auto text = m_made->positions.find(record.positionId);
        if (text == m_made->positions.end())
            text = m_made->positions.insert(record.positionId,
                                            QStringLiteral("%1 (%2)").arg(storedPositionName, QString::number(record.positionId)));
        cells[positionColumn] = {*text, QColor()};
    } else if (line.status == AttributeLineStatus::NoPosition) {
        cells[positionColumn] = {row.positionName, kRefused};
    } else {
        cells[positionColumn] = {QStringLiteral("%1 (%2) <- %3 (%4)")
                                     .arg(storedPositionName, QString::number(record.positionId), row.positionName,
                                          QString::number(row.positionId)),
                                 kTaken};
    }

    const double stored = storedRotation(record);
    if (!has(RoleRotation)) {
        cells[rotationColumn] = {m_made->rotation.of(stored * 180 / M_PI, [](double degrees) { return fixedText(degrees, 4); }),
                                 QColor()};
    } else {
        cells[rotationColumn] = {QStringLiteral("%1 <- %2").arg(fixedText(stored * 180 / M_PI, 4), fixedText(line.fileDegrees, 4)),
                                 std::isinf(line.fileDegrees) ? kRefused : kTaken};
    }

    cells[statusColumn] = line.status == AttributeLineStatus::Ok           ? AttributeCell{QStringLiteral("OK"), QColor()}
                          : line.status == AttributeLineStatus::NoPosition ? AttributeCell{QStringLiteral("Нет позиции"), kRefused}
                                                                           : AttributeCell{QStringLiteral("Ошибка"), kRefused};
    return cells;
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
                          : QStringLiteral("\nОшибка записи в базу данных: %1\n").arg(serverRefusal(conn, locked).words));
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
            // So is a failure of the server itself: the transaction is undone.
            if (!batch.stopped().isEmpty()) {
                hostPrint(stoppedNothingWrittenText(QStringLiteral("Обновление атрибутов прервано"), batch.stopped(), count));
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
        if (!batch.stopped().isEmpty() && PQstatus(conn) == CONNECTION_OK) {
            hostPrint(stoppedNothingWrittenText(QStringLiteral("Обновление атрибутов прервано"), batch.stopped(), count));
            return false;
        }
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
