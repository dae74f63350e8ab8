/*
 * Exports one project's inspections of one cycle as a gzip-compressed JSON document.
 * cmdExportInspections() takes the cycle, filter and path from a dialog and calls
 * exportInspections(), which has buildExportDocument() read the database and then streams the
 * result to the file. The reads go bottom up: sheets and files are gathered by element, elements
 * by position and kind, and projectTree() hangs them on the positions of the project's objects.
 * The document's queries go through queryToJsonArray(), which answers a refused read with an empty
 * array, so the build carries on with what it could read.
 */
#include "exchange/InspectionExport.h"

#include "core/HostOutput.h"
#include "core/ImportCommand.h"
#include "core/ProjectContext.h"
#include "core/ServerRefusal.h"
#include "core/Sql.h"
#include "exchange/ExchangeFile.h"
#include "exchange/ExchangeValues.h"
#include "exchange/InspectionImportPlan.h"
#include "exchange/InspectionsBulkExportDialog.h"
#include "exchange/JsonIndentedWriter.h"

#include <QComboBox>
#include <QHash>
#include <QJsonDocument>
#include <QMap>

namespace {

// A kind is both a table prefix (ts gives ts_elements, ts_inspection and ts_files) and the name of
// the member holding its elements in a position, so a new entry needs those tables.
const QStringList kKinds = {QStringLiteral("ts"), QStringLiteral("dm"), QStringLiteral("rp"),
                            QStringLiteral("tss"), QStringLiteral("ggs"), QStringLiteral("tsg")};

// The text goes behind an existing WHERE condition, so it has to begin with AND and use that
// query's own alias. Which positions appear is decided by the position query in projectTree(); for
// contours, sheets and elements the filter spares reading rows that would find no position to hang
// on.
QString analyticFilter(bool analyticOnly, const QString& text)
{
    return analyticOnly ? text : QString();
}

// The "coordinates" member of a GeoJSON text.
QJsonValue geoJsonCoordinates(const QJsonValue& geojson)
{
    return QJsonDocument::fromJson(geojson.toString().toUtf8()).object().value(QStringLiteral("coordinates"));
}

// Takes the rows of public.geometries without a filter by project. The inner SELECT has its own
// WHERE so that a geometry whose SRID is not in spatial_ref_sys yields NULL instead of making
// ST_Transform fail the whole statement. Such a row keeps its id and gets no coordinates.
QJsonArray subbases(PGconn* conn)
{
    QJsonArray out;
    const QJsonArray rows = queryToJsonArray(
        conn, QStringLiteral("SELECT id, (SELECT ST_AsGeoJSON(ST_Transform(geom, 4326), 7) WHERE EXISTS (SELECT 1 FROM "
                             "spatial_ref_sys WHERE srid = ST_SRID(geom))) as geojson FROM public.geometries"));
    for (const QJsonValue& row : rows) {
        QJsonObject subbase;
        subbase.insert(QStringLiteral("id"), row.toObject().value(QStringLiteral("id")));
        const QJsonValue geojson = row.toObject().value(QStringLiteral("geojson"));
        if (!geojson.isNull())
            subbase.insert(QStringLiteral("coordinates"), geoJsonCoordinates(geojson));
        out.append(subbase);
    }
    return out;
}

// Contours by position id. A position whose contour row gives no coordinates still gets an entry,
// an empty array, so that projectTree() writes the member for it; a position without a row gets
// none. insert() replaces, so of several rows for one position the last read stays.
QHash<QString, QJsonValue> contours(PGconn* conn, int projectId, bool analyticOnly)
{
    QHash<QString, QJsonValue> out;
    const QJsonArray rows = queryToJsonArray(
        conn, QStringLiteral("SELECT position_id, (SELECT ST_AsGeoJSON(ST_Transform(geom, 4326), 7) WHERE EXISTS (SELECT 1 "
                             "FROM spatial_ref_sys WHERE srid = ST_SRID(geom))) as geojson FROM public.contours "
                             "JOIN public.positions USING(position_id) JOIN public.subobjects USING(subobject_id) "
                             "JOIN public.objects USING(object_id) WHERE objects.project_id = %1")
                      .arg(projectId) +
                  analyticFilter(analyticOnly, QStringLiteral(" AND positions.position_type = 1")));
    for (const QJsonValue& row : rows) {
        const QJsonValue geojson = row.toObject().value(QStringLiteral("geojson"));
        QJsonValue coordinates = geojson.isNull() ? QJsonValue(QJsonArray()) : geoJsonCoordinates(geojson);
        if (coordinates.isUndefined())
            coordinates = QJsonArray();
        // toString() is empty for a JSON number, so ids must come out of queryToJsonArray() as
        // strings; the id lookups below rely on the same.
        out.insert(row.toObject().value(QStringLiteral("position_id")).toString(), coordinates);
    }
    return out;
}

// Sheets of one kind in the cycle, by element id, with the element's files as "photos".
QHash<QString, QJsonArray> sheetsOfKind(PGconn* conn, const QString& kind, int projectId, int cycleId, bool analyticOnly,
                                        Base64Values* bytes)
{
    QString columns = QStringLiteral("i.*");
    QString source = QStringLiteral("FROM public.%1_inspection i ").arg(kind);
    // These two kinds keep measurements in a separate table. The LEFT JOIN keeps a sheet without a
    // measurement, and matching cycle_id as well keeps other cycles' measurements out. The aliases
    // matter because a JSON object holds one value a name: an added column named like one of i.*
    // would replace it.
    if (kind == QLatin1String("tss")) {
        columns += QStringLiteral(", m.meas_density as snow_density, m.meas_heigth as snow_height");
        source += QStringLiteral("LEFT JOIN public.tss_meas m ON i.element_id = m.element_id AND i.cycle_id = m.cycle_id ");
    } else if (kind == QLatin1String("ggs")) {
        columns += QStringLiteral(", m.meas as water_level");
        source += QStringLiteral("LEFT JOIN public.ggs_meas m ON i.element_id = m.element_id AND i.cycle_id = m.cycle_id ");
    }
    const QString statement =
        QStringLiteral("SELECT %1 %2 JOIN public.%3_elements e ON i.element_id = e.element_id "
                       "JOIN public.positions p ON e.position_id = p.position_id JOIN public.subobjects s USING(subobject_id) "
                       "JOIN public.objects o USING(object_id) WHERE o.project_id = %4 AND i.cycle_id = %5")
            .arg(columns, source, kind)
            .arg(projectId)
            .arg(cycleId) +
        analyticFilter(analyticOnly, QStringLiteral(" AND p.position_type = 1"));
    const QJsonArray sheets = queryToJsonArray(conn, statement, {}, bytes);

    // The files of the sheets' elements, those of a thousand elements a statement rather than a
    // round trip an element; an element's files in the order of its index (by type).
    const QString filesStatement = QStringLiteral("SELECT element_id, content as photo FROM public.%1_files WHERE element_id = "
                                                  "ANY($1::integer[]) ORDER BY element_id, file_type, file_id")
                                       .arg(kind);
    QStringList elementIds;
    for (const QJsonValue& value : sheets)
        elementIds << value.toObject().value(QStringLiteral("element_id")).toString();
    // An element can have several sheets. Its id must appear once, or it could fall into two of
    // the pieces below and have its files appended twice.
    elementIds.removeDuplicates();
    QHash<QString, QJsonArray> filesOf;
    constexpr int kElementsAStatement = 1000;
    // With 2,500 ids this runs three times, for 1000, 1000 and 500 of them, each piece sent as one
    // array text such as {7,9,12}. Without sheets no statement is sent.
    for (int at = 0; at < elementIds.size(); at += kElementsAStatement) {
        const QString ids = QLatin1Char('{') + elementIds.mid(at, kElementsAStatement).join(QLatin1Char(',')) + QLatin1Char('}');
        for (const QJsonValue& file : queryToJsonArray(conn, filesStatement, {ids}, bytes))
            filesOf[file.toObject().value(QStringLiteral("element_id")).toString()].append(file.toObject().value(QStringLiteral("photo")));
    }

    QHash<QString, QJsonArray> out;
    for (const QJsonValue& value : sheets) {
        QJsonObject sheet = value.toObject();
        const QString elementId = sheet.value(QStringLiteral("element_id")).toString();
        const QJsonArray photos = filesOf.value(elementId);
        if (!photos.isEmpty()) {
            // Readers take "photos" as the element's files whenever it is
            // an array: the sheet's own photograph goes beside them.
            const auto own = sheet.constFind(QStringLiteral("photos"));
            // The sheet's own value has to be moved before the next insert overwrites it. The
            // iterator is not used again, as this insert may invalidate it.
            if (own != sheet.constEnd())
                sheet.insert(kSheetPhotoMember, own.value());
            sheet.insert(QStringLiteral("photos"), photos);
        }
        out[elementId].append(sheet);
    }
    return out;
}

// Elements by position id and kind, each with its sheets.
using ElementsByPosition = QHash<QString, QMap<QString, QJsonArray>>;

// Adds the project's elements of one kind, inspected or not: the cycle narrows the sheets but not
// the elements, and an element without sheets gets an empty inspections array. The elements map
// collects over several calls, one a kind.
void addElementsOfKind(PGconn* conn, const QString& kind, int projectId, int cycleId, bool analyticOnly,
                       ElementsByPosition& elements, Base64Values* bytes)
{
    QHash<QString, QJsonArray> sheets = sheetsOfKind(conn, kind, projectId, cycleId, analyticOnly, bytes);
    // Latitude and longitude from the plane coordinates, as the geometry refresh stores them.
    const QString statement =
        QStringLiteral("SELECT e.element_id, e.position_id, e.element_name, e.state_id, "
                       "(SELECT ROUND(ST_X(ST_Transform(ST_SetSRID(ST_MakePoint(e.x, e.y), 9999), 4326))::numeric, 7) "
                       "WHERE EXISTS (SELECT 1 FROM spatial_ref_sys WHERE srid = 9999)) as lon, "
                       "(SELECT ROUND(ST_Y(ST_Transform(ST_SetSRID(ST_MakePoint(e.x, e.y), 9999), 4326))::numeric, 7) "
                       "WHERE EXISTS (SELECT 1 FROM spatial_ref_sys WHERE srid = 9999)) as lat, "
                       "e.z, %1 FROM public.%2_elements e JOIN public.positions p USING(position_id) "
                       "JOIN public.subobjects s USING(subobject_id) JOIN public.objects o USING(object_id) WHERE o.project_id = %3")
            .arg(kind == QLatin1String("ts") ? QStringLiteral("e.h, e.depth, e.block_rotation as rotation")
                                             : QStringLiteral("e.block_rotation as rotation"),
                 kind)
            .arg(projectId) +
        analyticFilter(analyticOnly, QStringLiteral(" AND p.position_type = 1"));
    // In the statement x and y are given SRID 9999 and transformed to 4326, where ST_X is
    // longitude and ST_Y latitude. The cast to numeric is needed because PostgreSQL rounds to a
    // number of decimals only for that type; 7 decimals of a degree are about 1 cm on the ground
    // (111 km times 0.0000001). Without an entry for 9999 both are NULL and the rest of the row
    // still comes.
    const QJsonArray rows = queryToJsonArray(conn, statement);
    for (const QJsonValue& value : rows) {
        QJsonObject element = value.toObject();
        const QString elementId = element.value(QStringLiteral("element_id")).toString();
        element.insert(QStringLiteral("element_category"), kind);
        element.insert(QStringLiteral("inspections"), sheets.value(elementId));
        elements[element.value(QStringLiteral("position_id")).toString()][kind].append(element);
    }
}

// Builds the tree with a query for each object's subobjects and each subobject's positions, taking
// contours and elements from the maps read beforehand. Qt's JSON objects are values, so a child is
// completed before it goes into its parent: a later change to the child would not show there. An
// unknown project gives an empty object.
QJsonObject projectTree(PGconn* conn, int projectId, bool analyticOnly, const QHash<QString, QJsonValue>& contourOf,
                        const ElementsByPosition& elements)
{
    const QJsonArray projectRows = queryToJsonArray(
        conn, QStringLiteral("SELECT project_id as id, name, location as description FROM public.projects WHERE project_id = %1")
                  .arg(projectId));
    if (projectRows.isEmpty())
        return QJsonObject();
    QJsonObject project = projectRows.first().toObject();
    project.insert(QStringLiteral("status"), QStringLiteral("normal"));

    const QString filter = analyticFilter(analyticOnly, QStringLiteral("AND position_type = 1"));
    const QString positionsOfProject =
        QStringLiteral("SELECT position_id FROM positions JOIN subobjects USING(subobject_id) JOIN objects USING(object_id) "
                       "WHERE project_id = %1 %2")
            .arg(projectId)
            .arg(filter);
    // The project's point is the mean of its ts and dm elements; the other kinds do not count.
    // UNION ALL keeps elements that share a point, so each weighs the same. An aggregate without
    // GROUP BY returns one row even over nothing, so with no elements or no SRID 9999 both
    // averages are NULL and the members are still inserted; only a refused read leaves them out.
    const QJsonArray mean = queryToJsonArray(
        conn, QStringLiteral("SELECT ROUND(AVG(ST_X(ST_Transform(geom, 4326)))::numeric, 7) as lon, "
                             "ROUND(AVG(ST_Y(ST_Transform(geom, 4326)))::numeric, 7) as lat FROM ("
                             "   SELECT ST_SetSRID(ST_MakePoint(e.x, e.y), 9999) as geom FROM ts_elements e JOIN public.positions p "
                             "USING(position_id) WHERE position_id IN (%1)"
                             "   UNION ALL"
                             "   SELECT ST_SetSRID(ST_MakePoint(e.x, e.y), 9999) as geom FROM dm_elements e JOIN public.positions p "
                             "USING(position_id) WHERE position_id IN (%1)"
                             " ) as all_geoms WHERE EXISTS (SELECT 1 FROM spatial_ref_sys WHERE srid = 9999)")
                  .arg(positionsOfProject));
    if (!mean.isEmpty()) {
        project.insert(QStringLiteral("latitude"), mean.first().toObject().value(QStringLiteral("lat")));
        project.insert(QStringLiteral("longitude"), mean.first().toObject().value(QStringLiteral("lon")));
    }

    QJsonArray objects;
    const QJsonArray objectRows = queryToJsonArray(
        conn, QStringLiteral("SELECT object_id as id, object as name, appearence as appearance FROM public.objects WHERE project_id = %1")
                  .arg(projectId));
    for (const QJsonValue& objectValue : objectRows) {
        QJsonObject object = objectValue.toObject();
        QJsonArray subobjects;
        const QJsonArray subobjectRows = queryToJsonArray(
            conn, QStringLiteral("SELECT subobject_id as id, subobject as name, appearence as appearance FROM public.subobjects "
                                 "WHERE object_id = $1::integer"),
            {object.value(QStringLiteral("id")).toString()});
        for (const QJsonValue& subobjectValue : subobjectRows) {
            QJsonObject subobject = subobjectValue.toObject();
            QJsonArray positions;
            const QJsonArray positionRows = queryToJsonArray(
                conn,
                QStringLiteral("SELECT position_id as id, position as name, appearence as appearance, position_type "
                               "FROM public.positions WHERE subobject_id = $1::integer") +
                    analyticFilter(analyticOnly, QStringLiteral(" AND position_type = 1")),
                {subobject.value(QStringLiteral("id")).toString()});
            for (const QJsonValue& positionValue : positionRows) {
                QJsonObject position = positionValue.toObject();
                const QString id = position.value(QStringLiteral("id")).toString();
                if (contourOf.contains(id))
                    position.insert(QStringLiteral("coordinates"), contourOf.value(id));
                // Only kinds with elements at this position become members; value() gives an empty
                // map for a position that has none.
                const auto kinds = elements.value(id);
                for (auto it = kinds.constBegin(); it != kinds.constEnd(); ++it)
                    position.insert(it.key(), it.value());
                positions.append(position);
            }
            subobject.insert(QStringLiteral("positions"), positions);
            subobjects.append(subobject);
        }
        object.insert(QStringLiteral("subobjects"), subobjects);
        objects.append(object);
    }
    project.insert(QStringLiteral("objects"), objects);
    return project;
}

} // namespace

