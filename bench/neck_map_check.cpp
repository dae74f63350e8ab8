// The check a user runs on a narrow neck: two 50 m squares joined by a neck 6 m long and 5 or 10 cm
// wide, turned 52 degrees, near the origin and 5 km, 512 km and 6,712 km from it, with 80 marks over a
// tilt whose every band crosses the neck. For each site the deformation map is built in the real host
// program (VELKA_DEFORMATION_MAP, the outline picked, triangulation, smoothing off and on), the
// drawing saved, and the area inside the outline that no hatch covers measured with shapely
// (tests/contours/hatch_loops_simple.py). Prints one line a map; exits 1 when a map leaves 1e-4 m² or
// more white (or fails), 0 otherwise. With a folder named, the drawings are kept there, each beside the
// picture the host draws of it.
//
//   scripts/bench neck_map_check [FOLDER]

#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/PlanMapBuild.h"
#include "support/PositionDrawing.h"
#include "support/TestDatabase.h"

#include "nrxdbgate/NrxDbGate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace {

constexpr double kMostWhite = 1e-4;

PlanLoop neckOutline(double width)
{
    const double h = width / 2;
    return {{0, 0}, {50, 0}, {50, 25 - h}, {56, 25 - h}, {56, 0}, {106, 0}, {106, 50}, {56, 50}, {56, 25 + h}, {50, 25 + h}, {50, 50}, {0, 50}};
}

PlanPoint placed(PlanPoint p, PlanPoint origin)
{
    const PlanPoint t = turnedPoint(p, {0, 0}, 52);
    return {t.x + origin.x, t.y + origin.y};
}

