/*
 * Makes a passport document for each chosen thermometric well and then hands the files over for
 * merging. For each well exportBatch has loadWell read the row, measurements, charts and stored
 * pictures, after which exportWell puts them into the template as tables, texts and images. The
 * steps share currentWell and depths, which the table fills and text helpers read, so loading must
 * come before writing. Unreadable queries stop the batch, while an absent picture just leaves its
 * place empty.
 */
#include "reports/TSPassportExportTemplate.h"

#include "core/MeasuredValues.h"
#include "core/DecimalValue.h"
#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "core/StoredPicture.h"
#include "docx/DocxTable.h"
#include "docx/DocxTemplate.h"
#include "kinds/ts/TSMeasure.h"
#include "kinds/ts/TSTemperatureChartJK.h"
#include "measures/LookupItem.h"
#include "projects/PositionAttributes.h"
#include "reports/ReportBatchFiles.h"
#include "reports/ReportDocumentExport.h"
#include "reports/ReportNumbers.h"
#include "reports/TemperatureReportTables.h"
#include "reports/TemperatureWells.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Stands for a number that is not stored: database reads fall back to it, and the charts receive
// it for values they have none of.
const double inf = std::numeric_limits<double>::infinity();

// "-" for a missing value (a well without readings has no sensor depth).
QString twoDecimals(double value)
{
    return ReportNumbers::fixed(value, 2);
}

// The ground's elevation z − h; infinity when either is not stored.
double groundOf(const TSPassportWellData& well)
{
    // Both are checked because a missing h alone would give minus infinity and two missing values
    // NaN, neither of which equals the infinity callers expect. With z = 100.5 and h = 0.5 the
    // ground is at 100.
    return std::isfinite(well.z) && std::isfinite(well.h) ? well.z - well.h : inf;
}

// A folder of its own for the passport's pictures, inside the project's
// temporary folder when it is usable, removed with the object.
std::unique_ptr<QTemporaryDir> pictureFolder()
{
    const QString own = projectContext().TempDir;
    if (!own.isEmpty() && QFileInfo(own).isDir() && QFileInfo(own).isWritable()) {
        // QTemporaryDir replaces the X's with characters that make the name unique, so passports
        // do not share a folder.
        auto folder = std::make_unique<QTemporaryDir>(QDir(own).filePath(QStringLiteral("passport-XXXXXX")));
        if (folder->isValid())
            return folder;
    }
    // Falls back to the system's temporary folder; this one may be invalid too, so exportWell
    // checks it before saving pictures.
    return std::make_unique<QTemporaryDir>();
}

} // namespace

TSPassportExportTemplate::TSPassportExportTemplate()
{
    const struct
    {
        const char* key;
        const char* caption;
        int kind;
    } variables[] = {
        {"10_ts_name", "Имя термоскважины", TextVariable},
        {"101_ts_position", "Местоположение термоскважины", TextVariable},
        {"11_ts_z", "Абсолютная отметка", TextVariable},
        {"12_ts_h", "Высота над поверхностью земли", TextVariable},
        {"13_ts_deep", "Глубина термоскважины(по датчикам)", TextVariable},
        {"131_ts_heihgth", "Общая глубина (d+h)", TextVariable},
        {"132_ts_depth", "Глубина (замер)", TextVariable},
        {"133_ts_projdepth", "Проектная глубина", TextVariable},
        {"14_ts_x", "Координата X", TextVariable},
        {"15_ts_y", "Координата Y", TextVariable},
        {"16_separator", "separator", SeparatorVariable},
        {"17_ts_temp_diagramm", "Диаграмма температур", ImageVariable},
        {"171_ts_temp_geol_diagramm", "Диаграмма температур с геологией", ImageVariable},
        {"18_ts_img_col", "Геологическая колонка", ImageVariable},
        {"19_ts_img_abris", "Схема расположения", ImageVariable},
        {"20_ts_img_photo", "Фотография", ImageVariable},
        {"21_separator", "separator", SeparatorVariable},
        {"22_ts_htbl_meas", "Таблица измерения температур (горизонтальная)", TableVariable},
        {"23_ts_vtbl_meas", "Таблица измерения температур (вертикальная)", TableVariable},
    };
    QList<Variable> list;
    // The captions are narrow literals with Cyrillic text, hence the decoding from UTF-8. The list
    // keeps the order of the table above, which is the order describe adds the variables in.
    for (const auto& v : variables)
        list.append({QString::fromUtf8(v.key), QString::fromUtf8(v.caption), v.kind});
    describe(QStringLiteral("ts_passport"), QStringLiteral("Паспорт термоскважины"), 0,
             ConditionElementFilter | ConditionOutputFolder | ConditionCycles, list);
    mergeFiles = true;
}

