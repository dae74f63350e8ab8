#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/RequiredTools.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A database with one project and position, and its project file in a folder of its own.
QString projectOf(TestDatabase& db, const QString& folder, const QString& name)
{
    db.exec(QStringLiteral("insert into projects (project_id, name) overriding system value values (1, '%1');"
                           "insert into objects (object_id, project_id, object, appearence) overriding system value "
                           " values (1, 1, 'Объект', 1);"
                           "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value "
                           " values (1, 1, 'Подобъект', 1);"
                           "insert into positions (position_id, subobject_id, position, appearence) overriding system value "
                           " values (1, 1, 'Поз.1', 1);")
                .arg(name));
    QDir().mkpath(folder);
    return writeHostProject(db, folder, 1);
}

} // namespace

// The inspector's page of a mark of project A is gone once project B is
// loaded: its "Применить" cannot write A's values into B's mark with the same id.
TEST(ObjectInspectorProgram, LoadingAnotherProjectClearsTheElementPage)
{
    VELKA_REQUIRE_DB();
    if (!QFile::exists(QStringLiteral(VELKA_MODULE_DIR "/blocks/dm.dwg")))
        VELKA_SKIP_OR_FAIL("no block drawings beside the module");
    TestDatabase a;
    TestDatabase b;
    QTemporaryDir dir;
    const QString projectA = projectOf(a, dir.filePath("a"), QStringLiteral("Проект А"));
    const QString projectB = projectOf(b, dir.filePath("b"), QStringLiteral("Проект Б"));
    ASSERT_FALSE(projectA.isEmpty());
    ASSERT_FALSE(projectB.isEmpty());
    // The host reads the passwords of both databases from the run's folder.
    QFile passwords(dir.filePath("pgpass"));
    ASSERT_TRUE(passwords.open(QIODevice::WriteOnly));
    passwords.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const char* folder : {"a", "b"}) {
        QFile part(dir.filePath(QStringLiteral("%1/pgpass").arg(QLatin1String(folder))));
        ASSERT_TRUE(part.open(QIODevice::ReadOnly));
        passwords.write(part.readAll());
    }
    passwords.close();
    // B's marks take the ids A's new mark can get.
    b.exec("insert into dm_elements (element_id, type_id, element_name, state_id, position_id, x, y) overriding system value "
           "select n, 'dm', 'Б.' || n, 'exist', 1, 500, 500 from generate_series(1, 20) n");
    const QStringList bRows = b.rows("select element_id, element_name, x, y from dm_elements order by element_id");

    const QStringList script{"VELKA_LOADPROJECT", "@file " + projectA,
                             "VELKA_INSERT_DM", QStringLiteral("Да"), "", "10,20", "",
                             "VELKA_OBJECT_INSPECTOR",
                             "PICKFIRST", "10,20", "",
                             QStringLiteral("@window set Объект/Name ДМ.А"),
                             QStringLiteral("@window click Объект/ApplyBtn"),
                             QStringLiteral("@window set Объект/Name Чужое"),
                             "VELKA_LOADPROJECT", "@file " + projectB,
                             // The mark inserted into A's drawing is not saved: asked, and given up.
                             QStringLiteral("@dialog click Нет"),
                             QStringLiteral("@window click Объект/ApplyBtn")};
    const HostRun r = runHostScript(dir.path(), script);
    // The page of project A answered while A was open, and was gone after B was loaded.
    EXPECT_EQ(a.rows("select element_name, x, y from dm_elements"), QStringList{"ДМ.А|10|20"}) << r.out.toStdString();
    EXPECT_NE(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("ApplyBtn"))) << r.out.toStdString();
    EXPECT_EQ(b.rows("select element_id, element_name, x, y from dm_elements order by element_id"), bRows);
}