namespace {

// The server's number types (int2, int4, int8, oid, float4, float8, numeric):
// their values stay JSON numbers; a text is a number only as its exact text.
constexpr Oid kBoolType = 16;

bool isNumberType(Oid type)
{
    switch (type) {
    case 20: case 21: case 23: case 26: case 700: case 701: case 1700:
        return true;
    default:
        return false;
    }
}

} // namespace

// Turns each row into an object keyed by column name; a name that occurs twice keeps the later
// column's value. A failure is printed and gives an empty array, the same as no rows, so the
// result alone does not tell the two apart. The bytes argument is optional: with it, binary
// columns that are not NULL are decoded and handed to it, and the object holds what add() returns.
QJsonArray queryToJsonArray(PGconn* conn, const QString& statement, const QVector<QVariant>& params, Base64Values* bytes)
{
    QJsonArray out;
    const sql::Result r = params.isEmpty() ? sql::exec(conn, statement) : sql::execParams(conn, statement, params);
    if (!r.tuplesOk()) {
        // Why in the system's words (who keeps the table), never the server's text.
        hostPrint(QStringLiteral("Ошибка выполнения SQL: %1\n").arg(serverRefusal(conn, r).words));
        return out;
    }
    const int columns = r.columns();
    QVector<QString> names(columns);
    QVector<bool> numbers(columns), booleans(columns), binary(columns);
    for (int c = 0; c < columns; ++c) {
        names[c] = QString::fromUtf8(PQfname(r.get(), c));
        binary[c] = bytes && isBinaryExportColumn(names[c]);
        numbers[c] = isNumberType(PQftype(r.get(), c));
        booleans[c] = PQftype(r.get(), c) == kBoolType;
    }
    for (int row = 0; row < r.rows(); ++row) {
        QJsonObject object;
        for (int c = 0; c < columns; ++c) {
            // fromRawData() copies nothing: the text points into the result and is good only while
            // that lives. libpq gives an empty string for NULL too, so the NULL flag is read
            // separately.
            const QByteArray text = QByteArray::fromRawData(PQgetvalue(r.get(), row, c), PQgetlength(r.get(), row, c));
            const bool null = r.isNull(row, c);
            object.insert(names[c], binary[c] && !null ? bytes->add(unescapedBytea(text))
                                                       : exportValue(names[c], text, null, numbers[c], booleans[c]));
        }
        out.append(object);
    }
    return out;
}

