// The two temperature map forms on a real database: 1,000 and 10,000 wells of
// one position, each with 20 readings between 0.5 m and 10 m in two cycles and
// its own z and h (so every reading has its own elevation), and a boundary of
// 1,000 vertices around all of them. Reports, per form and mode (depth,
// elevation, weighted), the time of one selection of the wells (query,
// reading, point-in-polygon, values, result table) by position and by the
// whole database inside the boundary; the time of a DeepSpin change; and the
// peak resident memory of the process.
// Then VELKA_TEMPERATURE_MAP as a user runs it through the real host on 10,000 and 100,000 wells of
// the same kind: the project loaded (the position's stored drawing opened), the map of the position
// inside its contour (ESC at the boundary prompt) with the dialogs' defaults, beside its peer, GDAL's
// grid and contour of the wells' readings at 5 m in the current cycle at the temperature palette's
// levels (common/GdalMapPeer.h), in the same rounds; the command's time is that of a host that loads
// and maps less that of one that only loads.
// Run by hand against the test cluster:
//   scripts/bench temperature_map_bench                  the parts, then the map at 10^4, 10^5
//   scripts/bench temperature_map_bench SIZE...          the map through the host alone
//   scripts/bench temperature_map_bench --benchmark_...  the parts alone
// VELKA_BENCH_ROUNDS sets the map's rounds (3).

#include "common/BenchRequireDb.h"
#include "common/CommandBesideFloor.h"
#include "common/GdalMapPeer.h"
#include "core/ProjectContext.h"
#include "maps/temperature/TemperatureDiffMapForm.h"
#include "maps/temperature/TemperatureMapForm.h"
#include "nrxdbgate/NrxDbGate.h"
#include "support/BenchPosition.h"
#include "support/ContextConnection.h"
#include "support/HostProject.h"
#include "support/PositionDrawing.h"
#include "support/ProcessMemory.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// n wells of position 1 on a grid of 1 m, each with 20 readings between 0.5 m and 10 m in cycles 1
// and 2 and its own z and h.
void insertWells(TestDatabase& db, int n)
{
    const int side = int(std::ceil(std::sqrt(double(n))));
    insertBenchPosition(db);
    db.exec(QStringLiteral(
        "insert into ts_elements (element_id, element_name, type_id, state_id, position_id, x, y, z, h)"
        "  overriding system value select i, 'ТС' || i, 'ts', 'exist', 1, (i - 1) % %2, (i - 1) / %2,"
        "  100 + i * 0.0001, 0.5 + (i % 7) * 0.1 from generate_series(1, %1) i;"
        "insert into ts_meas (element_id, cycle_id, meas) select i, c,"
        "  (select string_agg(to_char(d * 0.5, 'FM990.00') || ':' || to_char(-5 + c + sin(i + d), 'FM990.000'), '|')"
        "   from generate_series(1, 20) d)"
        "  from generate_series(1, %1) i, generate_series(1, 2) c;"
        "analyze;").arg(n).arg(side));
}

struct BenchDatabase
{
    TestDatabase db;
    bool ok = false;

    explicit BenchDatabase(int n)
    {
        insertWells(db, n);
        ProjectContext& ctx = projectContext();
        ok = connectContext(ctx, db, 1, 1) && ctx.loadCycles() && ctx.loadStates();
        ctx.BaseCycleID = 1;
        ctx.CurrentCycleID = 2;
        ctx.StateFilter.clear();
    }
    ~BenchDatabase() { disconnectContext(projectContext()); }
};

// 1,000 vertices on a circle around the grid of n wells.
std::unique_ptr<NcDbPolyline> boundaryAround(int n)
{
    const double side = std::ceil(std::sqrt(double(n)));
    const double c = (side - 1) / 2, r = side;
    std::unique_ptr<NcDbPolyline> line(new NcDbPolyline);
    for (int k = 0; k < 1000; ++k) {
        const double a = 2 * M_PI * k / 1000;
        line->addVertexAt(k, NcGePoint2d(c + r * std::cos(a), c + r * std::sin(a)));
    }
    line->setClosed(true);
    return line;
}

double peakMegabytes()
{
    return processStatusKb("VmHWM") / 1024.0;
}

std::unique_ptr<TemperatureMapFormBase> makeForm(int kind)
{
    if (kind == 0)
        return std::make_unique<TemperatureMapForm>();
    return std::make_unique<TemperatureDiffMapForm>();
}

