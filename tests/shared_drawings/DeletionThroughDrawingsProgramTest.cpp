// Deleting elements through a drawing, with several engineers on one position:
// each host a real program with its own project file and working folder on one
// project database. A drawing deletes only what it held and a user erased; a
// deletion takes only what its question named; blocks of rows deleted
// elsewhere leave the drawings at their next database → drawing run.
#include "support/ElementDrawing.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/RequiredTools.h"
#include "support/SessionWaits.h"
#include "support/TestDatabase.h"
#include "support/TwoPositionProject.h"

#include "nrxdbgate/NrxDbGate.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

const int kPosition = 1000;
const int kCycle = 7;
const QString kOperator = QStringLiteral("Иванов Иван - Иванов И.");

// One engineer's computer.
struct Computer
{
    QTemporaryDir dir;
    QString projectFile;

    bool make(TestDatabase& db)
    {
        ProjectFileData d = hostProjectData(kPosition);
        d.projectName = QStringLiteral("Проект");
        d.currentCycleId = kCycle;
        projectFile = writeHostProject(db, dir.path(), d);
        return !projectFile.isEmpty();
    }
    QString drawing() const { return QDir(dir.filePath("tmp")).filePath("positionID1000.dwg"); }
    QStringList load() const { return {"VELKA_LOADPROJECT", "@file " + projectFile}; }
    HostRun run(const QStringList& lines) const { return runHostScript(dir.path(), load() + lines); }
    std::unique_ptr<QProcess> start(const QStringList& lines) const { return startHostScript(dir.path(), load() + lines); }

    // The import of one measurement of a mark into the project's cycle.
    QStringList importMeasurement(const QString& mark) const
    {
        const QString file = dir.filePath(QStringLiteral("dm%1.csv").arg(QString(mark).remove(QLatin1Char('.'))));
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(QStringLiteral("Имя;Дата;Отметка;SN прибора\n%1;15.03.24;100,125;1234\n").arg(mark).toUtf8());
        return {QStringLiteral("VELKA_IMPORT_DM_MEASURE"), QStringLiteral("@dialog click OpenFileBtn"),
                QStringLiteral("@file ") + file, QStringLiteral("@dialog choose OperatorCombo ") + kOperator,
                QStringLiteral("@dialog click BTNOperatorToAll"), QStringLiteral("@dialog click ImportBtn"),
                QStringLiteral("@dialog click Да для всех"), QStringLiteral("@dialog click CloseBtn")};
    }
};

// Marks inserted one after another at the points.
QStringList insertMarks(const QStringList& points)
{
    return QStringList{"VELKA_INSERT_DM", QStringLiteral("Да"), ""} + points + QStringList{""};
}

QStringList erase(const QStringList& points)
{
    return QStringList{"ERASE"} + points + QStringList{""};
}

const QStringList kPositionSyncYes{"VELKA_SYNC_DWG_DB", "Position", "@dialog click Yes"};
const QStringList kStoreDrawing{"VELKA_SYNC_DWG_DB", "Dwg"};

QStringList renameInList(const QString& from, const QString& to)
{
    return {"VELKA_ELEMENT_LIST", QStringLiteral("@window choose ElementCombo Деформационные марки"),
            QStringLiteral("@window set filter ^%1$").arg(QString(from).replace(".", "\\.")),
            QStringLiteral("@window edit ElementsModel #0,1 %1").arg(to)};
}

// The element blocks of a drawing file as "id:name"; empty when it does not read.
QStringList blocksIn(const QString& path)
{
    NcDbDatabase drawing(false, true);
    if (drawing.readDwgFile(path.toStdWString().c_str()) != Nc::eOk)
        return {};
    QStringList blocks;
    for (const NcDbObjectId& id : modelSpaceReferences(&drawing))
        blocks << attributeText(id, "element_id") + ":" + attributeText(id, "name");
    blocks.sort();
    return blocks;
}

QStringList repeatedNames(const QStringList& blocks)
{
    QSet<QString> seen;
    QStringList repeated;
    for (const QString& b : blocks) {
        const QString name = b.section(':', 1);
        if (seen.contains(name))
            repeated << name;
        seen.insert(name);
    }
    return repeated;
}