TSPassportExportTemplate::~TSPassportExportTemplate() = default;

void TSPassportExportTemplate::exportBatch()
{
    ReportBatchFiles files(exportFolder);
    for (const ElementKey& element : elements) {
        // A passport of a thermometric well: another kind's element of the same id is none.
        if (element.table != QLatin1String("ts_elements"))
            continue;
        const int id = element.id;
        // Created before loading, so that it watches the queries of both loadWell and exportWell;
        // each well gets its own.
        const sql::FailureWatch queries;
        currentWell = std::make_unique<TSPassportWellData>();
        // False without a failed query means the well is not there: it is skipped and the batch
        // goes on.
        const bool loaded = loadWell(id);
        if (loaded) {
            const QString path = files.pathFor(currentWell->name, id);
            exportWell(path, queries);
            files.add(path);
        }
        // Frees the well's series and pictures before the next one is loaded.
        currentWell.reset();
        // A well whose rows were refused is no well missing: its passport is
        // said not made, naming who holds the table, and the batch stops there
        // (the next wells would wait on the same table) with nothing merged.
        if (queries.failed()) {
            // Printed here just for a failed load, when exportWell was not called; after a
            // successful load exportWell has been given the same watch.
            if (!loaded)
                hostPrint(QStringLiteral("Паспорт термоскважины id=%1 не создан: %2").arg(id).arg(queries.message()));
            m_export_written = false;
            return;
        }
    }
    m_export_written = ReportDocumentExport::mergeBatch(files, mergeFiles, mergedFilePath, overwriteFiles);
}

