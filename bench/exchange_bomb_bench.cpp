// A part, not a command: hostile exchange files fed to the reader, to bound what one can cost; the
// export a user runs is timed through the host in inspection_exchange_bench.
// What an exchange file costs to read: a gzip bomb (1.1 MB expanding to
// 1.1 GiB of one repeated byte) against the real exports of a large project
// (10,000 elements over the DM, TS, RP and GGS kinds, 20 cycles, an
// inspection sheet per element and cycle, a photograph on every tenth sheet).
// Reports, per file, its size, its text, the compression ratio, the read time
// and the peak resident growth while reading; the largest ratio of a real
// export is what kExchangeMaxRatio must stay well above.
// Run by hand (scripts/bench starts the throw-away cluster the export needs):
//   scripts/bench exchange_bomb_bench
#include "common/BenchRequireDb.h"
#include "common/ProcStatus.h"
#include "exchange/ExchangeFile.h"
#include "exchange/InspectionExport.h"
#include "exchange/InspectionImport.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <zlib.h>

namespace {

using Clock = std::chrono::steady_clock;

void reportRead(benchmark::State& state, const QString& path)
{
    ExchangeRead read;
    const auto t0 = Clock::now();
    const StepFootprint footprint = footprintOf([&] { read = readExchangeFile(path); });
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    state.counters["file_mb"] = QFileInfo(path).size() / 1048576.0;
    state.counters["read_s"] = seconds;
    state.counters["read_peak_mb"] = footprint.peakKb / 1024.0;
    state.counters["status"] = int(read.status);
    state.counters["text_mb"] = read.data.size() / 1048576.0;
    if (read.status == ExchangeRead::Ok)
        state.counters["ratio"] = double(read.data.size()) / QFileInfo(path).size();
}

// 1.1 GiB of zeros, written through zlib in 1 MiB pieces at the best compression.
void BM_GzipBomb(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bomb.json.gz"));
    gzFile file = gzopen(QFile::encodeName(path).constData(), "wb9");
    const QByteArray zeros(1 << 20, '\0');
    for (int i = 0; i < 1126; ++i)
        gzwrite(file, zeros.constData(), unsigned(zeros.size()));
    gzclose(file);
    for (auto _ : state)
        reportRead(state, path);
}
BENCHMARK(BM_GzipBomb)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One cycle's export of the large project: range(0) = 1 for a cycle whose
// sheets carry photographs, 0 for one of text only, 2 for one whose sheets
// are all alike with no note (the highest ratio a real export reaches).
void BM_RealExport(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int cycle = state.range(0) == 1 ? 20 : state.range(0) == 2 ? 2 : 1;
    TestDatabase db;
    db.exec("insert into spatial_ref_sys (srid, auth_name, auth_srid, proj4text) values"
            " (9999, 'VELKA', 9999, '+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs') on conflict (srid) do nothing;"
            "insert into projects (project_id, name) overriding system value values (1, 'bench');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value "
            "values (1, 1, 'Подобъект', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value "
            "select i, 1, 'Позиция ' || i, i from generate_series(1, 20) i;"
            "insert into cycles (cycle_id, number, date_start, date_end) overriding system value "
            "select c, c, date '2024-01-01' + 15 * c, date '2024-01-10' + 15 * c from generate_series(1, 20) c;");
    for (const char* kind : {"dm", "ts", "rp", "ggs"}) {
        db.exec(QStringLiteral("insert into %1_elements (element_name, type_id, state_id, position_id, x, y, z, h) "
                               "select '%1.' || i, '%1', 'exist', i %% 20 + 1, 500000 + i * 1.37, 6000000 + i * 2.11, "
                               "100 + i * 0.013, 1 from generate_series(1, 2500) i")
                    .arg(QLatin1String(kind))
                    .replace(QLatin1String("%%"), QLatin1String("%")));
        // Every tenth sheet of the last cycle has a 100 kB photograph (a PNG
        // signature and noise: a photograph hardly compresses).
        db.exec(QStringLiteral(
                    "insert into %1_inspection (element_id, cycle_id, inspectresult, note, state_id, photos) "
                    "select element_id, c, case when c = 2 then 1 else (element_id + c) %% 3 end, case when c = 2 then '' "
                    "else 'Осмотр ' || element_id || ': трещин нет, отмостка цела, марка окрашена' end, 'exist', case when c = 20 and element_id %% 10 = 0 then "
                    "'\\x89504e470d0a1a0a'::bytea || (select string_agg(decode(md5(element_id::text || g::text), 'hex'), "
                    "''::bytea) from generate_series(1, 6400) g) end from %1_elements, generate_series(1, 20) c")
                    .arg(QLatin1String(kind))
                    .replace(QLatin1String("%%"), QLatin1String("%")));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.json.gz"));
    const QJsonObject document = buildExportDocument(db.conn(), 1, cycle, false);
    writeGzipFile(path, QJsonDocument(document).toJson(QJsonDocument::Indented));
    for (auto _ : state)
        reportRead(state, path);
}
BENCHMARK(BM_RealExport)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