struct DeletionThroughDrawings : ::testing::Test
{
    TestDatabase db;
    QTemporaryDir scratch;

    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        if (!QFile::exists(QStringLiteral(VELKA_MODULE_DIR "/blocks/dm.dwg")))
            VELKA_SKIP_OR_FAIL("no block drawings beside the module");
        insertTwoPositionProject(db);
        db.exec(QStringLiteral(
            "insert into performers (fullname, name, post) values ('Иванов Иван', 'Иванов И.', '');"
            "insert into devices (name, serial) values ('Нивелир', '1234');"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (%1, 1, '2024-03-01', '2024-03-31', '');").arg(kCycle));
    }

    QString idOf(const QString& name)
    {
        return db.scalar(QStringLiteral("select element_id from dm_elements where element_name = '%1'").arg(name));
    }
    QStringList rowsAsBlocks()
    {
        QStringList rows = db.rows("select element_id || ':' || element_name from dm_elements");
        rows.sort();
        return rows;
    }
};

} // namespace

// A inserts two marks and imports their measurements; nobody has stored the
// position's drawing. B's drawing is new from the template: B inserts two
// marks and erases one of them. B's sync offers only B's erased mark, deletes
// it on Yes, and names A's marks as not in B's drawing with the way to draw
// them; A's marks and measurements stay.
TEST_F(DeletionThroughDrawings, ANewDrawingOffersOnlyTheMarksItHeldAndTheUserErased)
{
    Computer a, b;
    ASSERT_TRUE(a.make(db) && b.make(db));
    HostRun r = a.run(insertMarks({"10,0", "20,0"}) + QStringList{"QSAVE"} + a.importMeasurement(QStringLiteral("ДМ.100"))
                      + a.importMeasurement(QStringLiteral("ДМ.101")));
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    ASSERT_EQ(db.scalar("select count(*) from dm_meas"), "2") << r.out.toStdString();

    r = b.run(insertMarks({"30,0", "40,0"}) + erase({"40,0"}) + kPositionSyncYes);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("В базе данных найдено 1 деформационных марок, отсутсвующих в чертеже \n "
                                              "Выполнить их удаление из базы данных:\nДМ.103\nВместе с ними будут удалены "
                                              "их измерения (0) и листы обследования (0).")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Удалено из базы данных элементов: 1 (ДМ.103)\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Элементы позиции, которых не было в этом чертеже, не удаляются: ДМ.100, "
                                              "ДМ.101. Чтобы нарисовать их в чертеже, выполните VELKA_SYNC_DB_DWG")))
        << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("не удаляются: ДМ.103"))) << r.out.toStdString();
    EXPECT_EQ(db.rows("select element_name from dm_elements order by element_name"),
              (QStringList{QStringLiteral("ДМ.100"), QStringLiteral("ДМ.101"), QStringLiteral("ДМ.102")}));
    EXPECT_EQ(db.scalar("select count(*) from dm_meas"), "2");

    // A's own erased mark, inserted by A's drawing, is offered and deleted with its measurement.
    r = a.run(erase({"20,0"}) + kPositionSyncYes);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("удаление из базы данных:\nДМ.101\nВместе с ними будут удалены их измерения (1)")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Удалено из базы данных элементов: 1 (ДМ.101), с ними измерений 1 и листов "
                                              "обследования 0\n")))
        << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("после получения чертежа, не удаляются"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("не было в этом чертеже, не удаляются: ДМ.102."))) << r.out.toStdString();
    EXPECT_EQ(db.rows("select element_name from dm_elements order by element_name"),
              (QStringList{QStringLiteral("ДМ.100"), QStringLiteral("ДМ.102")}));
    EXPECT_EQ(db.scalar("select count(*) from dm_meas"), "1");
}