// Cycles, states and subbases are read for the whole database, the rest for the project; the cycle
// id narrows only the inspection sheets. Contours and elements have to be gathered before
// projectTree(), which takes them from these maps.
QJsonObject buildExportDocument(PGconn* conn, int projectId, int cycleId, bool analyticOnly, Base64Values* bytes)
{
    QJsonObject root;
    root.insert(QStringLiteral("version"), QStringLiteral("1.0"));
    root.insert(QStringLiteral("cycles"),
                queryToJsonArray(conn, QStringLiteral("SELECT cycle_id, number, date_start, date_end, (cycle_status = 1) as is_current "
                                                      "FROM public.cycles ORDER BY number")));
    root.insert(QStringLiteral("states"), queryToJsonArray(conn, QStringLiteral("SELECT state_id, note, colorindex FROM public.states")));
    root.insert(QStringLiteral("subbases"), subbases(conn));
    const QHash<QString, QJsonValue> contourOf = contours(conn, projectId, analyticOnly);
    ElementsByPosition elements;
    for (const QString& kind : kKinds)
        addElementsOfKind(conn, kind, projectId, cycleId, analyticOnly, elements, bytes);
    root.insert(QStringLiteral("project"), projectTree(conn, projectId, analyticOnly, contourOf, elements));
    return root;
}