// The white area of one map, -1 when it was not built or not measured (why on the standard error).
double whiteArea(const QString& folder, const QString& projectFile, const QString& handle, const QString& outlineFile, bool smoothed)
{
    const QString out = folder + QStringLiteral("/map-%1.dxf").arg(smoothed ? "smoothed" : "plain");
    const HostRun r = runHostScript(folder,
                                    {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_DEFORMATION_MAP", handle, "@dialog click OkBtn",
                                     "@dialog choose MethodCombo #0", QStringLiteral("@dialog check SplineLine %1").arg(smoothed ? "on" : "off"),
                                     "@dialog choose HatchOutLayer MAP", "@dialog click okButton", "SAVEAS", "@file " + out},
                                    {"--render", QString(out).replace(QStringLiteral(".dxf"), QStringLiteral(".png"))});
    if (r.exitCode != 0) {
        std::fprintf(stderr, "the host ended with %d:\n%s\n", r.exitCode, r.out.toUtf8().constData());
        return -1;
    }
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELKA_SOURCE_DIR "/tests/contours/hatch_loops_simple.py"), QStringLiteral("--outline"), outlineFile, out});
    python.waitForFinished(300000);
    const QString read = QString::fromUtf8(python.readAllStandardOutput());
    const QRegularExpressionMatch white = QRegularExpression(QStringLiteral(" white ([0-9.e+-]+)\n")).match(read);
    if (python.exitCode() != 0 || !white.hasMatch()) {
        std::fprintf(stderr, "not measured: %s%s\n", read.toUtf8().constData(), python.readAllStandardError().constData());
        return -1;
    }
    return white.captured(1).toDouble();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    if (!TestDatabase::available()) {
        std::fprintf(stderr, "no test PostgreSQL cluster (VELKA_TEST_PG* variables): run it by scripts/bench neck_map_check\n");
        return 2;
    }
    TestDatabase db;
    const QString project = db.scalar("INSERT INTO projects (name) VALUES ('Проект') RETURNING project_id");
    const QString object = db.scalar(QStringLiteral("INSERT INTO objects (project_id, object) VALUES (%1, 'О') RETURNING object_id").arg(project));
    const QString sub = db.scalar(QStringLiteral("INSERT INTO subobjects (object_id, subobject) VALUES (%1, 'П') RETURNING subobject_id").arg(object));
    db.exec("insert into cycles (cycle_id, number, date_start, date_end) overriding system value values"
            " (1, 1, '2024-01-01', '2024-01-10'), (2, 2, '2024-02-01', '2024-02-10')");
    QTemporaryDir temporary;
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path());
    int failed = 0;
    const PlanPoint origins[] = {{0, 0}, {5000, 5000}, {512000, 512000}, {6712000, 6712000}};
    for (const PlanPoint origin : origins)
        for (const double width : {0.05, 0.10}) {
            const QString name = QStringLiteral("neck %1 cm, %2 km").arg(width * 100).arg(origin.x / 1000);
            const int position = db.scalar(QStringLiteral("INSERT INTO positions (subobject_id, position) VALUES (%1, '%2') RETURNING position_id")
                                               .arg(sub)
                                               .arg(name))
                                     .toInt();
            const PlanLoop own = neckOutline(width);
            int k = 0;
            for (const PlanPoint& at : placesInside(own, 80, 41)) {
                const PlanPoint p = placed(at, origin);
                // Millimetres from -24 to +24 along the site and a wave across it.
                const double millimetres = -24 + 48 * at.x / 106 + 3 * std::sin(at.y / 9);
                db.exec(QStringLiteral("insert into dm_elements (element_name, type_id, state_id, position_id, x, y) "
                                       "values ('М%1', 'dm', 'exist', %2, %3, %4);"
                                       "insert into dm_meas (element_id, cycle_id, meas) select element_id, c, m from dm_elements, "
                                       "(values (1, 100.0), (2, 100.0 + %5)) as v(c, m) where element_name = 'М%1' and position_id = %2")
                            .arg(++k)
                            .arg(position)
                            .arg(p.x, 0, 'g', 17)
                            .arg(p.y, 0, 'g', 17)
                            .arg(millimetres / 1000, 0, 'g', 17));
            }
            const QString folder = dir.filePath(QStringLiteral("site%1").arg(position));
            QDir().mkpath(folder);
            const QString stored = folder + QStringLiteral("/stored.dxf");
            QVector<NcGePoint2d> outline;
            QFile outlineFile(folder + QStringLiteral("/outline.txt"));
            outlineFile.open(QIODevice::WriteOnly);
            for (const PlanPoint& v : own) {
                const PlanPoint p = placed(v, origin);
                outline.append(NcGePoint2d(p.x, p.y));
                outlineFile.write(QStringLiteral("%1 %2\n").arg(p.x, 0, 'g', 17).arg(p.y, 0, 'g', 17).toLatin1());
            }
            outlineFile.close();
            if (!storePositionDrawing(db, position, stored, [&](NcDbDatabase* drawing) {
                    addLayer(drawing, QStringLiteral("MAP"));
                    addPolyline(drawing, outline, QStringLiteral("BOUND"), true);
                })) {
                std::fprintf(stderr, "%s: the drawing was not stored\n", name.toUtf8().constData());
                return 2;
            }
            const QString projectFile = writeHostProject(db, folder, position, 1, 2);
            const QString handle = dxfPolylineHandle(stored, QStringLiteral("BOUND"));
            for (const bool smoothed : {false, true}) {
                const double white = whiteArea(folder, projectFile, handle, outlineFile.fileName(), smoothed);
                const bool good = white >= 0 && white < kMostWhite;
                failed += good ? 0 : 1;
                std::printf("%-22s %-12s white %.6f m²  %s\n", name.toUtf8().constData(), smoothed ? "smoothed" : "not smoothed", white,
                            good ? "ok" : "FAILS");
                std::fflush(stdout);
            }
        }
    std::printf("%s: every map leaves less than %g m² white inside the outline\n", failed ? "FAILS" : "ok", kMostWhite);
    return failed ? 1 : 0;
}