// While A's deletion question waits, B imports a measurement of one of the
// marks and another user renames a second: A's Yes deletes only the third,
// and A reads which were left and why.
TEST_F(DeletionThroughDrawings, AChangeDuringTheQuestionKeepsItsElementAndIsNamed)
{
    Computer a, b;
    ASSERT_TRUE(a.make(db) && b.make(db));
    HostRun r = a.run(insertMarks({"10,0", "20,0", "30,0", "40,0"}) + QStringList{"QSAVE"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QString measured = idOf(QStringLiteral("ДМ.101")), renamed = idOf(QStringLiteral("ДМ.102"));
    ASSERT_FALSE(measured.isEmpty());

    // The test holds two of the rows (as an edit under way would), so that
    // A's deletion waits after its question until B has imported.
    db.exec("begin");
    db.exec(QStringLiteral("select 1 from dm_elements where element_id in (%1, %2) for no key update").arg(measured, renamed));
    std::unique_ptr<QProcess> deleting = a.start(erase({"20,0", "30,0", "40,0"}) + kPositionSyncYes);
    ASSERT_TRUE(deleting);
    if (!sessionsWaitForLocks(db, 1, {}, [&] { return hostEnded(*deleting); })) {
        db.exec("commit");
        r = finishHostRun(*deleting);
        FAIL() << "A's deletion never waited for the held rows\n" << r.out.toStdString();
    }
    const HostRun imported = b.run(b.importMeasurement(QStringLiteral("ДМ.101")));
    db.exec(QStringLiteral("update dm_elements set element_name = 'ДМ.X' where element_id = %1").arg(renamed));
    db.exec("commit");
    r = finishHostRun(*deleting);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    ASSERT_EQ(imported.exitCode, 0) << imported.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("удаление из базы данных:\nДМ.101, ДМ.102, ДМ.103\nВместе с ними будут "
                                              "удалены их измерения (0) и листы обследования (0).")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Удалено из базы данных элементов: 1 (ДМ.103)\n"
                                              "Не удалены элементы, измененные другим пользователем после вопроса (2):\n"
                                              "  ДМ.101: добавлены измерения (в вопросе 0, сейчас 1)\n"
                                              "  ДМ.102: переименован в ДМ.X\n")))
        << r.out.toStdString();
    EXPECT_EQ(db.rows("select element_name from dm_elements order by element_id"),
              (QStringList{QStringLiteral("ДМ.100"), QStringLiteral("ДМ.101"), QStringLiteral("ДМ.X")}));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from dm_meas where element_id = %1").arg(measured)), "1");
}

// A stores the position's drawing of three marks; C loads it. B deletes
// ДМ.101 through its drawing and gives ДМ.102 the name ДМ.101. C's database
// → drawing run removes the deleted mark's block and names it; neither C's
// drawing nor the drawing C then stores holds two blocks of one name, nor a
// block without its row.
TEST_F(DeletionThroughDrawings, DatabaseToDrawingRemovesTheBlocksOfDeletedMarks)
{
    Computer a, b, c;
    ASSERT_TRUE(a.make(db) && b.make(db) && c.make(db));
    HostRun r = a.run(insertMarks({"10,0", "20,0", "30,0"}) + QStringList{"QSAVE"} + kStoreDrawing);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    ASSERT_EQ(db.scalar(QStringLiteral("select count(*) from positions_files where position_id = %1").arg(kPosition)), "1")
        << r.out.toStdString();
    r = c.run({});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QString deleted = idOf(QStringLiteral("ДМ.101"));
    const QString second = idOf(QStringLiteral("ДМ.102"));

    r = b.run(erase({"20,0"}) + kPositionSyncYes + renameInList(QStringLiteral("ДМ.102"), QStringLiteral("ДМ.101")));
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    ASSERT_TRUE(r.out.contains(QStringLiteral("Удалено из базы данных элементов: 1 (ДМ.101)"))) << r.out.toStdString();
    ASSERT_EQ(idOf(QStringLiteral("ДМ.101")), second) << r.out.toStdString();

    r = c.run(QStringList{"VELKA_SYNC_DB_DWG", "QSAVE"} + kStoreDrawing);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Элемент ДМ.101 с ID=%1 удален из базы данных другим пользователем. Его "
                                              "блок удален из чертежа").arg(deleted)))
        << r.out.toStdString();
    const QStringList drawn = blocksIn(c.drawing());
    EXPECT_EQ(drawn, rowsAsBlocks());
    EXPECT_TRUE(repeatedNames(drawn).isEmpty()) << drawn.join(' ').toStdString();
    ASSERT_TRUE(r.out.contains(QStringLiteral("Обновление чертежа в БД."))) << r.out.toStdString();
    const QString stored = scratch.filePath("stored.dxf");
    {
        QFile f(stored);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromHex(
            db.scalar(QStringLiteral("select encode(content, 'hex') from positions_files where position_id = %1").arg(kPosition))
                .toLatin1()));
    }
    EXPECT_EQ(blocksIn(stored), rowsAsBlocks());
}