namespace {

// The system's reason of a failed write on a line of its own, if it gave one.
QString reasonLine(const GzipWrite& written)
{
    return written.reason.isEmpty() ? QString() : written.reason + QLatin1Char('\n');
}

} // namespace

// Returns true once the file is written, even if some reads were refused and the message says so;
// false means that writing failed. The whole document is built before writing begins.
bool exportInspections(PGconn* conn, int projectId, int cycleId, bool analyticOnly, const QString& path)
{
    hostPrint(QStringLiteral("\nНачало экспорта (Иерархическая структура)...\n"));
    // Without the project's coordinate system the points have no latitude and
    // longitude: said once here, the file then holds none.
    const sql::Result srid = sql::exec(conn, QStringLiteral("SELECT 1 FROM spatial_ref_sys WHERE srid = 9999"));
    // This only informs and does not stop the export: the statements that use SRID 9999 test for
    // it themselves and go on with NULL.
    if (srid.tuplesOk() && srid.rows() == 0)
        hostPrint(QStringLiteral("Система координат проекта (SRID 9999) не задана в базе данных: широта и долгота "
                                 "элементов, контуров и подоснов в файл не записаны. Задайте систему координат проекта "
                                 "(Proj4) и повторите экспорт.\n"));
    // A refused read leaves its rows out of the document: the export then says so instead of success.
    const sql::FailureWatch reads;
    // The files and photographs stay bytes until the writer encodes them piece by piece, and the text
    // goes into the compression as it is written: the document never stands whole as text.
    Base64Values bytes;
    const QJsonObject document = buildExportDocument(conn, projectId, cycleId, analyticOnly, &bytes);
    const QString fileName = exportFileName(path);
    // The writer needs the same byte store that the build filled. The lambda refers to it and to
    // the document, so both have to live until writeGzipFile() returns.
    const GzipWrite written =
        writeGzipFile(fileName, [&](const GzipPut& put) { JsonIndentedWriter(put, &bytes).writeDocument(document); });
    switch (written.status) {
    case GzipWrite::Ok:
        if (reads.failed())
            hostPrint(QStringLiteral("\nЭкспорт (Иерархическая структура) завершен с ошибками: не все данные прочитаны из базы данных "
                                     "(%1), их нет в файле %2\n")
                          .arg(reads.message(), fileName));
        else
            hostPrint(QStringLiteral("\nЭкспорт (Иерархическая структура) успешно завершен: %1\n").arg(fileName));
        return true;
    case GzipWrite::CannotOpen:
        hostPrint(QStringLiteral("Ошибка: Не удалось открыть файл для записи: %1\n").arg(fileName) + reasonLine(written));
        return false;
    case GzipWrite::WriteFailed:
        hostPrint(QStringLiteral("Ошибка записи в GZIP: %1 (Код: %2)\n").arg(written.message, QString::number(written.code)));
        return false;
    case GzipWrite::CloseFailed:
        hostPrint(QStringLiteral("Ошибка при закрытии GZIP файла (Код: %1)\n").arg(written.code) + reasonLine(written));
        return false;
    }
    return false;
}

void cmdExportInspections()
{
    runConnectedCommand(kInspectionsNoConnection, [](QWidget* wrapper) {
        InspectionsBulkExportDialog dialog(wrapper);
        const int cycleId = dialog.execForCycle();
        // Without a positive cycle id the command ends with no export. The dialog object still
        // exists here, so its filter and path can be read after it has closed. The result is not
        // used, as exportInspections() prints the outcome itself.
        if (cycleId > 0) {
            ProjectContext& ctx = projectContext();
            exportInspections(ctx.connection(), ctx.ProjectID, cycleId, dialog.analyticOnly(), dialog.path());
        }
    });
}
