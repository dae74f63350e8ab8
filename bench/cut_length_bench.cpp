// A map's cost against the length of a cut to a courtyard: a block 60 m deep and as long as the cut
// plus 40 m, its courtyard (20 × 20 m) reached from the left wall by a cut 10, 40 or 160 m long, of no
// width, 1 mm wide or a slit 5 cm wide; 60 marks; the map built as the map commands build it (the
// iso-contour dialog's build with its defaults: hatches, smoothing), by triangulation and by the
// inverse-distance grid. Each run reports the map's time, the points the build adds to the marks (the
// boundary samples, and the grid's nodes) and the size of the drawing it makes (DXF bytes). The goals, printed at the end: the cut of no width and the 1 mm cut
// within 2× of the 5 cm slit's time and drawing size at each length; the cost follows the marks and
// the area, not the walk of the outline.

#include "contours/IsoContoursCmdDialog.h"
#include "contours/LevelMap.h"
#include "nrxdbgate/NrxDbGate.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>

namespace {

// The block with the cut of that length and width (0: in and back along one line) to the courtyard.
NcGePoint3dArray outline(double length, double width)
{
    const double right = length + 40, h = width / 2;
    const double in[][2] = {{0, 0}, {right, 0}, {right, 60}, {0, 60}, {0, 30 + h}, {length + 10, 30 + h}, {length + 10, 40},
                            {length + 30, 40}, {length + 30, 20}, {length + 10, 20}, {length + 10, 30 - h}, {0, 30 - h}};
    NcGePoint3dArray loop;
    for (const auto& p : in)
        loop.append(NcGePoint3d(p[0], p[1], 0));
    return loop;
}

// 60 marks over the block, none in the courtyard, a smooth field.
NcGePoint3dArray marks(double length)
{
    std::uint32_t state = 2024;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    };
    NcGePoint3dArray points;
    while (points.length() < 60) {
        const double x = 1 + (length + 38) * next(), y = 1 + 58 * next();
        if (x > length + 9 && x < length + 31 && y > 19 && y < 41)
            continue;
        if (std::fabs(y - 30) < 0.5 && x < length + 10)
            continue;
        points.append(NcGePoint3d(x, y, -6 + 12 * x / (length + 40) + 2 * std::sin(y / 9)));
    }
    return points;
}

NcDbDatabase* prepareDrawing()
{
    static bool drawing = false;
    if (!drawing) {
        ncDocManagerPtr()->executeInApplicationContext(
            [](void*) { ncDocManagerPtr()->appContextNewDocument(L"no such template"); }, nullptr);
        NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
        NcDbLayerTable* layers = nullptr;
        db->getLayerTable(layers, NcDb::kForWrite);
        auto* layer = new NcDbLayerTableRecord;
        layer->setName(L"MAP");
        layers->add(layer);
        layer->close();
        layers->close();
        drawing = true;
    }
    return ncdbHostApplicationServices()->workingDatabase();
}

struct Built {
    int samples = 0;
    qint64 bytes = 0;
};

// One map as the dialog builds it after its OK; with a folder the drawing is saved there and its size
// taken. The map is erased again afterwards.
Built buildMap(double length, double width, int method, const QString& folder)
{
    NcDbDatabase* db = prepareDrawing();
    const NcGePoint3dArray points = marks(length);
    Built built;
    NcDbObjectIdArray drawn;
    {
        IsoContoursCmdDialog dialog;
        dialog.findChild<QComboBox*>(QStringLiteral("MethodCombo"))->setCurrentIndex(method);
        dialog.findChild<QComboBox*>(QStringLiteral("HatchOutLayer"))->setCurrentText(QStringLiteral("MAP"));
        dialog.SetPoints(points);
        dialog.SetBounds(outline(length, width), false);
        dialog.SetLevelMapID(LevelMap::Deformation);
        dialog.PreviewBTN_Clicked();
        built.samples = dialog.surface.points.length() - points.length();
        for (const NcDbObjectIdArray* ids : {&dialog.hatchIds, &dialog.isoLineIds, &dialog.closedContourIds})
            for (const NcDbObjectId& id : *ids)
                drawn.append(id);
    }
    if (!folder.isEmpty()) {
        const QString path = folder + QStringLiteral("/map.dxf");
        db->saveAs(path.toStdWString().c_str());
        built.bytes = QFileInfo(path).size();
    }
    for (const NcDbObjectId& id : drawn) {
        NcDbEntity* entity = nullptr;
        if (ncdbOpenNcDbEntity(entity, id, NcDb::kForWrite) == Nc::eOk) {
            entity->erase();
            entity->close();
        }
    }
    return built;
}

const double kLengths[] = {10, 40, 160};
const double kWidths[] = {0, 0.001, 0.05};

void BM_CutToACourtyard(benchmark::State& state)
{
    const int method = int(state.range(0));
    const double length = kLengths[state.range(1)], width = kWidths[state.range(2)];
    Built built;
    for (auto _ : state)
        built = buildMap(length, width, method, QString());
    state.counters["samples"] = built.samples;
}
BENCHMARK(BM_CutToACourtyard)
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {0, 1, 2}})
    ->ArgNames({"method", "length", "width"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // One map first, untimed: the first build in a process pays for what later ones find ready.
    buildMap(10, 0.05, 0, QString());
    benchmark::RunSpecifiedBenchmarks();

    // The goals: time and drawing size against the 5 cm slit's, at each length and method.
    QTemporaryDir folder;
    for (int method : {0, 1})
        for (double length : kLengths) {
            std::map<double, std::tuple<double, qint64, int>> at;
            for (double width : kWidths) {
                // The fastest of three builds: the time the map costs, not the machine's load.
                double fastest = 1e300;
                Built built;
                for (int run = 0; run < 3; ++run) {
                    QElapsedTimer clock;
                    clock.start();
                    built = buildMap(length, width, method, folder.path());
                    fastest = std::min(fastest, clock.elapsed() / 1000.0);
                }
                at[width] = {fastest, built.bytes, built.samples};
            }
            const auto& [slitTime, slitBytes, slitSamples] = at[0.05];
            for (double width : {0.0, 0.001}) {
                const auto& [time, bytes, samples] = at[width];
                const double timeRatio = time / std::max(slitTime, 1e-3), sizeRatio = double(bytes) / double(std::max<qint64>(slitBytes, 1));
                std::printf("%s, cut of %.0f m, %s: %.2f s (%.2f× the slit's), %lld bytes (%.2f×), %d points added (slit: %d) %s\n",
                            method == 0 ? "triangulation" : "inverse distance", length, width == 0 ? "no width" : "1 mm wide", time,
                            timeRatio, static_cast<long long>(bytes), sizeRatio, samples, slitSamples,
                            timeRatio <= 2 && sizeRatio <= 2 ? "met" : "NOT MET");
            }
        }
    return 0;
}