// A and B have the stored drawing with ДМ.100–ДМ.102; A deletes ДМ.102 through
// its drawing. B's drawing still shows ДМ.102 (until its next database →
// drawing run), and B's numbering, reset from the database at load, stands at
// ДМ.102 again: B's new mark takes the next name neither holds, and B's
// drawing never shows two marks of one name.
TEST_F(DeletionThroughDrawings, AnInsertedMarkNeverTakesTheNameOfABlockOfADeletedRow)
{
    Computer a, b;
    ASSERT_TRUE(a.make(db) && b.make(db));
    HostRun r = a.run(insertMarks({"10,0", "20,0", "30,0"}) + QStringList{"QSAVE"} + kStoreDrawing);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    r = b.run({});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QString deleted = idOf(QStringLiteral("ДМ.102"));
    r = a.run(erase({"30,0"}) + kPositionSyncYes);
    ASSERT_TRUE(r.out.contains(QStringLiteral("Удалено из базы данных элементов: 1 (ДМ.102)"))) << r.out.toStdString();

    r = b.run(insertMarks({"40,0"}) + QStringList{"QSAVE"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Имя ДМ.102 уже есть в позиции, элементу дано имя ДМ.103"))) << r.out.toStdString();
    const QStringList drawn = blocksIn(b.drawing());
    EXPECT_TRUE(repeatedNames(drawn).isEmpty()) << drawn.join(' ').toStdString();
    EXPECT_TRUE(drawn.contains(deleted + QStringLiteral(":ДМ.102"))) << drawn.join(' ').toStdString();
    EXPECT_EQ(idOf(QStringLiteral("ДМ.102")), QString());
    const QString inserted = idOf(QStringLiteral("ДМ.103"));
    EXPECT_TRUE(drawn.contains(inserted + QStringLiteral(":ДМ.103"))) << drawn.join(' ').toStdString();

    // The next database → drawing run takes the deleted row's block away.
    r = b.run({QStringLiteral("@dialog click Сохранить в БД"), "VELKA_SYNC_DB_DWG", "QSAVE"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(blocksIn(b.drawing()), rowsAsBlocks());
}

// Marks every 10 units from 1000 to 1110 and two far away; zoomed to all of
// them, ERASE at 1040,0 erases the mark at 1040 and no other.
TEST_F(DeletionThroughDrawings, EraseAtAPointTakesTheNearestMark)
{
    Computer a;
    ASSERT_TRUE(a.make(db));
    QStringList points;
    for (int x = 1000; x <= 1110; x += 10)
        points << QStringLiteral("%1,0").arg(x);
    points << "5000,3000" << "-3000,0";
    const HostRun r = a.run(insertMarks(points) + QStringList{"ZOOM", "_E"} + erase({"1040,0"}) + QStringList{"QSAVE"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    NcDbDatabase drawing(false, true);
    ASSERT_EQ(drawing.readDwgFile(a.drawing().toStdWString().c_str()), Nc::eOk);
    QStringList xs;
    for (const NcDbObjectId& id : modelSpaceReferences(&drawing)) {
        NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForRead);
        xs << QString::number(ref->position().x);
    }
    xs.sort();
    QStringList expected;
    for (const QString& p : points)
        if (p != "1040,0")
            expected << p.section(',', 0, 0);
    expected.sort();
    EXPECT_EQ(xs, expected) << r.out.toStdString();
}
