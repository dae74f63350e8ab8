// A drawing of blocks inserting blocks many times over, stored by a
// full-rights user as a position's drawing: the real host loads the project
// with it, draws it within the bound (naming the block) and stays usable.

#include "core/ProjectFile.h"
#include "core/Sql.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/NestedInsertsDrawing.h"
#include "support/RequiredTools.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Goes from a generated drawing through the database to a host run, then judges the run by its
// output and by the two files it leaves.
TEST(NestedInsertsProgram, APositionWithSuchADrawingLoadsAndStaysUsable)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    QTemporaryDir dir;
    const QString drawing = dir.filePath(QStringLiteral("nested.dxf"));
    QString failure;
    if (!writeNestedInsertsDrawing(drawing, &failure)) {
        // Python's message for a missing module means the generator's library is absent, which is
        // handled as a missing tool; a different failure is a real one and fails the test.
        if (failure.contains(QStringLiteral("No module named")))
            VELKA_SKIP_OR_FAIL("python3-ezdxf is not installed");
        FAIL() << failure.toStdString();
    }
    const int position = insertHostPosition(db);
    QFile file(drawing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The drawing's bytes are bound as a parameter and cast to bytea, so no escaping of the file
    // content is needed.
    ASSERT_TRUE(sql::execParams(db.conn(),
                                QStringLiteral("INSERT INTO positions_files (position_id, content) VALUES ($1::integer, $2::bytea)"),
                                {QString::number(position), file.readAll()})
                    .commandOk());
    ProjectFileData d = hostProjectData(position);
    d.projectName = QStringLiteral("Проект");
    const QString projectFile = writeHostProject(db, dir.path(), d);
    ASSERT_FALSE(projectFile.isEmpty());

    const QString picture = dir.filePath(QStringLiteral("view.png"));
    const QString saved = dir.filePath(QStringLiteral("saved.dxf"));
    // The commands after loading matter: zooming to the extents brings the whole drawing into
    // view, and SAVEAS can only leave its file if the host still takes commands after that.
    const HostRun run = runHostScript(dir.path(),
                                      {QStringLiteral("VELKA_LOADPROJECT"), QStringLiteral("@file ") + projectFile,
                                       QStringLiteral("ZOOM"), QStringLiteral("Границы"), QStringLiteral("SAVEAS"),
                                       QStringLiteral("@file ") + saved},
                                      {QStringLiteral("--render"), picture});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
    // Shows that the limit was really reached; without this check a drawing too small to hit it
    // would pass as well.
    EXPECT_TRUE(run.out.contains(QStringLiteral("Блок «L0» раскрывается более чем в 2000000 объектов")))
        << run.out.toStdString();
    EXPECT_TRUE(QFileInfo(saved).size() > 0);
    // QImage is null when the file is missing or cannot be decoded, so this covers both.
    EXPECT_FALSE(QImage(picture).isNull());
}