// Mode 0 depth (at 5 m), 1 elevation, 2 weighted to the bottom; scope 0 the
// position, 1 the whole database inside the boundary.
void prepare(TemperatureMapFormBase& form, int mode, int scope, int n)
{
    if (scope == 1) {
        const auto boundary = boundaryAround(n);
        form.setBoundary(boundary.get());
        form.findChild<QRadioButton*>("ByDataBase")->click();
    }
    if (mode == 1) {
        form.findChild<QRadioButton*>("HSampling")->click();
        form.findChild<QDoubleSpinBox*>("DeepSpin")->setValue(95);
    } else if (mode == 2) {
        form.findChild<QRadioButton*>("AverageSampling")->click();
        form.findChild<QCheckBox*>("ToEndSamplihg")->click();
    } else {
        form.findChild<QDoubleSpinBox*>("DeepSpin")->setValue(5);
    }
}

void BM_Selection(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int kind = int(state.range(0)), n = int(state.range(1)), mode = int(state.range(2)),
              scope = int(state.range(3));
    BenchDatabase bench(n);
    if (!bench.ok) {
        state.SkipWithError("cannot connect");
        return;
    }
    const std::unique_ptr<TemperatureMapFormBase> form = makeForm(kind);
    prepare(*form, mode, scope, n);
    if (form->points().length() != n) {
        state.SkipWithError("not every well has a value");
        return;
    }
    for (auto _ : state)
        form->selectWells();
    state.SetLabel(QStringLiteral("%1 %2 %3")
                       .arg(kind == 0 ? "map" : "diff", mode == 0 ? "depth" : mode == 1 ? "elevation" : "weighted",
                            scope == 0 ? "position" : "database")
                       .toStdString());
    state.counters["us_per_well"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_Selection)
    ->ArgsProduct({{0, 1}, {1000, 10000}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_DeepSpinChange(benchmark::State& state)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int kind = int(state.range(0)), n = int(state.range(1));
    BenchDatabase bench(n);
    if (!bench.ok) {
        state.SkipWithError("cannot connect");
        return;
    }
    const std::unique_ptr<TemperatureMapFormBase> form = makeForm(kind);
    auto* spin = form->findChild<QDoubleSpinBox*>("DeepSpin");
    double depth = 5;
    for (auto _ : state) {
        depth = depth == 5 ? 5.25 : 5;
        spin->setValue(depth);
    }
    if (form->points().length() != n)
        state.SkipWithError("not every well has a value");
    state.SetLabel(kind == 0 ? "map" : "diff");
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_DeepSpinChange)->ArgsProduct({{0, 1}, {1000, 10000}})->Unit(benchmark::kMillisecond)->Iterations(5);

// ---------------------------------------------------------------- the command through the host

hostruns::SizeFigures measureHostMap(int wells, int rounds)
{
    std::fprintf(stderr, "%d wells: the project...\n", wells);
    TestDatabase db;
    insertWells(db, wells);
    const int side = int(std::ceil(std::sqrt(double(wells))));
    db.exec(QStringLiteral("insert into contours (contour_id, position_id, contour_name) overriding system value"
                           "  values (1, 1, 'Контур');"
                           "insert into contours_points (contour_id, x, y, param, dist) values"
                           "  (1, -1, -1, 0, 0), (1, %1, -1, 1, 1), (1, %1, %1, 2, 2), (1, -1, %1, 3, 3);")
                .arg(side));
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1, 1, 2);
    const QString vrt = gdalpeer::writePoints(
        db.rows(QStringLiteral("select e.x, e.y, (select split_part(r, ':', 2) from unnest(string_to_array(m.meas, '|')) r "
                               "where split_part(r, ':', 1)::numeric = 5) from ts_elements e join ts_meas m "
                               "on m.element_id = e.element_id and m.cycle_id = 2 order by e.element_id")),
        QDir(dir.path()));
    if (project.isEmpty() || vrt.isEmpty() ||
        !storePositionDrawing(db, 1, QDir(dir.path()).filePath(QStringLiteral("empty.dxf")), [](NcDbDatabase*) {})) {
        std::printf("%d wells: cannot write the project, the stored drawing or GDAL's points\n", wells);
        return {};
    }
    const QStringList load{QStringLiteral("VELKA_LOADPROJECT"), QStringLiteral("@file ") + project};
    const QStringList levels = gdalpeer::levelsOf(LevelMap::Temperature);
    const hostruns::CommandBesideFloor command{
        dir.path(), load,
        load + QStringList{QStringLiteral("VELKA_TEMPERATURE_MAP"), QStringLiteral("@cancel"),
                           QStringLiteral("@dialog click OkBtn"), QStringLiteral("@dialog click okButton")},
        [&] { return gdalpeer::gridAndContour(QDir(dir.path()), vrt, wells, levels); },
        hostruns::saying(QStringLiteral("Легенда карты вставлена справа от карты")), {}};
    return hostruns::measureBesideFloor(wells, rounds, command);
}

} // namespace

int main(int argc, char** argv)
{
    return hostruns::commandMain(argc, argv, {10000, 100000}, "VELKA_TEMPERATURE_MAP (the position, the dialogs' defaults)",
                                 "GDAL's grid and contour", "wells", measureHostMap);
}
