#pragma once

// The position of the benchmarks that run the host on many marks: its marks settle in a bowl, as
// ground settles under a structure, so that a map's palette of 20 mm bands builds six of them.

#include "common/HostRuns.h"
#include "elements/ElementRecord.h"
#include "support/BenchPosition.h"
#include "support/HostProject.h"
#include "support/PositionDrawing.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>

// n marks of position 1 on a grid of 10 m, their dynamic properties and elevations in cycles
// 1 and 2 (a bowl 120 mm deep), the position's contour around them and its norm.
inline void insertBowlMarks(TestDatabase& db, int n)
{
    const int side = int(std::ceil(std::sqrt(double(n))));
    insertBenchPosition(db);
    db.exec(QStringLiteral(
                "insert into dm_elements (element_id, element_name, type_id, state_id, position_id, x, y, z)"
                "  overriding system value"
                "  select i, 'ДМ.' || i, 'dm', 'exist', 1, (i - 1) % %2 * 10, (i - 1) / %2 * 10, 0"
                "  from generate_series(1, %1) i;"
                "insert into dm_dynprops (element_id, props) select element_id, $$%3$$ from dm_elements;"
                "insert into dm_meas (element_id, cycle_id, meas) select i, 1, 100 from generate_series(1, %1) i;"
                "insert into dm_meas (element_id, cycle_id, meas)"
                "  select element_id, 2, 100 - 0.12 * exp(-((x - %4 / 2.0) ^ 2 + (y - %4 / 2.0) ^ 2) / (%4 / 3.0) ^ 2)"
                "  from dm_elements;"
                "insert into positions_attributes (position_id, averagediff) values (1, 2);"
                "insert into contours (contour_id, position_id, contour_name) overriding system value"
                "  values (1, 1, 'Контур');"
                "insert into contours_points (contour_id, x, y, param, dist) values"
                "  (1, -5, -5, 0, 0), (1, %4, -5, 1, 1), (1, %4, %4, 2, 2), (1, -5, %4, 3, 3);"
                "analyze;")
                .arg(n)
                .arg(side)
                .arg(ElementRecord(0).dynPropsText())
                .arg(side * 10 + 5));
}

// The position of n bowl marks as a user finds it after drawing it: a project file in a folder of its
// own, every mark drawn by the host and the drawing stored as the position's, so that the load opens
// the marks drawn; or, with `drawMarks` false, as it is before: its stored drawing empty. `ok` is false,
// and `failure` says why, when a step failed.
struct DrawnBowlPosition
{
    TestDatabase db;
    QTemporaryDir dir;
    QString project;
    QStringList load;   // the script lines of the position's load
    bool ok = false;
    QString failure;

    explicit DrawnBowlPosition(int n, bool drawMarks = true)
    {
        insertBowlMarks(db, n);
        ProjectFileData data = hostProjectData(1);
        data.projectName = QStringLiteral("bench");
        data.baseCycleId = 1;
        data.currentCycleId = 2;
        project = writeHostProject(db, dir.path(), data);
        if (project.isEmpty() ||
            !storePositionDrawing(db, 1, QDir(dir.path()).filePath(QStringLiteral("empty.dxf")), [](NcDbDatabase*) {})) {
            failure = QStringLiteral("cannot write the project or store the empty drawing");
            return;
        }
        load = QStringList{QStringLiteral("VELKA_LOADPROJECT"), QStringLiteral("@file ") + project};
        if (!drawMarks) {
            ok = true;
            return;
        }
        const hostruns::Footprint drawn = hostruns::measureHost(
            dir.path(), load + QStringList{QStringLiteral("VELKA_SYNC_DB_DWG"), QStringLiteral("QSAVE"),
                                           QStringLiteral("VELKA_SYNC_DWG_DB"), QStringLiteral("Чертеж")});
        ok = drawn.ok;
        if (!ok)
            failure = QStringLiteral("drawing and storing the position failed:\n") + drawn.out.right(3000);
    }
};