// Fills currentWell and depths. False when the well's row, its list of measurements or one of the
// measurements cannot be read; a chart or picture that cannot be made leaves a null pixmap and the
// load still succeeds.
bool TSPassportExportTemplate::loadWell(int elementId)
{
    // Lets the method work when the caller has not prepared a well object.
    if (!currentWell)
        currentWell = std::make_unique<TSPassportWellData>();
    TSPassportWellData& well = *currentWell;
    PGconn* conn = projectContext().connection();
    {
        // The left joins keep a well that has no position, subobject or object.
        const sql::Result r = sql::exec(
            conn, QStringLiteral("select element_id, element_name, position, x, y, z, h,depth,depth_proj,subobject,object,"
                                 "position_id from ts_elements left join positions using (position_id) left join "
                                 "subobjects using (subobject_id) left join objects using (object_id) where element_id = %1 ")
                      .arg(elementId));
        if (!r.tuplesOk() || r.rows() == 0)
            return false;
        well.elementId = r.text(0, 0).toInt();
        well.name = r.text(0, 1);
        well.positionName = r.text(0, 2);
        // A number not stored (NULL) prints as missing, and so does what it gives.
        well.x = r.toDouble(0, 3, inf);
        well.y = r.toDouble(0, 4, inf);
        well.z = r.toDouble(0, 5, inf);
        well.h = r.toDouble(0, 6, inf);
        well.depth = r.toDouble(0, 7, inf);
        well.depthProj = r.toDouble(0, 8, inf);
        well.subobjectName = r.text(0, 9);
        well.objectName = r.text(0, 10);
        well.positionId = r.text(0, 11).toInt();
    }
    QList<int> ids;
    {
        // The order by date carries through to the measurement rows and columns of both tables.
        const sql::Result r = sql::exec(
            conn, QStringLiteral("select meas_ts_id from ts_meas where element_id = %1 order by date;").arg(elementId));
        if (!r.tuplesOk())
            return false;
        for (int i = 0; i < r.rows(); ++i)
            ids << r.text(i, 0).toInt();
    }
    // Read once and passed to each TSMeasure in the loop, so the lookups are not fetched again per
    // measurement.
    const MeasureLookupSet lookups = TemperatureWells::measurementLookups();
    QSet<double> depthSet;
    for (int id : ids) {
        TSMeasure measure(lookups);
        const RowsRead<bool> found = measure.read(id);
        // Two different misses: a read that failed gives up the whole well, while a measurement
        // that was not found is just passed over below.
        if (!found)
            return false;
        if (!*found)
            continue;
        // An empty cycle list means no filter, and measurements of any cycle are taken.
        if (!cycleIds.isEmpty() && !cycleIds.contains(measure.cycleId))
            continue;
        DepthProfile series;
        for (const TSPoint& point : measure.series()) {
            // A reading that is no finite number is dropped along with its depth, unless another
            // measurement has a finite one there.
            if (!std::isfinite(point.second))
                continue;
            depthSet.insert(point.first);
            series[point.first] = point.second;
        }
        // A measurement left without readings gets no row, column or chart line.
        if (series.isEmpty())
            continue;
        // The tables are filled from measures, one entry per measurement; the charts use
        // seriesByDate, which holds one series per date, the last one read for it.
        well.measures << TSPassportMeasure{measure.date, measure.deviceSerial, series};
        well.seriesByDate[measure.date] = series;
    }
    depths = depthSet.values();
    // The set has no order, while the table columns and rows follow this list from the top sensor
    // down.
    std::sort(depths.begin(), depths.end());
    // The deepest sensor with a finite reading: depths 0.5, 1 and 2 give 2. NaN for a well without
    // readings is printed as the missing mark.
    well.sensorDepth = depths.isEmpty() ? std::numeric_limits<double>::quiet_NaN() : depths.last();
    // Both charts take their data from currentWell, so they are drawn after the measurements are
    // in.
    if (!drawTemperatureChart())
        well.chartPixmap = QPixmap();
    if (!drawGeologyChart(QSize(600, 700)))
        well.geologyChartPixmap = QPixmap();
    if (!loadWellFile(QStringLiteral("abris"), well.abrisPixmap))
        well.abrisPixmap = QPixmap();
    if (!loadWellFile(QStringLiteral("photo"), well.photoPixmap))
        well.photoPixmap = QPixmap();
    if (!loadWellFile(QStringLiteral("geocol"), well.geocolPixmap))
        well.geocolPixmap = QPixmap();
    return true;
}

// Reads one stored file of the current well, chosen by type, into `picture`, which is changed only
// on success. No row and a NULL content are quiet misses; content that cannot be decoded is
// reported to the user by well name and file type.
bool TSPassportExportTemplate::loadWellFile(const QString& fileType, QPixmap& picture)
{
    const sql::Result r = sql::execParams(
        projectContext().connection(),
        QStringLiteral("select content from ts_files where element_id=$1::integer and file_type=$2::filetype"),
        {QString::number(currentWell->elementId), fileType}, true);
    if (!r.tuplesOk() || r.rows() == 0)
        return false;
    if (r.isNull(0, 0))
        return false;
    // The passport shows a picture a few inches wide: decoded at most this
    // large, never whole.
    QString problem;
    const QImage decoded = StoredPicture::read(r.bytes(0, 0), QSize(1600, 1600), &problem);
    if (decoded.isNull()) {
        hostPrint(QStringLiteral("%1: файл %2 не показан: %3\n").arg(currentWell->name, fileType, problem));
        return false;
    }
    picture = QPixmap::fromImage(decoded);
    return true;
}

namespace {

// What both charts plot: byElevation and labels run in parallel, entry i of each belonging to one
// date, and depths holds the sensor depths of all dates, ascending and without repeats.
struct ChartSeries
{
    QList<DepthProfile> byElevation;
    QStringList labels;
    QList<double> depths;
};

// Turns the well's series from depth below ground to elevation. With the ground at 100 a reading
// at depth 1.5 lands at 98.5.
ChartSeries chartSeries(const TSPassportWellData& well)
{
    ChartSeries chart;
    QSet<double> depths;
    // Without a known ground no reading has an elevation to stand at.
    const double ground = groundOf(well);
    for (auto it = well.seriesByDate.cbegin(); it != well.seriesByDate.cend(); ++it) {
        DepthProfile byElevation;
        for (auto p = it.value().cbegin(); p != it.value().cend(); ++p) {
            if (std::isfinite(ground))
                byElevation[ground - p.key()] = p.value();
            depths.insert(p.key());
        }
        // Added even when empty, as it is without a known ground; otherwise the labels would slip
        // against the series.
        chart.byElevation << byElevation;
        chart.labels << it.key().toString(QStringLiteral("dd.MM.yy"));
    }
    chart.depths = depths.values();
    std::sort(chart.depths.begin(), chart.depths.end());
    return chart;
}

// Renders the chart off screen; the plotter is sized to imageSize first so the grabbed picture has
// the same proportions as the layout.
QPixmap grab(TSTemperatureChartJK& chart)
{
    chart.plotter.resize(chart.imageSize);
    return QPixmap::fromImage(chart.plotter.getPlotter()->grabPixelImage(chart.imageSize, false));
}

} // namespace

