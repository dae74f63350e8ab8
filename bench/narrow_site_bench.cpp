// A narrow site costs the same whichever way it is turned: a corridor 20 km long and 1 m wide, along
// x and turned 23°, with 1,000, 10,000 and 100,000 marks (the same marks, turned with the site), the
// map built as the map commands build it (the iso-contour dialog's build with its defaults: hatches,
// smoothing) by triangulation and by the inverse-distance grid. The two sites are built one after
// the other, as a pair, several times (the machine may be busy with other work that slows one
// build and not the next): printed are the medians of each site's wall time and peak growth of the
// resident memory (what earlier builds freed returned to the system first), the vertices of the
// hatches drawn, and the median of the pairs' ratios of the turned site's to the one along x (goal:
// time and memory within 1.5×; a growth under 16 MB, within the noise of the allocator, counts as
// 16 MB). Arguments: "triangulation" or "idw" for one method alone, the counts of marks to build and
// --runs=N pairs of each (5 when not given). Without counts: 1,000, 10,000 and 100,000 marks by triangulation, 1,000 and 10,000 by
// the grid (whose spacing follows the marks and the samples on this strip's 40 km of boundary: at
// 100,000 marks some twenty million points, asked for by count alone).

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
#include <vector>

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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> counts;
    int runs = 5;
    std::vector<int> methods{0, 1};
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith(QLatin1String("--runs=")))
            runs = std::max(1, argument.mid(7).toInt());
        else if (argument == QLatin1String("triangulation") || argument == QLatin1String("idw"))
            methods = {argument == QLatin1String("idw") ? 1 : 0};
        else if (argument.toInt() > 0)
            counts.push_back(argument.toInt());
    }
    const bool countsGiven = !counts.empty();
    prepareDrawing();
    // One map first, untimed: the first build in a process pays for what later ones find ready.
    buildMap(marks(100, 0), corridor(0), 0);
    bool met = true;
    for (const int method : methods) {
        const std::vector<int> built = countsGiven ? counts : method == 0 ? std::vector<int>{1000, 10000, 100000} : std::vector<int>{1000, 10000};
        for (const int count : built) {
            const NcGePoint3dArray alongMarks = marks(count, 0), turnedMarks = marks(count, 23);
            const NcGePoint3dArray alongOutline = corridor(0), turnedOutline = corridor(23);
            std::vector<double> alongSeconds, turnedSeconds, alongMb, turnedMb, timeRatios, memoryRatios;
            long alongVertices = 0, turnedVertices = 0;
            for (int run = 0; run < runs; ++run) {
                // Which of the pair goes first alternates, so that neither always finds the other's leavings.
                const bool alongFirst = run % 2 == 0;
                Cost along, turn;
                if (alongFirst) {
                    along = buildMap(alongMarks, alongOutline, method);
                    turn = buildMap(turnedMarks, turnedOutline, method);
                } else {
                    turn = buildMap(turnedMarks, turnedOutline, method);
                    along = buildMap(alongMarks, alongOutline, method);
                }
                const double alongKb = double(std::max(along.peakKb, 16384L)), turnedKb = double(std::max(turn.peakKb, 16384L));
                alongSeconds.push_back(along.seconds);
                turnedSeconds.push_back(turn.seconds);
                alongMb.push_back(double(along.peakKb) / 1024);
                turnedMb.push_back(double(turn.peakKb) / 1024);
                timeRatios.push_back(turn.seconds / along.seconds);
                memoryRatios.push_back(turnedKb / alongKb);
                alongVertices = along.vertices;
                turnedVertices = turn.vertices;
            }
            const double time = median(timeRatios), memory = median(memoryRatios);
            const bool ok = std::max(time, 1 / time) <= 1.5 && std::max(memory, 1 / memory) <= 1.5;
            met = met && ok;
            std::printf("%s, %6d marks, median of %d pairs: along x %.2f s %.0f MB %ld vertices; turned 23° %.2f s %.0f MB "
                        "%ld vertices; time %.2f×, memory %.2f× (goal within 1.5×) %s\n",
                        method == 0 ? "triangulation" : "inverse distances", count, runs, median(alongSeconds),
                        median(alongMb), alongVertices, median(turnedSeconds), median(turnedMb), turnedVertices, time,
                        memory, ok ? "met" : "NOT MET");
            std::fflush(stdout);
        }
    }
    std::printf("%s\n", met ? "every goal met" : "a goal NOT MET");
    return 0;
}
