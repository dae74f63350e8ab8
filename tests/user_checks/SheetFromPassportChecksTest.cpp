// Checks a user runs in the real host program, kept apart from the project's
// tests (ctest -R user_checks): an inspection sheet opened from its element's
// passport and saved without a change keeps what it holds.

#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// As a user runs it: the element list, the well's passport, "Редактировать
// ведомость обследования", "Сохранить" at once. The sheet keeps its depth and
// height to the last digit (not the well's, not rounded to the two places
// shown), and the well, which takes both from its latest sheet, holds the
// sheet's.
TEST(SheetFromPassportChecks, ATsSheetSavedUnchangedKeepsItsNumbersAndTheWells)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    db.exec("insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value"
            " values (1, 1, 'Подобъект', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value"
            " values (1, 1, 'Позиция 1', 1);"
            "insert into states (state_id, note) values ('exist', 'Существует') on conflict do nothing;"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (1, 1, '2025-03-01', '2025-03-31', '');"
            "insert into ts_elements (element_id, type_id, element_name, state_id, position_id, depth, h)"
            " overriding system value values (21, 'ts', 'ТС.1', 'exist', 1, 10.123, 0.555);"
            "insert into ts_inspection (inspect_id, element_id, cycle_id, namemarked, note, state_id, depth, h)"
            " overriding system value values (1, 21, 1, null, null, 'exist', 7.2549, 0.000136);");
    const QString sheet = "select row_to_json(t)::text from ts_inspection t where inspect_id = 1";
    const QString before = db.scalar(sheet);
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    ASSERT_FALSE(project.isEmpty());
    const HostRun run = runHostScript(dir.path(), {
        "VELKA_LOADPROJECT", "@file " + project,
        "VELKA_ELEMENT_LIST",
        QStringLiteral("@window choose ElementCombo Термоскважины"),
        QStringLiteral("@window choose ElementsModel ТС.1"),
        QStringLiteral("@window menu ElementsModel Паспорт элемента"),
        QStringLiteral("@dialog choose InspectionView #0,0"),
        QStringLiteral("@dialog menu InspectionView Редактировать ведомость обследования"),
        QStringLiteral("@dialog click ApplyBTN"),
        QStringLiteral("@dialog reject"),
    });
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Для термоскважины ТС.1 обновлена ведомость обследования")))
        << run.out.toStdString();
    EXPECT_EQ(db.scalar(sheet), before);
    EXPECT_EQ(db.rows("select depth, h from ts_elements where element_id = 21"), QStringList{"7.2549|0.000136"});
}
