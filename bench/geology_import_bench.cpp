// The geology CSV import on 2,000 wells x 12 layers against 2,000 wells in the
// position and 40 EGE codes: reading the file into the raw table and the
// status tree (goal: 1.5 s) and writing every ticked well (goal: 500 wells/s).
// Run by hand on a throw-away cluster, which scripts/bench starts:
//   scripts/bench geology_import_bench
#include "core/ProjectContext.h"
#include "kinds/geology/IGSGeologyImportDialog.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

// Builds a database and a matching CSV file once, then drives the import dialog's own button
// handlers over them, timing the read and the write apart. The wells and codes inserted by SQL
// carry the same names as those written to the file, and the shared project context links the two
// sides: it holds the connection and the current position.
constexpr int kWells = 2000;
constexpr int kLayers = 12;
constexpr int kCodes = 40;

// Must outlive every iteration: the CSV lies in dir, which removes its contents when destroyed.
struct Setup
{
    TestDatabase db;
    QTemporaryDir dir;
    QString file;

    // The context is connected first because the position's id is stored in it and then used for
    // the wells. Each insert returns the id that the next level down needs.
    bool prepare()
    {
        ProjectContext& ctx = projectContext();
        db.pointAt(ctx);
        if (!ctx.reconnect())
            return false;
        const QString project = db.scalar("INSERT INTO projects (name) VALUES ('P') RETURNING project_id");
        const QString object = db.scalar(QStringLiteral("INSERT INTO objects (project_id, object) VALUES (%1, 'O') "
                                                        "RETURNING object_id").arg(project));
        const QString sub = db.scalar(QStringLiteral("INSERT INTO subobjects (object_id, subobject) VALUES (%1, 'S') "
                                                     "RETURNING subobject_id").arg(object));
        ctx.PositionID = db.scalar(QStringLiteral("INSERT INTO positions (subobject_id, position) VALUES (%1, 'П') "
                                                  "RETURNING position_id").arg(sub)).toInt();
        db.exec(QStringLiteral("INSERT INTO igs_elements (element_name, position_id, z) "
                               "SELECT 'C-' || i, %1, 100 FROM generate_series(1, %2) i").arg(ctx.PositionID).arg(kWells));
        db.exec(QStringLiteral("INSERT INTO geology_ege_catalog (code, name) "
                               "SELECT 'ИГЭ-' || i, 'Грунт' FROM generate_series(1, %1) i").arg(kCodes));
        QByteArray text = QStringLiteral("Имя скважины;Дата бурения;Отметка;ИГЭ;Мощность\n").toUtf8();
        for (int w = 1; w <= kWells; ++w) {
            // The elevation has a decimal comma, while arg() writes the thicknesses with a point,
            // so the file holds both forms.
            QString line = QStringLiteral("C-%1;12.07.2022;101,25").arg(w);
            // Codes run on from the well's number and wrap at kCodes: well 1 starts at ИГЭ-2, well
            // 39 at ИГЭ-40, well 40 at ИГЭ-1. With 12 layers against 40 codes, none repeats within
            // a well. Thicknesses go from 0.5 to 3.25.
            for (int l = 0; l < kLayers; ++l)
                line += QStringLiteral(";ИГЭ-%1;%2").arg(1 + (w + l) % kCodes).arg(0.5 + l * 0.25);
            text += line.toUtf8() + "\n";
        }
        file = dir.filePath("wells.csv");
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }
};

void BM_GeologyImport(benchmark::State& state)
{
    if (!TestDatabase::available()) {
        state.SkipWithError("no test cluster");
        return;
    }
    Setup setup;
    if (!setup.prepare()) {
        state.SkipWithError("setup failed");
        return;
    }
    double readSeconds = 0, writeSeconds = 0;
    int wells = 0;
    for (auto _ : state) {
        IGSGeologyImportDialog dialog;
        // Queued before the click, so that the handler's request for a file finds its answer.
        HostFileAnswers::instance().push(setup.file);
        const auto t0 = std::chrono::steady_clock::now();
        dialog.OpenFileBtn_clicked();
        const auto t1 = std::chrono::steady_clock::now();
        wells = dialog.statusModel()->rowCount();
        dialog.ImportBtn_clicked();
        const auto t2 = std::chrono::steady_clock::now();
        readSeconds += std::chrono::duration<double>(t1 - t0).count();
        writeSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // Rates use the mean write time: 12 s over 3 iterations is 4 s each, and 2,000 wells then give
    // 500 wells/s.
    const double n = double(state.iterations());
    state.counters["read_s"] = readSeconds / n;
    state.counters["write_s"] = writeSeconds / n;
    state.counters["wells_per_s"] = wells / (writeSeconds / n);
    state.counters["layer_rows_per_s"] = wells * kLayers / (writeSeconds / n);
    // Counted once after the last iteration; the file itself holds 2,000 x 12 = 24,000 layers.
    state.counters["stored_layers"] = setup.db.scalar("SELECT count(*) FROM igs_geology_layers").toDouble();
    // The context outlives this function, so it is turned away from the test database before setup
    // is destroyed.
    projectContext().SQLHost.clear();
    projectContext().reconnect();
}
BENCHMARK(BM_GeologyImport)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
