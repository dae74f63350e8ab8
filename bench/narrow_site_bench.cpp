// A narrow site costs the same whichever way it is turned: a corridor 20 km long and 1 m wide, along
// x and turned 23°, with 1,000, 10,000 and 100,000 marks (the same marks, turned with the site), the
// map built as the map commands build it (the iso-contour dialog's build with its defaults: hatches,
// smoothing) by triangulation. Each build runs three times: its least wall time, its largest peak
// growth of the resident memory (what earlier builds freed returned to the system first) and the
// vertices of the hatches drawn are printed, with the ratio of the turned site's to the one along x
// (goal: time and memory within 1.5×; a growth under 16 MB, within the noise of the allocator,
// counts as 16 MB).

#include "common/ProcStatus.h"
#include "contours/IsoContoursCmdDialog.h"
#include "contours/LevelMap.h"
#include "nrxdbgate/NrxDbGate.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr double kLength = 20000, kWidth = 1;

NcGePoint3d turned(double u, double v, double z, double degrees)
{
    const double a = degrees * M_PI / 180;
    return NcGePoint3d(1000 + u * std::cos(a) - v * std::sin(a), 1000 + u * std::sin(a) + v * std::cos(a), z);
}

NcGePoint3dArray corridor(double degrees)
{
    NcGePoint3dArray outline;
    for (const auto& [u, v] : {std::pair<double, double>{0, 0}, {kLength, 0}, {kLength, kWidth}, {0, kWidth}})
        outline.append(turned(u, v, 0, degrees));
    return outline;
}

NcGePoint3dArray marks(int count, double degrees)
{
    std::uint32_t state = 2026;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    };
    NcGePoint3dArray points;
    for (int i = 0; i < count; ++i) {
        const double u = 0.5 + (kLength - 1) * next(), v = 0.05 + 0.9 * kWidth * next();
        points.append(turned(u, v, 30 * std::sin(u / 900) * std::cos(u / 2300) + 0.5 * v, degrees));
    }
    return points;
}

void prepareDrawing()
{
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
}

struct Cost {
    double seconds = 0;
    long peakKb = 0;
    long vertices = 0;
};

// One map as the dialog builds it after its OK; its hatches are erased again.
Cost buildMap(const NcGePoint3dArray& points, const NcGePoint3dArray& outline, int method)
{
    Cost cost;
    // What earlier builds freed goes back to the system first: the growth is then this build's own.
    malloc_trim(0);
    resetPeakResident();
    const long before = procStatusKb("VmRSS");
    QElapsedTimer timer;
    timer.start();
    {
        IsoContoursCmdDialog dialog;
        dialog.findChild<QComboBox*>(QStringLiteral("MethodCombo"))->setCurrentIndex(method);
        dialog.findChild<QComboBox*>(QStringLiteral("HatchOutLayer"))->setCurrentText(QStringLiteral("MAP"));
        dialog.SetPoints(points);
        dialog.SetBounds(outline, false);
        dialog.SetLevelMapID(LevelMap::Deformation);
        dialog.PreviewBTN_Clicked();
        cost.seconds = timer.nsecsElapsed() * 1e-9;
        cost.peakKb = procStatusKb("VmHWM") - before;
        for (const NcDbObjectId& id : dialog.hatchIds) {
            NcDbObjectPointer<NcDbHatch> h(id, NcDb::kForWrite);
            if (h.openStatus() != Nc::eOk)
                continue;
            for (int l = 0; l < h->numLoops(); ++l) {
                NcGePoint2dArray vertices;
                NcGeDoubleArray bulges;
                int type = 0;
                if (h->getLoopAt(l, type, vertices, bulges) == Nc::eOk)
                    cost.vertices += vertices.length();
            }
            h->erase();
        }
    }
    return cost;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    prepareDrawing();
    // One map first, untimed: the first build in a process pays for what later ones find ready.
    buildMap(marks(100, 0), corridor(0), 0);
    bool met = true;
    // The least time and the largest memory of three builds.
    auto measured = [](const NcGePoint3dArray& points, const NcGePoint3dArray& outline, int method) {
        Cost best = buildMap(points, outline, method);
        for (int run = 1; run < 3; ++run) {
            const Cost again = buildMap(points, outline, method);
            best.seconds = std::min(best.seconds, again.seconds);
            best.peakKb = std::max(best.peakKb, again.peakKb);
        }
        return best;
    };
    const int method = 0;
    for (const int count : {1000, 10000, 100000}) {
        const Cost along = measured(marks(count, 0), corridor(0), method);
        const Cost turn = measured(marks(count, 23), corridor(23), method);
        const double time = turn.seconds / along.seconds;
        const double memory = double(std::max(turn.peakKb, 16384L)) / double(std::max(along.peakKb, 16384L));
        const bool ok = std::max(time, 1 / time) <= 1.5 && std::max(memory, 1 / memory) <= 1.5;
        met = met && ok;
        std::printf("triangulation, %6d marks: along x %.2f s %ld MB %ld vertices; turned 23° %.2f s %ld MB %ld vertices; "
                    "time %.2f×, memory %.2f× (goal within 1.5×) %s\n",
                    count, along.seconds, along.peakKb / 1024,
                    along.vertices, turn.seconds, turn.peakKb / 1024, turn.vertices, time, memory, ok ? "met" : "NOT MET");
        std::fflush(stdout);
    }
    std::printf("%s\n", met ? "every goal met" : "a goal NOT MET");
    return 0;
}