bool TSPassportExportTemplate::drawTemperatureChart()
{
    // Without series there is no chart, and loadWell then stores a null pixmap.
    if (currentWell->seriesByDate.isEmpty())
        return false;
    const ChartSeries series = chartSeries(*currentWell);
    TSTemperatureChartJK chart;
    chart.imageSize = QSize(450, 600);
    chart.plotter.resize(chart.imageSize);
    // This chart shows the readings alone, so the seven limits are passed as missing;
    // drawGeologyChart fills in those known from the position's attributes.
    chart.plotMeasures(series.byElevation, series.labels, inf, inf, inf, inf, inf, inf, inf);
    chart.addDepthAxis(series.depths);
    currentWell->chartPixmap = grab(chart);
    return true;
}

bool TSPassportExportTemplate::drawGeologyChart(const QSize& size)
{
    // The chart is made only when there is something to draw.
    if (currentWell->seriesByDate.isEmpty())
        return false;
    const TSPassportWellData& well = *currentWell;
    const ChartSeries series = chartSeries(well);
    double th = inf, tbf = inf, hz = inf, h1 = inf, h2 = inf;
    // A well without a position keeps the limits infinite and is still drawn.
    if (well.positionId >= 1) {
        // Refused, no chart passes for one of a position without norms: the
        // batch's watch says why and stops.
        const RowsRead<PositionAttributes> norms = PositionAttributes::readOfPosition(well.positionId);
        if (!norms)
            return false;
        const PositionAttributes& a = *norms;
        if (a.loaded) {
            th = a.temperature_h;
            tbf = a.temperature_bf;
            // Without a base depth of its own the position's greatest depth is used. If that is 10
            // and the ground is at 100, hz becomes 90, the same as h2.
            const double base = std::isinf(a.base_depth) ? a.temperature_deep_max : a.base_depth;
            // Turns a depth into an elevation. An unset depth stays infinite, and an unknown
            // ground gives infinity as well, since infinity less a finite depth is still infinite.
            const auto elevation = [&](double d) { return std::isinf(d) ? inf : groundOf(well) - d; };
            hz = elevation(base);
            h1 = elevation(a.temperature_deep_min);
            h2 = elevation(a.temperature_deep_max);
        }
    }
    TSTemperatureChartJK chart;
    const sql::Result r = sql::exec(
        projectContext().connection(),
        QStringLiteral("SELECT tgl.depth_from, tgl.depth_to, gec.hatch_pattern_name, gec.hatch_scale, gec.color_hex, "
                       "gec.code FROM ts_geology_layers tgl LEFT JOIN geology_ege_catalog gec ON tgl.ege_id = gec.ege_id "
                       "WHERE tgl.element_id = %1 ORDER BY tgl.depth_from")
            .arg(well.elementId));
    QList<GeologyLayerBand> bands;
    // The test of tuplesOk in the loop makes a failed query give no bands, and the chart is then
    // drawn without layers.
    for (int i = 0; r.tuplesOk() && i < r.rows(); ++i)
        bands << GeologyLayerBand{r.toDouble(i, 0), r.toDouble(i, 1), r.text(i, 2), r.toDouble(i, 3), r.text(i, 4),
                                  r.text(i, 5)};
    // Layers are stored by depth and the chart is drawn by elevation, so they need a known ground.
    if (!bands.isEmpty() && std::isfinite(groundOf(well)))
        chart.setGeologyLayers(bands, well.z, well.h, projectContext().ModuleDir + QStringLiteral("pats/"));
    chart.imageSize = size;
    chart.plotter.resize(size);
    chart.showKey = true;
    chart.alternateKeyPlacement = true;
    chart.plotMeasures(series.byElevation, series.labels, th, tbf, hz, h1, h2, inf, inf);
    chart.addDepthAxis(series.depths);
    currentWell->geologyChartPixmap = grab(chart);
    return true;
}

