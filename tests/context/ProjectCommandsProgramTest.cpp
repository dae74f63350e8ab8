#include "ContextFixture.h"
#include "support/HostProject.h"
#include "support/HostProgramRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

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

TEST(ProjectCommandsProgram, CancelledDialogsWriteNothing)
{
    QTemporaryDir dir;
    const HostRun r = runHostScript(dir.path(), {"VELKA_SAVEPROJECT_AS", "@file cancel", "VELKA_SAVEPROJECT", "@file cancel",
                                    "VELKA_LOADPROJECT", "@file cancel"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({"*.velka"}), QStringList());
}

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
