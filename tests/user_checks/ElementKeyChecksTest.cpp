// Checks a user runs in the real host program, kept apart from the project's
// tests (ctest -R user_checks): a position whose marks of three kinds have the
// same id, drawn from the database, picked in the drawing and in the element
// list.

#include "elements/SyncErrorMarks.h"
#include "support/ElementDrawing.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/PositionDrawing.h"
#include "support/TestDatabase.h"

#include "nrxdbgate/NrxDbGate.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The circles of the error layer of a saved drawing, as "x,y r".
QStringList errorCircles(const QString& path)
{
    NcDbDatabase saved(false, true);
    if (saved.readDwgFile(path.toStdWString().c_str()) != Nc::eOk)
        return {QStringLiteral("<unreadable>")};
    QStringList found;
    NcDbObjectPointer<NcDbBlockTableRecord> space(saved.modelSpaceId(), NcDb::kForRead);
    for (const NcDbObjectId& id : space->entityIds()) {
        NcDbObjectPointer<NcDbCircle> circle(id, NcDb::kForRead);
        if (circle && circle->layer() == std::wstring(kErrorSyncLayer))
            found << QStringLiteral("%1,%2 %3").arg(circle->center().x).arg(circle->center().y).arg(circle->radius());
    }
    found.sort();
    return found;
}

// The "name" attributes of the element blocks of a saved drawing, sorted.
QStringList blockNames(const QString& path)
{
    NcDbDatabase saved(false, true);
    if (saved.readDwgFile(path.toStdWString().c_str()) != Nc::eOk)
        return {QStringLiteral("<unreadable>")};
    NcDbDatabase* previous = ncdbHostApplicationServices()->workingDatabase();
    ncdbHostApplicationServices()->setWorkingDatabase(&saved);
    QStringList names;
    for (const NcDbObjectId& id : modelSpaceReferences(&saved))
        names << attributeText(id, "name");
    ncdbHostApplicationServices()->setWorkingDatabase(previous);
    names.sort();
    return names;
}

} // namespace

// ДМ.101, Рп.101 and ТС.101 hold the id 101 each in their own table. VELKA_SYNC_DB_DWG draws
// them and marks each block it brought with a circle of radius 10, and says what its circles
// mark; the DM block picked in the drawing selects its one row of the element list ("Удалить"
// offers that mark alone); the mark's row chosen in the list selects its block alone (ERASE
// takes that block and leaves the others).
TEST(ElementKeyChecks, APickedMarkSelectsItsOwnRowAndItsOwnBlock)
{
    VELKA_REQUIRE_DB();
    QTemporaryDir dir;
    TestDatabase db;
    const int position = insertHostPosition(db);
    const struct
    {
        const char* table;
        const char* type;
        const char* name;
        int y;
    } kinds[] = {{"dm", "dm", "ДМ.101", 0}, {"rp", "rp_gl", "Рп.101", 50}, {"ts", "ts", "ТС.101", 100}};
    for (const auto& k : kinds)
        db.exec(QStringLiteral("INSERT INTO %1_elements (element_id, type_id, element_name, state_id, position_id, x, y, z) "
                               "OVERRIDING SYSTEM VALUE VALUES (101, '%2', '%3', 'exist', %4, 10, %5, 0);"
                               "INSERT INTO %1_dynprops (element_id, props) VALUES (101, '')")
                    .arg(QString::fromUtf8(k.table), QString::fromUtf8(k.type), QString::fromUtf8(k.name))
                    .arg(position)
                    .arg(k.y));
    ASSERT_TRUE(storePositionDrawing(db, position, dir.filePath("stored.dxf"),
                                     [](NcDbDatabase* drawing) { addAllKindBlockDefs(drawing); }));
    const QString projectFile = writeHostProject(db, dir.path(), hostProjectData(position));
    ASSERT_FALSE(projectFile.isEmpty());
    const QString drawn = dir.filePath("drawn.dxf");
    const QString erased = dir.filePath("erased.dxf");

    const HostRun r = runHostScript(
        dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_SYNC_DB_DWG", "SAVEAS", "@file " + drawn,
                     "VELKA_ELEMENT_LIST", "PICKFIRST", "10,0", "", QStringLiteral("@window menu ElementsModel Удалить"),
                     "@dialog click No", QStringLiteral("@window choose ElementsModel ДМ.101"), "ERASE", "SAVEAS",
                     "@file " + erased});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();

    // Each block brought from the database is marked, and the closing lines say what the circles mark.
    EXPECT_EQ(errorCircles(drawn), (QStringList{"10,0 10", "10,100 10", "10,50 10"}));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Отметки на слое VELKA_ERROR_SYNC: радиус 10 — элементы, которых не было "
                                              "в чертеже: блоков вставлено 3.")))
        << r.out.toStdString();

    // The DM block picked: its row alone is selected, "Удалить" offers it alone.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Будет выполнено удаление следующих элементов: \n ДМ.101 \n Продолжить?")))
        << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Рп.101, ")) || r.out.contains(QStringLiteral(", ДМ.101")))
        << r.out.toStdString();
    for (const auto& k : kinds)
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM %1_elements WHERE element_id = 101").arg(QString::fromUtf8(k.table))),
                  QStringLiteral("1"))
            << k.table;

    // The DM row chosen in the list: its block alone is selected and erased.
    EXPECT_EQ(blockNames(drawn), (QStringList{"ДМ.101", "Рп.101", "ТС.101"}));
    EXPECT_EQ(blockNames(erased), (QStringList{"Рп.101", "ТС.101"}));
}