// The depth is looked up by exact equality, which works because the list of depths was collected
// from the keys of these same series. "-" stands for a sensor this measurement has no reading of.
QString TSPassportExportTemplate::temperatureText(const DepthProfile& series, double depth)
{
    if (!series.contains(depth) || !std::isfinite(series.value(depth)))
        return QStringLiteral("-");
    // As measured: at the places of the series' most precise reading.
    return TemperatureReportTables::signedValueText(series.value(depth), measured::temperatureDecimals(series));
}

// One row per measurement and one column per depth. Row 0 holds depths and row 1 elevations, with
// measurements from row 2; column 0 is the date, column 1 the device serial, and depths start at
// column 3. Column 2 is left as the template has it.
void TSPassportExportTemplate::fillHorizontalTable(DocxTable& table)
{
    const TSPassportWellData& well = *currentWell;
    if (well.seriesByDate.isEmpty() || depths.isEmpty()) {
        // The template's sample depth and elevation are none of this well's.
        for (int c = 3; c < table.columnCount(); ++c) {
            table.setCellText(0, c, QString());
            table.setCellText(1, c, QString());
        }
        return;
    }
    const int n = depths.size();
    const int columns = table.columnCount();
    for (int k = 0; k < n; ++k) {
        // The count is taken before the loop, so each depth beyond it adds one column: 5 columns
        // and 4 depths give two insertions and 7 columns, 3 leading ones and 4 for depths. Columns
        // are inserted before any text is written, because an insertion after column 3 would shift
        // filled cells.
        if (k + 3 >= columns)
            table.insertColumnAfter(3);
    }
    for (int k = 0; k < n; ++k) {
        table.setCellText(0, k + 3, TemperatureReportTables::depthText(depths.at(k)));
        table.setCellText(1, k + 3, ReportNumbers::elevation(well.z - well.h - depths.at(k)));
    }
    const int rows = table.rowCount();
    for (int i = 0; i < well.measures.size(); ++i) {
        const TSPassportMeasure& m = well.measures.at(i);
        const int r = i + 2;
        // Measured against the row count from before the loop: with 3 rows in the template the
        // first measurement uses row 2, and each further one appends a row.
        if (r >= rows)
            table.appendRow();
        table.setCellText(r, 0, m.date.toString(QStringLiteral("dd.MM.yyyy")));
        table.setCellText(r, 1, m.deviceSerial);
        for (int k = 0; k < n; ++k)
            table.setCellText(r, k + 3, temperatureText(m.series, depths.at(k)));
    }
}

// The horizontal table turned on its side: depths run down from row 2 with their elevations in
// column 1, and measurements run across from column 3, with the date in row 0 and the device
// serial in row 1. Column 2 is not written.
void TSPassportExportTemplate::fillVerticalTable(DocxTable& table)
{
    const TSPassportWellData& well = *currentWell;
    const int rows = table.rowCount();
    // The depth rows are made first, so that the temperatures written column by column below find
    // their rows.
    for (int k = 0; k < depths.size(); ++k) {
        const int r = k + 2;
        if (r >= rows)
            table.appendRow();
        table.setCellText(r, 0, TemperatureReportTables::depthText(depths.at(k)));
        // The elevation of a sensor is z − h − depth here as everywhere else.
        table.setCellText(r, 1, ReportNumbers::elevation(well.z - well.h - depths.at(k)));
    }
    const int columns = table.columnCount();
    for (int i = 0; i < well.measures.size(); ++i) {
        const TSPassportMeasure& m = well.measures.at(i);
        const int c = i + 3;
        // As with the rows, compared with the count before the loop, so each measurement past the
        // template's columns adds exactly one.
        if (c >= columns)
            table.appendColumn();
        table.setCellText(0, c, m.date.toString(QStringLiteral("dd.MM.yyyy")));
        table.setCellText(1, c, m.deviceSerial);
        for (int k = 0; k < depths.size(); ++k)
            table.setCellText(k + 2, c, temperatureText(m.series, depths.at(k)));
    }
}

