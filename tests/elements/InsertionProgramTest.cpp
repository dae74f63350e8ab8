#include "support/HostProject.h"
#include "support/ElementDrawing.h"
#include "support/LibreCadPlot.h"
#include "support/QtPrinting.h"
#include "support/HostProgramRun.h"
#include "support/TestDatabase.h"
#include "support/RequiredTools.h"
#include "support/SessionWaits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A project file on a test database with one position, its password in a
// password file of the folder, as a user's project is found by the host.
struct ProgramProject
{
    TestDatabase db;
    QTemporaryDir dir;
    QString position;
    QString projectFile;

    bool make()
    {
        position = QString::number(insertHostPosition(db));
        projectFile = writeHostProject(db, dir.path(), position.toInt());
        return !projectFile.isEmpty();
    }
};

} // namespace

// The real host program with the module: a project is loaded, its position made
// current with its drawing, a cyclic insertion of three deformation marks runs,
// and the drawing is saved where another program reads it.
TEST(InsertionProgram, CyclicDeformationMarksFromAScript)
{
    VELKA_REQUIRE_DB();
    if (!QFile::exists(QStringLiteral(VELKA_MODULE_DIR "/blocks/dm.dwg")))
        VELKA_SKIP_OR_FAIL("no block drawings beside the module");
    ProgramProject project;
    ASSERT_TRUE(project.make());
    TestDatabase& db = project.db;
    QTemporaryDir& dir = project.dir;
    const QString& position = project.position;
    const QString& projectFile = project.projectFile;

    const QString saved = dir.filePath("saved.velka");
    const QString drawingFile = dir.filePath("position.dxf");
    const HostRun r = runHostScript(dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_INSERT_DM", QStringLiteral("Да"), "",
                                    "1,2", "3,4", "5,6", "", "VELKA_SAVEPROJECT_AS", "@file " + saved,
                                    "SAVEAS", "@file " + drawingFile});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Выбор 'Да'"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("not found"))) << r.out.toStdString();

    const QString props = QStringLiteral("Видимость1:Выноска видна|Длина полки:12.0461|Отраженное состояние1:0|"
                                         "Положение1 X:1.39489|Положение1 Y:0.895453|Угол1:0");
    EXPECT_EQ(db.rows("select element_name, type_id, state_id, h, position_id, x, y, props from dm_elements "
                      "join dm_dynprops using (element_id) order by element_id"),
              (QStringList{QStringLiteral("ДМ.100|dm|exist|1|%1|1|2|%2").arg(position, props),
                           QStringLiteral("ДМ.101|dm|exist|1|%1|3|4|%2").arg(position, props),
                           QStringLiteral("ДМ.102|dm|exist|1|%1|5|6|%2").arg(position, props)}));
    QFile savedFile(saved);
    ASSERT_TRUE(savedFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(savedFile.readAll().contains(QStringLiteral("<DmEnumerator Prefix=\"ДМ.\" Counter=\"103\" Trailing=\"3\"/>").toUtf8()));

    NcDbDatabase drawing(false, true);
    ASSERT_EQ(drawing.readDwgFile(drawingFile.toStdWString().c_str()), Nc::eOk);
    const QStringList ids = db.rows("select element_id from dm_elements order by element_id");
    const std::vector<NcDbObjectId> refs = modelSpaceReferences(&drawing);
    ASSERT_EQ(refs.size(), 3u);
    for (size_t i = 0; i < refs.size(); ++i) {
        EXPECT_EQ(layerOf(refs[i]), "KVZ_DM");
        EXPECT_EQ(attributeText(refs[i], "element_id"), ids[int(i)]);
        EXPECT_EQ(attributeText(refs[i], "name"), QStringLiteral("ДМ.%1").arg(100 + i));
    }

    VELKA_EXPECT_LIBRECAD_PLOTS(dir.path(), "position");
}

