// Cost of the inspection exchange on a real database: a project with N sheets
// in one cycle over the DM, TS, RP and GGS kinds, each with its own 100 kB PNG
// photograph (incompressible noise), and 100 elements with two 100 kB files.
// The cycle is exported, the export converted into an import document (the
// sheets as flat records with their photographs), the cycle's sheets removed
// and the document imported again. Reports the database time and the whole
// export's (the text encoded and compressed as it is written), the text's and
// the file's size and the peak resident memory.
// Then VELKA_EXPORT_INSPECTIONS as a user runs it through the real host on 10,000 and 100,000
// sheets (photographs of 2 kB here, so that the database stays small): the project loaded, the cycle
// chosen, the file named and the export written, beside its floor in the same rounds; the command's
// time is that of a host that loads and exports less that of one that only loads. The floor is what
// any program writing the export's format must do: psql reading the same sheets with their
// photographs and the element files in base64, its text compressed by gzip at level 6 (zlib's
// default level, which the format's writer uses) into a file.
// Run by hand:
//   scripts/bench inspection_exchange_bench                  the parts, then the export at 10^4, 10^5
//   scripts/bench inspection_exchange_bench SIZE...          the export through the host alone
//   scripts/bench inspection_exchange_bench --benchmark_...  the parts alone
// VELKA_BENCH_ROUNDS sets the export's rounds (3).
#include "common/CommandBesideFloor.h"
#include "support/HostProject.h"
#include "core/ProjectContext.h"
#include "exchange/ExchangeFile.h"
#include "exchange/InspectionExport.h"
#include "exchange/InspectionImport.h"
#include "exchange/JsonIndentedWriter.h"
#include "nrxhostgate/hostoutput.h"
#include "support/TestDatabase.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The sheets of an export document as an import document: one group per kind.
QJsonObject importDocumentOf(const QJsonObject& exported)
{
    QHash<QString, QJsonArray> groups;
    const QJsonArray objects = exported.value(QStringLiteral("project")).toObject().value(QStringLiteral("objects")).toArray();
    for (const QJsonValue& object : objects) {
        for (const QJsonValue& subobject : object.toObject().value(QStringLiteral("subobjects")).toArray()) {
            for (const QJsonValue& position : subobject.toObject().value(QStringLiteral("positions")).toArray()) {
                for (const char* kind : {"dm", "ts", "rp", "ggs", "tss", "tsg"}) {
                    for (const QJsonValue& element : position.toObject().value(kind).toArray()) {
                        for (const QJsonValue& sheetValue : element.toObject().value(QStringLiteral("inspections")).toArray()) {
                            QJsonObject sheet = sheetValue.toObject();
                            sheet.remove(QStringLiteral("water_level"));
                            sheet.remove(QStringLiteral("snow_density"));
                            sheet.remove(QStringLiteral("snow_height"));
                            sheet.insert(QStringLiteral("element_id"), sheet.value(QStringLiteral("element_id")).toString().toInt());
                            const QJsonValue photos = sheet.value(QStringLiteral("photos"));
                            if (photos.isArray())
                                sheet.insert(QStringLiteral("photos"), photos.toArray().first());
                            groups[kind].append(sheet);
                        }
                    }
                }
            }
        }
    }
    QJsonObject root;
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it)
        root.insert(it.key(), it.value());
    return root;
}

// Ten positions of one cycle with sheets / 4 elements of each of the DM, TS, RP and GGS kinds, a
// sheet each whose photograph is a PNG signature and 16 * photoBlocks bytes of noise; the first 100
// marks with a photograph and an abris of 100 kB each.
void seed(TestDatabase& db, int sheets, int photoBlocks)
{
    db.exec("insert into spatial_ref_sys (srid, auth_name, auth_srid, proj4text) values"
            " (9999, 'VELKA', 9999, '+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs') on conflict (srid) do nothing;"
            "insert into projects (project_id, name) overriding system value values (1, 'bench');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'o', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 's', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value "
            "select i, 1, 'P' || i, i from generate_series(1, 10) i;"
            "insert into cycles (cycle_id, number, date_start, date_end) overriding system value values (1, 1, '2024-05-01', '2024-05-31');");
    for (const char* kind : {"dm", "ts", "rp", "ggs"}) {
        db.exec(QStringLiteral("insert into %1_elements (element_name, type_id, state_id, position_id, x, y, z, h) "
                               "select '%1.' || i, '%1', 'exist', i %% 10 + 1, 500000 + i, 6000000 + i, 100, 1 "
                               "from generate_series(1, %2) i")
                    .arg(QLatin1String(kind)).arg(sheets / 4).replace(QLatin1String("%%"), QLatin1String("%")));
        db.exec(QStringLiteral("insert into %1_inspection (element_id, cycle_id, inspectresult, note, state_id, photos) "
                               "select element_id, 1, 1, 'осмотр ' || element_id, 'exist', "
                               "'\\x89504e470d0a1a0a'::bytea || (select string_agg(decode(md5(element_id::text || g::text), 'hex'), ''::bytea) "
                               "from generate_series(1, %2) g) from %1_elements").arg(QLatin1String(kind)).arg(photoBlocks));
    }
    db.exec("insert into dm_files (element_id, file_type, content) "
            "select element_id, t::filetype, (select string_agg(decode(md5(element_id::text || t || g::text), 'hex'), ''::bytea) "
            "from generate_series(1, 6400) g) from (select element_id from dm_elements order by element_id limit 100) e, "
            "(values ('photo'), ('abris')) f(t);"
            "analyze;");
}