// Writes the loaded well into a fresh copy of the template: tables, bound texts, pictures, then
// saving to `path`. Nothing is written when no well is loaded or the template does not open.
void TSPassportExportTemplate::exportWell(const QString& path, const sql::FailureWatch& queries)
{
    if (!currentWell)
        return;
    const TSPassportWellData& well = *currentWell;
    DocxTemplate document;
    if (!openTemplate(document))
        return;
    ReportDocumentExport::fillTaggedTables(
        *this, document,
        {{QStringLiteral("22_ts_htbl_meas"), [this](DocxTable& table) { fillHorizontalTable(table); }},
         {QStringLiteral("23_ts_vtbl_meas"), [this](DocxTable& table) { fillVerticalTable(table); }}});
    // The names come from the well's own row, so a well of another position does not get the
    // current one's. The total depth adds the height above ground to the sensor depth, 0.5 and 10
    // giving 10.5, and is missing when either is.
    const QList<QPair<QString, QString>> texts = {
        {QStringLiteral("10_ts_name"), well.name},
        {QStringLiteral("101_ts_position"), well.positionName},
        {QStringLiteral("11_ts_z"), ReportNumbers::elevation(well.z)},
        {QStringLiteral("13_ts_deep"), twoDecimals(well.sensorDepth)},
        {QStringLiteral("131_ts_heihgth"), twoDecimals(well.h + well.sensorDepth)},
        {QStringLiteral("132_ts_depth"), twoDecimals(well.depth)},
        {QStringLiteral("133_ts_projdepth"), twoDecimals(well.depthProj)},
        {QStringLiteral("12_ts_h"), twoDecimals(well.h)},
        {QStringLiteral("14_ts_x"), twoDecimals(well.x)},
        {QStringLiteral("15_ts_y"), twoDecimals(well.y)},
        {m_key_object_name, well.objectName},
        {m_key_subobject_name, well.subobjectName},
        {m_key_position_name, well.positionName},
    };
    for (const auto& [key, text] : texts)
        ReportDocumentExport::writeBoundText(*this, document, key, text);
    // The pictures go through files of a folder made for this passport, so
    // that no file of the user's temporary folder is touched.
    const std::unique_ptr<QTemporaryDir> folder = pictureFolder();
    // The file names can be fixed because the folder belongs to this passport alone; they differ
    // so that no picture overwrites another.
    const QList<std::tuple<QString, QPixmap, QString>> pictures = {
        {QStringLiteral("17_ts_temp_diagramm"), well.chartPixmap, QStringLiteral("/chart.png")},
        {QStringLiteral("171_ts_temp_geol_diagramm"), well.geologyChartPixmap, QStringLiteral("/chart_geol.png")},
        {QStringLiteral("19_ts_img_abris"), well.abrisPixmap, QStringLiteral("/abris.png")},
        {QStringLiteral("20_ts_img_photo"), well.photoPixmap, QStringLiteral("/photo.png")},
        {QStringLiteral("18_ts_img_col"), well.geocolPixmap, QStringLiteral("/col.png")},
    };
    for (const auto& [key, picture, fileName] : pictures) {
        const QString tag = tagOfVariable(key);
        // A picture the template has no tag for is not saved at all, and without a usable folder
        // there is nowhere to save it.
        if (tag.isEmpty() || !folder->isValid())
            continue;
        // A well without the picture leaves its space empty: the template's
        // grey placeholder would read as a picture that failed.
        QPixmap shown = picture;
        if (shown.isNull()) {
            // A null pixmap cannot be saved as PNG, so a single transparent pixel takes its place.
            shown = QPixmap(1, 1);
            shown.fill(Qt::transparent);
        }
        const QString file = folder->path() + fileName;
        if (!shown.save(file, "PNG"))
            continue;
        // Only a real picture is kept as the variable's image; the transparent pixel goes to the
        // document alone.
        if (!picture.isNull())
            setImage(key, picture);
        document.setValue(tag, file);
    }
    // The picture folder lives until this method returns, so the files named to the document still
    // exist while it is saved.
    ReportDocumentExport::saveBatchDocument(*this, document, path, overwriteFiles, queries);
    document.close();
}
