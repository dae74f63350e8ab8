/*
 * Drives the host program with scripts of project commands and judges each run from outside, by
 * its exit code, its printed text and the files it leaves in a temporary folder. A script is a
 * list of lines: a command, then the "@" lines that answer the dialog, file choice or window it
 * opens, so an answer has to follow its command. Tests that need a database build a project tree
 * first and write a project file for it.
 */
#include "ContextFixture.h"
#include "support/HostProject.h"
#include "support/HostProgramRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives empty bytes when the file cannot be opened, so a file that was never written fails the
// content checks below.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The numbering dialog is filled in before saving, so the file must carry values that so far exist
// only in the running program. The script sets the prefix and the counter; Trailing is 1 without
// any line setting it.
TEST(ProjectCommandsProgram, SaveAsWritesTheChosenFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("новый проект.velka"));
    const HostRun r = runHostScript(dir.path(), {"VELKA_INSERT_DM_ENUMERATOR", "@dialog set constpart Марка.",
                                    "@dialog set counter 5", "@dialog click ok_btn",
                                    "VELKA_SAVEPROJECT_AS", "@file " + path});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QByteArray text = readAll(path);
    EXPECT_TRUE(text.startsWith("<VelkaProject>\r\n <Meta>\r\n")) << text.constData();
    EXPECT_TRUE(text.contains(QStringLiteral("<Filename Value=\"%1\"/>").arg(path).toUtf8()));
    EXPECT_TRUE(text.contains(QStringLiteral("<DmEnumerator Prefix=\"Марка.\" Counter=\"5\" Trailing=\"1\"/>").toUtf8()));
}

// VELKA_SAVEPROJECT has no path yet and asks for one, so it needs a cancel answer too. Cancelling
// counts as a normal end: the exit code stays 0.
TEST(ProjectCommandsProgram, CancelledDialogsWriteNothing)
{
    QTemporaryDir dir;
    const HostRun r = runHostScript(dir.path(), {"VELKA_SAVEPROJECT_AS", "@file cancel", "VELKA_SAVEPROJECT", "@file cancel",
                                    "VELKA_LOADPROJECT", "@file cancel"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({"*.velka"}), QStringList());
}

// The second VELKA_SAVEPROJECT has no "@file" line after it and must reuse the path given to the
// first. The counter becomes 33 between the two saves, so finding 33 in the file proves that the
// second save reached it.
TEST(ProjectCommandsProgram, SaveAskOnceThenKeepsThePath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.velka");
    const HostRun r = runHostScript(dir.path(), {"VELKA_SAVEPROJECT", "@file " + path, "VELKA_INSERT_IGS_ENUMERATOR",
                                    "@dialog set counter 33", "@dialog click ok_btn", "VELKA_SAVEPROJECT"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(readAll(path).contains("Counter=\"33\""));
}

TEST(ProjectCommandsProgram, LoadProjectFromAScript)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const QStringList ids = buildProjectTree(db);
    // The loaded position gets an element numbered 41, which the enumerator must continue: the
    // saved counter is expected to be 42. Trailing is expected to be 3 although 41 has two digits,
    // so the width is not the length of the number found.
    db.exec(QStringLiteral("INSERT INTO dm_elements (element_name, position_id) VALUES ('ДМ.41', %1)").arg(ids[3]));
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), ids[3].toInt());
    ASSERT_FALSE(project.isEmpty());

    const QString saved = dir.filePath("saved.velka");
    const HostRun r = runHostScript(dir.path(), {"VELKA_LOADPROJECT", "@file " + project, "VELKA_SAVEPROJECT_AS", "@file " + saved});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Успешная загрузка проекта %1").arg(project))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Установлена текущая позиция проекта ID: %1 'Позиция 1'").arg(ids[3])));
    EXPECT_TRUE(QFile::exists(dir.filePath("tmp/positionID" + ids[3] + ".dwg")));
    const QByteArray text = readAll(saved);
    EXPECT_TRUE(text.contains(QStringLiteral("<DmEnumerator Prefix=\"ДМ.\" Counter=\"42\" Trailing=\"3\"/>").toUtf8()))
        << text.constData();
    EXPECT_TRUE(text.contains("<SQLPass Value=\"\"/>"));
}