void BM_InspectionExchange(benchmark::State& state)
{
    if (!TestDatabase::available()) {
        state.SkipWithError("no test PostgreSQL cluster (VELKA_TEST_PG* variables)");
        return;
    }
    const int sheets = int(state.range(0));
    for (auto _ : state) {
        TestDatabase db;
        ProjectContext& ctx = projectContext();
        db.pointAt(ctx);
        if (!ctx.reconnect()) {
            state.SkipWithError("cannot connect");
            return;
        }
        ctx.Connected = true;
        seed(db, sheets, 6400);
        PGconn* conn = ctx.connection();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("export.json.gz"));
        HostOutput::instance().clearTranscript();

        // As the export writes it: the photographs kept as bytes, the text encoded and compressed as it is made.
        const auto t0 = Clock::now();
        GzipWrite written;
        qint64 textSize = 0;
        {
            Base64Values bytes;
            const QJsonObject document = buildExportDocument(conn, 1, 1, false, &bytes);
            const auto t1 = Clock::now();
            written = writeGzipFile(path, [&](const GzipPut& put) {
                JsonIndentedWriter([&](const char* data, qint64 size) {
                    textSize += size;
                    return put(data, size);
                }, &bytes).writeDocument(document);
            });
            state.counters["export_db_s"] = seconds(t0, t1);
        }
        const auto t3 = Clock::now();
        const double exportPeak = peakMb();

        const QByteArray importText =
            QJsonDocument(importDocumentOf(QJsonDocument::fromJson(readExchangeFile(path).data).object())).toJson(QJsonDocument::Compact);
        const QString importPath = dir.filePath(QStringLiteral("import.json.gz"));
        writeGzipFile(importPath, importText);
        for (const char* kind : {"dm", "ts", "rp", "ggs"})
            db.exec(QStringLiteral("delete from %1_inspection where cycle_id = 1").arg(QLatin1String(kind)));

        const auto t4 = Clock::now();
        const InspectionImportResult imported = importInspectionFile(conn, importPath, 1);
        const auto t5 = Clock::now();
        const long stored = db.scalar("select (select count(*) from dm_inspection where photos is not null) + "
                                      "(select count(*) from ts_inspection where photos is not null) + "
                                      "(select count(*) from rp_inspection where photos is not null) + "
                                      "(select count(*) from ggs_inspection where photos is not null)").toLong();
        if (written.status != GzipWrite::Ok || imported.written != sheets || imported.failed != 0 || stored != sheets)
            state.SkipWithError(qPrintable(QStringLiteral("round trip failed: written %1, failed %2, stored %3")
                                               .arg(imported.written).arg(imported.failed).arg(stored)));
        state.SetIterationTime(seconds(t0, t3) + seconds(t4, t5));
        state.counters["export_s"] = seconds(t0, t3);
        state.counters["export_ms_per_sheet"] = seconds(t0, t3) * 1e3 / sheets;
        state.counters["import_s"] = seconds(t4, t5);
        state.counters["import_ms_per_sheet"] = seconds(t4, t5) * 1e3 / sheets;
        state.counters["json_mb"] = textSize / 1048576.0;
        state.counters["file_mb"] = QFileInfo(path).size() / 1048576.0;
        state.counters["peak_after_export_mb"] = exportPeak;
        state.counters["peak_after_import_mb"] = peakMb();
        ctx.SQLHost.clear();
        ctx.reconnect();
        ctx.Connected = false;
    }
}
BENCHMARK(BM_InspectionExchange)->Arg(500)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the command through the host

hostruns::SizeFigures measureHostExport(int sheets, int rounds)
{
    std::fprintf(stderr, "%d sheets: the project...\n", sheets);
    TestDatabase db;
    seed(db, sheets, 128);
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1, 1, 1);
    if (project.isEmpty()) {
        std::printf("%d sheets: cannot write the project\n", sheets);
        return {};
    }
    const QStringList load{QStringLiteral("VELKA_LOADPROJECT"), QStringLiteral("@file ") + project};
    const QString out = dir.filePath(QStringLiteral("out.json"));
    QStringList statements;
    for (const char* kind : {"dm", "ts", "rp", "ggs"})
        statements << QStringLiteral("SELECT e.*, i.inspect_id, i.inspectresult, i.note, i.state_id, encode(i.photos, 'base64') "
                                     "FROM %1_elements e JOIN %1_inspection i USING (element_id) WHERE i.cycle_id = 1")
                          .arg(QLatin1String(kind));
    statements << QStringLiteral("SELECT element_id, file_type, encode(content, 'base64') FROM dm_files");
    const hostruns::CommandBesideFloor command{
        dir.path(), load,
        load + QStringList{QStringLiteral("VELKA_EXPORT_INSPECTIONS"), QStringLiteral("@dialog choose CycleCombo #0"),
                           QStringLiteral("@dialog click BrowseBtn"), QStringLiteral("@file ") + out,
                           QStringLiteral("@dialog click ExportBtn")},
        [&] { return hostruns::measurePsqlGzip(db, dir.path(), statements, dir.filePath(QStringLiteral("floor.txt.gz")), 6); },
        hostruns::saying(QStringLiteral("Экспорт (Иерархическая структура) успешно завершен")),
        // The last run's file goes, so that no run is asked whether to replace it.
        [&] {
            for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("out.json*")}, QDir::Files))
                QFile::remove(dir.filePath(name));
        }};
    return hostruns::measureBesideFloor(sheets, rounds, command);
}

} // namespace

int main(int argc, char** argv)
{
    return hostruns::commandMain(argc, argv, {10000, 100000}, "VELKA_EXPORT_INSPECTIONS (one cycle)",
                                 "psql reading the sheets and photographs into gzip -6", "sheets", measureHostExport);
}
