/*
 * Runs the palettes inside the real host program from one script, then judges the outcome by what
 * is left behind: the program's output, the database rows, the project file and the saved drawing.
 * The script is one continuous session, so each step relies on the ones before it. The names
 * ДМ.100 to ДМ.102 come from the three inserted marks, and the filters then pick among them by
 * pattern.
 */
#include "support/ElementDrawing.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/LibreCadPlot.h"
#include "support/QtPrinting.h"
#include "support/RequiredTools.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The element list, the object inspector and the settings palette driven by a
// host script as a user works with them: marks inserted and picked, a mark
// renamed in place, two restated, one deleted, the project renamed, a state
// in use kept and a state's colour changed.
TEST(ElementListProgram, PalettesFromAHostScript)
{
    VELKA_REQUIRE_DB();
    if (!QFile::exists(QStringLiteral(VELKA_MODULE_DIR "/blocks/dm.dwg")))
        VELKA_SKIP_OR_FAIL("no block drawings beside the module");
    TestDatabase db;
    // The ids are fixed so that the project file and the references between the rows can name
    // them. The ИГС1 well is placed in state 'ruin' on purpose: it is what makes that state one in
    // use when the script tries to delete it.
    db.exec("insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value "
            " values (1, 1, 'Подобъект', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value "
            " values (1, 1, 'Поз.1', 1);"
            "insert into states (state_id, note, colorindex) values ('lost', 'Утрачен', 1), ('ruin', 'Разрушен', 2);"
            "insert into igs_elements (type_id, element_name, state_id, position_id, x, y) "
            " values ('igs', 'ИГС1', 'ruin', 1, 100, 100);");
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    ASSERT_FALSE(project.isEmpty());
    const QString drawing = dir.filePath("position.dxf");
    // Filters decide which rows #0 and #1 mean. ДМ.10[12] leaves ДМ.101 and ДМ.102, so both are
    // restated together, and ДМ.102 alone leaves the one to delete. Column 3 is the state column,
    // which the menu needs before it offers a change of state.
    const HostRun r = runHostScript(dir.path(), {
        "VELKA_LOADPROJECT", "@file " + project,
        "VELKA_INSERT_DM", QStringLiteral("Да"), "", "10.1234,20.5678", "30,20", "50,20", "",
        "VELKA_OBJECT_INSPECTOR",
        "PICKFIRST", "10.1234,20.5678", "",
        "VELKA_ELEMENT_LIST",
        QStringLiteral("@window choose ElementCombo Деформационные марки"),
        QStringLiteral("@window set filter ДМ.100"),
        QStringLiteral("@window edit ElementsModel #0,1 ДМ'100 %1"),
        QStringLiteral("@window set filter ДМ.10[12]"),
        QStringLiteral("@window select ElementsModel #0,3|#1,3"),
        QStringLiteral("@window menu ElementsModel Сменить состояние"),
        QStringLiteral("@dialog choose SelectionCombo Утрачен"),
        QStringLiteral("@dialog click OkBtn"),
        QStringLiteral("@window set filter ДМ.102"),
        QStringLiteral("@window choose ElementsModel ДМ.102"),
        QStringLiteral("@window menu ElementsModel Удалить"),
        QStringLiteral("@dialog click Yes"),
        "VELKA_PROJECT_SETTINGS",
        QStringLiteral("@window set ProjectName Объект 'Север'"),
        QStringLiteral("@window click Проект/pushButton"),
        QStringLiteral("@window choose Расстановка/StatesTable Разрушен"),
        QStringLiteral("@window menu Расстановка/StatesTable Удалить"),
        QStringLiteral("@dialog click OK"),
        QStringLiteral("@window dclick Расстановка/StatesTable #0,1"),
        "@color 3",
        "QSAVE",
        "SAVEAS", "@file " + drawing});
    // The output is attached to each failure, as it is the only trace of where the script stopped.
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    for (const char* line : {"\n Инспектор объектов включен.", "Состояние элемента ДМ.101 обновлено",
                             "Состояние элемента ДМ.102 обновлено", "Удален элемент ДМ.102"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(line))) << line << "\n" << r.out.toStdString();
    // A question at the state delete would have failed the script; the box said why.
    EXPECT_TRUE(r.out.contains(QStringLiteral("В базе данных присутствуют элементы с указанным состоянием."))) << r.out.toStdString();

    // The apostrophe would end an SQL literal and %1 is a QString::arg placeholder, so the name
    // comes back unchanged only if neither is interpreted on the way. ДМ.101 is now 'lost' and
    // ДМ.102 is gone.
    EXPECT_EQ(db.rows("select element_name, x, y, h, state_id from dm_elements order by element_id"),
              (QStringList{"ДМ'100 %1|10.1234|20.5678|1|exist", "ДМ.101|30|20|1|lost"}));
    // Deleting a mark has to take its dynamic properties along, leaving no row that points at a
    // missing element.
    EXPECT_EQ(db.scalar("select count(*) from dm_dynprops where element_id not in (select element_id from dm_elements)"), "0");
    // The refused delete leaves 'ruin' in place with colour 2, and the double click on the first
    // row followed by colour 3 changes 'exist' alone.
    EXPECT_EQ(db.rows("select state_id, colorindex from states order by state_id"),
              (QStringList{"exist|3", "lost|1", "ruin|2"}));
    EXPECT_EQ(db.scalar("select name from projects"), "Объект 'Север'");
    QFile projectFile(project);
    ASSERT_TRUE(projectFile.open(QIODevice::ReadOnly));
    const QByteArray written = projectFile.readAll();
    // XML allows an apostrophe in text both escaped and plain, so either spelling is accepted.
    EXPECT_TRUE(written.contains(QStringLiteral("Объект &apos;Север&apos;").toUtf8())
                || written.contains(QStringLiteral("Объект 'Север'").toUtf8()));
    // The project file must not carry the database password in plain text.
    EXPECT_FALSE(written.contains(db.srv().password.toUtf8()));

    // The list does not edit the drawing: the three blocks stay.
    NcDbDatabase saved(false, true);
    // Two marks remain in the database, yet three block references are expected in the drawing.
    ASSERT_EQ(saved.readDwgFile(drawing.toStdWString().c_str()), Nc::eOk);
    EXPECT_EQ(modelSpaceReferences(&saved).size(), 3u);

    VELKA_EXPECT_LIBRECAD_PLOTS(dir.path(), "position");
}