// The current position and the cycles chosen in the explorer are kept without
// VELKA_SAVEPROJECT: the window closes at the end of the script, and the next
// start finds them. Offscreen, and in a real X window on a screen of
// 1280 × 800 under the C.UTF-8 locale.
TEST(ProjectCommandsProgram, ChoicesMadeInTheExplorerSurviveClosing)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const QStringList ids = buildProjectTree(db);
    db.exec("INSERT INTO cycles (number, date_start, date_end, description) VALUES "
            "(1, '2024-03-01', '2024-03-31', 'весна'), (2, '2024-06-01', '2024-06-30', 'лето')");
    const QString base = db.scalar("select cycle_id from cycles where number = 1");
    const QString current = db.scalar("select cycle_id from cycles where number = 2");
    const bool withX = !QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty();
    const struct
    {
        const char* screen;
        QStringList launcher;
    } screens[] = {
        {"offscreen", {}},
        {"X 1280 x 800, C.UTF-8",
         {QStringLiteral("xvfb-run"), QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24"),
          QStringLiteral("env"), QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("LANG=C.UTF-8"),
          QStringLiteral("LC_ALL=C.UTF-8")}},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.screen);
        // A missing xvfb-run counts as a failure, not a skip, so the X case cannot drop out
        // unnoticed. The offscreen case has already run by then.
        if (!s.launcher.isEmpty() && !withX) {
            ADD_FAILURE() << "xvfb-run (package xvfb) is not installed";
            continue;
        }
        QTemporaryDir dir;
        // Each screen gets a new folder and a project written with position -1, so the ids found
        // later come from this pass's own choices.
        const QString project = writeHostProject(db, dir.path(), -1);
        ASSERT_FALSE(project.isEmpty());
        const auto run = [&](const QStringList& lines) {
            // A null process means that the script was not written; exit code -1 then makes the
            // caller's check fail with that text.
            std::unique_ptr<QProcess> host = startHostScript(dir.path(), lines, {}, s.launcher);
            return host ? finishHostRun(*host) : HostRun{-1, QStringLiteral("the script was not written")};
        };

        // Each choose line selects the row that the next menu line acts on. Both cycles are picked
        // in the same list, so mixing up the lines would mark the wrong one as base or current.
        const HostRun first = run({
            "VELKA_LOADPROJECT", "@file " + project,
            "VELKA_PROJECT_EXPLORER",
            QStringLiteral("@window choose Состав/ProjectTreeView A/B:C"),
            QStringLiteral("@window menu Состав/ProjectTreeView Установить текущей"),
            QStringLiteral("@window choose Циклы измерений/Cycles 1 - 01.03.24 - 31.03.24 - весна"),
            QStringLiteral("@window menu Циклы измерений/Cycles Установить исходным"),
            QStringLiteral("@window choose Циклы измерений/Cycles 2 - 01.06.24 - 30.06.24 - лето"),
            QStringLiteral("@window menu Циклы измерений/Cycles Установить текущим"),
        });
        ASSERT_EQ(first.exitCode, 0) << first.out.toStdString();
        const QByteArray saved = readAll(project);
        EXPECT_TRUE(saved.contains(QStringLiteral("<PositionID Value=\"%1\"/>").arg(ids[4]).toUtf8())) << saved.constData();
        EXPECT_TRUE(saved.contains(QStringLiteral("<BaseCycleID Value=\"%1\"/>").arg(base).toUtf8()));
        EXPECT_TRUE(saved.contains(QStringLiteral("<CurrentCycleID Value=\"%1\"/>").arg(current).toUtf8()));

        const HostRun second = run({"VELKA_LOADPROJECT", "@file " + project});
        ASSERT_EQ(second.exitCode, 0) << second.out.toStdString();
        EXPECT_FALSE(second.out.contains("Не установлена текущая позиция проекта")) << second.out.toStdString();
        EXPECT_TRUE(second.out.contains(QStringLiteral("Установлена текущая позиция проекта ID: %1 'A/B:C'").arg(ids[4])))
            << second.out.toStdString();
    }
}