// Work saved in the position's drawing but not stored in the database yet is
// what the position shows when the project is loaded again.
TEST(InsertionProgram, SavedDrawingSurvivesLoadingTheProjectAgain)
{
    VELKA_REQUIRE_DB();
    if (!QFile::exists(QStringLiteral(VELKA_MODULE_DIR "/blocks/dm.dwg")))
        VELKA_SKIP_OR_FAIL("no block drawings beside the module");
    ProgramProject p;
    ASSERT_TRUE(p.make());
    const QString drawingFile = p.dir.filePath("reloaded.dxf");
    const HostRun r = runHostScript(p.dir.path(), {"VELKA_LOADPROJECT", "@file " + p.projectFile, "VELKA_INSERT_DM",
                                    QStringLiteral("Да"), "", "1,2", "3,4", "", "QSAVE",
                                    "VELKA_LOADPROJECT", "@file " + p.projectFile, "SAVEAS", "@file " + drawingFile});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(p.db.scalar("select count(*) from positions_files"), "0");

    NcDbDatabase drawing(false, true);
    ASSERT_EQ(drawing.readDwgFile(drawingFile.toStdWString().c_str()), Nc::eOk);
    const std::vector<NcDbObjectId> refs = modelSpaceReferences(&drawing);
    ASSERT_EQ(refs.size(), 2u) << r.out.toStdString();
    EXPECT_EQ(attributeText(refs[0], "name"), QStringLiteral("ДМ.100"));
    EXPECT_EQ(attributeText(refs[1], "name"), QStringLiteral("ДМ.101"));
    EXPECT_FALSE(r.out.contains(QStringLiteral("Предыдущий чертеж"))) << r.out.toStdString();
}

// Two hosts load one project and insert marks into one position at the same
// time, each with the counter it read at loading. The test holds the marks'
// table until both hosts wait for it, so neither saw the other's marks when
// it loaded: every name is written once all the same.
TEST(InsertionProgram, TwoHostsInsertingIntoOnePositionWriteEveryNameOnce)
{
    VELKA_REQUIRE_DB();
    if (!QFile::exists(QStringLiteral(VELKA_MODULE_DIR "/blocks/dm.dwg")))
        VELKA_SKIP_OR_FAIL("no block drawings beside the module");
    ProgramProject project;
    ASSERT_TRUE(project.make());
    TestDatabase& db = project.db;
    QTemporaryDir secondDir;
    const QString secondFile = writeHostProject(db, secondDir.path(), project.position.toInt());
    ASSERT_FALSE(secondFile.isEmpty());

    db.exec("begin");
    db.exec("lock table dm_elements in exclusive mode");
    const QStringList insert{"VELKA_INSERT_DM", QStringLiteral("Да"), "", "1,2", "3,4", ""};
    std::unique_ptr<QProcess> first =
        startHostScript(project.dir.path(), QStringList{"VELKA_LOADPROJECT", "@file " + project.projectFile} + insert);
    std::unique_ptr<QProcess> second =
        startHostScript(secondDir.path(), QStringList{"VELKA_LOADPROJECT", "@file " + secondFile} + insert);
    ASSERT_TRUE(first && second);
    const bool waited = sessionsWaitForLocks(db, 2, {}, [&] { return hostEnded(*first) || hostEnded(*second); });
    db.exec("commit");
    const HostRun a = finishHostRun(*first);
    const HostRun b = finishHostRun(*second);
    ASSERT_TRUE(waited) << "the two insertions never both waited for the held table\n" << a.out.toStdString()
                        << b.out.toStdString();
    ASSERT_EQ(a.exitCode, 0) << a.out.toStdString();
    ASSERT_EQ(b.exitCode, 0) << b.out.toStdString();

    EXPECT_EQ(db.rows("select element_name from dm_elements order by element_name"),
              (QStringList{"ДМ.100", "ДМ.101", "ДМ.102", "ДМ.103"}));
    // A host whose counter pointed at a name the other had written was told
    // which name it took instead.
    const QString moved = QStringLiteral("уже есть в позиции, элементу дано имя ДМ.10");
    EXPECT_TRUE(a.out.contains(moved) || b.out.contains(moved)) << a.out.toStdString() << b.out.toStdString();
}
