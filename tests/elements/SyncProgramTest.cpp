/*
 * Runs script lines in the host program and compares what it printed, what the database holds and
 * what the saved drawing contains. A test first adds element rows, then builds a drawing with
 * blocks carrying the ids of those rows and stores it as the position's file. run puts the loading
 * of the project in front of the test's own lines, so the commands start with that position's
 * drawing. Results saved with SAVEAS are read back through SavedDrawing, which makes the file the
 * working drawing for the block lookups. The order matters: rows come before blocks, because the
 * database assigns the ids, and the drawing is stored before the host runs.
 */
#include "support/HostProject.h"
#include "support/ElementDrawing.h"
#include "support/LibreCadPlot.h"
#include "support/QtPrinting.h"
#include "core/ProjectFile.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementRecord.h"
#include "elements/HeldElements.h"
#include "elements/SyncErrorMarks.h"
#include "support/HostProgramRun.h"
#include "support/TestDatabase.h"
#include "support/RequiredTools.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <gtest/gtest.h>

// The synchronisation commands in the real host program: a project whose
// position drawing is stored in the database is loaded from a script.
namespace {

// The database, the temporary directory and the project file in it are made anew for each test and
// shared by its runs. A second run in the same test therefore sees what the first one left in the
// database.
class SyncProgram : public ::testing::Test
{
protected:
    // The position must exist before the project data, which refers to it by id. A failed
    // assertion here keeps the test body from running, so the tests can rely on projectFile being
    // set.
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        db = std::make_unique<TestDatabase>();
        position = insertHostPosition(*db);
        ProjectFileData d = hostProjectData(position);
        d.projectName = QStringLiteral("Проект");
        projectFile = writeHostProject(*db, dir.path(), d);
        ASSERT_FALSE(projectFile.isEmpty());
    }

    // Inserts an element in state "exist" into the test's position, with its row of empty
    // properties in the matching table: "ts_elements" goes with "ts_dynprops". The returned id is
    // the one to give to placeBlock.
    int addRow(const QString& table, const QString& type, const QString& name, double x, double y, double z = 0)
    {
        const int id = db->scalar(QStringLiteral("INSERT INTO %1 (type_id, element_name, state_id, position_id, x, y, z) "
                                                 "VALUES ('%2', '%3', 'exist', %4, %5, %6, %7) RETURNING element_id")
                                      .arg(table, type, name)
                                      .arg(position)
                                      .arg(x)
                                      .arg(y)
                                      .arg(z))
                           .toInt();
        db->exec(QStringLiteral("INSERT INTO %1 (element_id, props) VALUES (%2, '')")
                     .arg(QString(table).replace("_elements", "_dynprops"))
                     .arg(id));
        return id;
    }

    // Inserts into the working drawing, so it belongs inside the callback of storeDrawing or after
    // setting a working database by hand. The id need not have a row: a test can place a block
    // that the database does not know.
    static void placeBlock(int kind, int id, const QString& name, double x, double y, double z = 0, double scale = 1,
                           double rotation = 0)
    {
        ElementRecord r(kind);
        r.setAttribute("element_id", QString::number(id));
        r.setAttribute("name", name);
        r.x = x;
        r.y = y;
        r.z = z;
        r.scale = scale;
        r.blockRotation = rotation;
        EXPECT_TRUE(insertElementBlock(r));
    }

    // Draws the position's drawing and stores it in the database.
    void storeDrawing(const std::function<void()>& draw)
    {
        // The drawing must be the working one before the definitions are added and draw runs,
        // because placeBlock names no database. It stops being the working one before it goes out
        // of scope, so no pointer to a destroyed database remains.
        NcDbDatabase drawing(true, true);
        ncdbHostApplicationServices()->setWorkingDatabase(&drawing);
        addAllKindBlockDefs(&drawing);
        draw();
        const QString path = dir.filePath("stored.dxf");
        EXPECT_EQ(drawing.saveAs(path.toStdWString().c_str()), Nc::eOk);
        ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
        // The file travels as hex text and is turned back into bytes by decode, so the binary
        // content needs no quoting inside the SQL statement.
        db->exec(QStringLiteral("INSERT INTO positions_files (position_id, content) VALUES (%1, decode('%2', 'hex'))")
                     .arg(QString::number(position), QString::fromLatin1(readFile(path).toHex())));
    }

    // Marks ДМ.001 at (1, 2) and ДМ.002 at (x, y), as rows and as blocks of the
    // stored drawing turned by rotation; their ids.
    std::pair<int, int> storeTwoMarks(double x, double y, double rotation = 0)
    {
        // Rows and blocks get the same places and names, so a synchronisation starts from two
        // sides that agree. Only the rotation is put on the blocks alone.
        const int a = addRow("dm_elements", "dm", QStringLiteral("ДМ.001"), 1, 2);
        const int b = addRow("dm_elements", "dm", QStringLiteral("ДМ.002"), x, y);
        storeDrawing([&] {
            placeBlock(0, a, QStringLiteral("ДМ.001"), 1, 2, 0, 1, rotation);
            placeBlock(0, b, QStringLiteral("ДМ.002"), x, y, 0, 1, rotation);
        });
        return {a, b};
    }

    // Loads the project first, then plays the given lines. An "@file" line answers the file
    // question of the command before it, which is why a path follows VELKA_LOADPROJECT or SAVEAS
    // directly.
    HostRun run(const QStringList& lines)
    {
        return runHostScript(dir.path(), QStringList{"VELKA_LOADPROJECT", "@file " + projectFile} + lines);
    }

    // Gives an empty array when the file cannot be opened, the same as for an empty file. A test
    // that compares contents should first check that the result is not empty, or two missing files
    // would look equal.
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A saved drawing made the working drawing for the checks.
    struct SavedDrawing
    {
        // The database is created without default contents, as readDwgFile expects to fill it. The
        // tests also pass DXF files here. A failed read leaves ok false, and the object still
        // becomes the working drawing, so check ok before looking for blocks.
        explicit SavedDrawing(const QString& path) : db(false, true)
        {
            ok = db.readDwgFile(path.toStdWString().c_str()) == Nc::eOk;
            ncdbHostApplicationServices()->setWorkingDatabase(&db);
        }
        // Runs before the member db is destroyed, so the working database is cleared while it
        // still exists. As it is cleared rather than restored, two of these objects should not
        // overlap: the end of one would leave the other without its working drawing.
        ~SavedDrawing() { ncdbHostApplicationServices()->setWorkingDatabase(nullptr); }
        NcDbDatabase db;
        bool ok = false;
    };

    // Describes the entities of the error layer in model space order. An entity that is neither
    // circle nor line is listed as "other" instead of being skipped, so an unexpected mark makes
    // the comparison with the expected list fail.
    static QStringList errorLayerEntities(NcDbDatabase* db)
    {
        QStringList found;
        NcDbObjectPointer<NcDbBlockTableRecord> space(db->modelSpaceId(), NcDb::kForRead);
        for (const NcDbObjectId& id : space->entityIds()) {
            NcDbObjectPointer<NcDbEntity> entity(id, NcDb::kForRead);
            if (!entity || entity->layer() != std::wstring(kErrorSyncLayer))
                continue;
            const auto p = [](const NcGePoint3d& q) {
                return QStringLiteral("(%1, %2, %3)").arg(q.x, 0, 'f', 3).arg(q.y, 0, 'f', 3).arg(q.z, 0, 'f', 3);
            };
            if (auto* c = NcDbCircle::cast(entity.object()))
                found << QStringLiteral("circle %1 r%2").arg(p(c->center())).arg(c->radius());
            else if (auto* l = NcDbLine::cast(entity.object()))
                found << QStringLiteral("line %1-%2").arg(p(l->startPoint()), p(l->endPoint()));
            else
                found << QStringLiteral("other");
        }
        return found;
    }

    // Colour index 1 is red. The table and the record are opened through plain pointers and so
    // must be closed by hand. A failed ASSERT leaves this function only, and the calling test goes
    // on.
    static void expectErrorLayerRedAndLocked(NcDbDatabase* db)
    {
        NcDbLayerTable* table = nullptr;
        ASSERT_EQ(db->getLayerTable(table, NcDb::kForRead), Nc::eOk);
        NcDbLayerTableRecord* layer = nullptr;
        ASSERT_EQ(table->getAt(kErrorSyncLayer, layer, NcDb::kForRead), Nc::eOk);
        EXPECT_EQ(layer->colorIndex(), 1);
        EXPECT_TRUE(layer->isLocked());
        layer->close();
        table->close();
    }

    std::unique_ptr<TestDatabase> db;
    QTemporaryDir dir;
    QString projectFile;
    // Stays -1 until SetUp has inserted the position.
    int position = -1;
};

QString pointOf(const NcDbObjectId& id)
{
    NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForRead);
    if (!ref)
        return QStringLiteral("<none>");
    const NcGePoint3d p = ref->position();
    return QStringLiteral("%1,%2,%3").arg(p.x).arg(p.y).arg(p.z);
}

} // namespace

TEST_F(SyncProgram, DatabaseToDrawing)
{
    // One element for each case: a has no block, b has its block in another place, c has another
    // name in the block, d has a block of another definition, and t agrees in both and should
    // cause no message.
    const int a = addRow("dm_elements", "dm", QStringLiteral("ДМ.001"), 1, 2, 3);
    const int b = addRow("dm_elements", "dm", QStringLiteral("ДМ.002"), 10, 20);
    const int c = addRow("dm_elements", "dm", QStringLiteral("ДМ.003"), 30, 40);
    const int d = addRow("dm_elements", "dm", QStringLiteral("ДМ.004"), 50, 60);
    const int t = addRow("ts_elements", "ts", QStringLiteral("ТС.1"), 70, 80);
    storeDrawing([&] {
        placeBlock(0, b, QStringLiteral("ДМ.002"), 11, 22);
        placeBlock(0, c, QStringLiteral("ДМ.3"), 30, 40);
        // Scale 2 and rotation 0.3 differ from the defaults, so the checks below can tell whether
        // the replacing block took them over from the replaced one.
        placeBlock(kindIndexOfBlockDefName(QStringLiteral("dm_t_def")), d, QStringLiteral("ДМ.004"), 50, 60, 0, 2, 0.3);
        placeBlock(kindIndexOfBlockDefName(QStringLiteral("ts_def")), t, QStringLiteral("ТС.1"), 70, 80);
    });
    // Kept to show that this direction leaves the rows as they were.
    const QStringList rowsBefore = db->rows("select * from dm_elements order by element_id");
    const QString out = dir.filePath("out.dxf");
    const HostRun r = run({"VELKA_SYNC_DB_DWG", "SAVEAS", "@file " + out});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    // The messages name a, c and d. Block b is moved from (11, 22) to (10, 20) without a message,
    // so its absence here is part of what is checked.
    const QString expected =
        QStringLiteral("Инициализация слоев КВЗ\nИнициализация блоков КВЗ\nОбработка деформационных марок\n"
                       "\n Деформационная марка ДМ.001 с ID=%1, не найдена в чертеже. Будет выполнена вставка"
                       "\n Имена деформационных марок с ID=%2,не совпадают (Чертеж:ДМ.3, БД:ДМ.003) Имя будет заменено"
                       "\n Определения блоков с ID=%3,не совпадают (Чертеж:dm_t_def, БД:dm_def) Будет выполнена замена."
                       "\nОбработка термоскважин \nОбработка реперов \nОбработка точек снегомерной съемки \nОбработка ГГС \n"
                       "Обработка СОУ \n\nОбработка геологических скважин")
            .arg(a)
            .arg(c)
            .arg(d);
    // The output before the first line of the command depends on the host and the loading, so the
    // comparison starts at that line and covers just the length of the expected text. Whatever is
    // printed after it is not compared.
    const int start = r.out.indexOf(QStringLiteral("Инициализация слоев КВЗ\n"));
    ASSERT_GE(start, 0) << r.out.toStdString();
    EXPECT_EQ(r.out.mid(start, expected.size()), expected) << r.out.toStdString();
    EXPECT_EQ(db->rows("select * from dm_elements order by element_id"), rowsBefore);

    SavedDrawing saved(out);
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(pointOf(findElementBlock("dm_def", "element_id", QString::number(a))), "1,2,3");
    // The row wins over the block: the block was drawn at (11, 22).
    EXPECT_EQ(pointOf(findElementBlock("dm_def", "element_id", QString::number(b))), "10,20,0");
    EXPECT_EQ(attributeText(findElementBlock("dm_def", "element_id", QString::number(c)), "name"), QStringLiteral("ДМ.003"));
    const NcDbObjectId replaced = findElementBlock("dm_def", "element_id", QString::number(d));
    ASSERT_FALSE(replaced.isNull());
    {
        NcDbObjectPointer<NcDbBlockReference> ref(replaced, NcDb::kForRead);
        EXPECT_NEAR(ref->scaleFactors().sx, 2, 1e-9);
        EXPECT_NEAR(ref->rotation(), 0.3, 1e-9);
    }
    for (const NcDbObjectId& id : modelSpaceReferences(&saved.db)) {
        const NcDbDynBlockReference dyn(id);
        // A reference to a dynamic block may point to an anonymous definition made for its current
        // state. Asking for the dynamic definition gives the name under which the block was
        // defined, so a leftover dm_t_def reference cannot hide behind an anonymous name.
        NcDbObjectPointer<NcDbBlockTableRecord> def(dyn.dynamicBlockTableRecord(), NcDb::kForRead);
        EXPECT_NE(def->getName(), L"dm_t_def");
    }
    expectErrorLayerRedAndLocked(&saved.db);
    // The inserted a and the renamed c have one circle of radius 10 each, and the replaced d has
    // two, of radius 10 and 9. The moved b has none. The list is compared in order, so an extra or
    // missing mark fails too.
    EXPECT_EQ(errorLayerEntities(&saved.db),
              (QStringList{"circle (1.000, 2.000, 3.000) r10", "circle (30.000, 40.000, 0.000) r10",
                           "circle (50.000, 60.000, 0.000) r10", "circle (50.000, 60.000, 0.000) r9"}));

    VELKA_EXPECT_LIBRECAD_PLOTS(dir.path(), "out");
}

TEST_F(SyncProgram, DrawingToDatabaseInPositionMode)
{
    // The three rows play two parts. Mark a has a block at (5, 6) while its row says (1, 2), so
    // the row must move. o1 and o2 have no block, and the drawing's record of held elements makes
    // them candidates for deletion.
    const int a = addRow("dm_elements", "dm", QStringLiteral("ДМ.001"), 1, 2);
    const int o1 = addRow("dm_elements", "dm", QStringLiteral("ДМ.010"), 0, 0);
    const int o2 = addRow("dm_elements", "dm", QStringLiteral("ДМ.011"), 0, 0);
    storeDrawing([&] {
        // No row has the id 999. The height 7 is there to show that the error mark is still drawn
        // at height 0.
        placeBlock(0, 999, QStringLiteral("ДМ.999"), 100, 200, 7);
        placeBlock(0, a, QStringLiteral("ДМ.001"), 5, 6);
        // The drawing held the blocks of ДМ.010 and ДМ.011, erased from it since.
        HeldElements held;
        // Saved inside the callback, while the new drawing is the working one and before
        // storeDrawing writes it to the file.
        held.add("dm_elements", o1);
        held.add("dm_elements", o2);
        held.save();
    });

    // No keeps the rows.
    HostRun r = run({"VELKA_SYNC_DWG_DB", "Position", "@dialog click No"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QString skipped = QStringLiteral("Пропускаем element_id=%1 \nПропускаем element_id=%2 \n").arg(o1).arg(o2);
    EXPECT_TRUE(r.out.contains(skipped)) << r.out.toStdString();
    EXPECT_EQ(db->scalar("select count(*) from dm_elements"), "3");

    const QString out = dir.filePath("out.dxf");
    r = run({"VELKA_SYNC_DWG_DB", "Position", "@dialog click Yes", "SAVEAS", "@file " + out});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    // Block 999 is reported as not found and is left out of the count, so "1 из 1" refers to
    // ДМ.001 alone.
    const QString analysis = QStringLiteral("\nАнализ чертежа:\n"
                                            "Деформационная марка с атрибутом element_id=999 не найдена в базе данных \n"
                                            "Записано в базу данных блоков: 1 из 1 (ДМ.001)\n");
    EXPECT_TRUE(r.out.contains(analysis)) << r.out.toStdString();
    // The question's text is checked in-process (SyncDrawingToDbTest).
    EXPECT_FALSE(r.out.contains(QStringLiteral("Пропускаем")));
    // Yes removes o1 and o2 together with their property rows, which leaves one row in each table.
    EXPECT_EQ(db->rows("select element_id from dm_elements"), QStringList{QString::number(a)});
    EXPECT_EQ(db->scalar("select count(*) from dm_dynprops"), "1");
    EXPECT_EQ(db->scalar(QStringLiteral("select concat_ws('|', x, y, position_id) from dm_elements where element_id = %1").arg(a)),
              QStringLiteral("5|6|%1").arg(position));

    SavedDrawing saved(out);
    ASSERT_TRUE(saved.ok);
    // The unknown block is marked with a cross of two diagonals around its insertion point (100,
    // 200). Each end lies 2.236 away along x and y: 100 - 2.236 = 97.764 and 200 + 2.236 =
    // 202.236.
    EXPECT_EQ(errorLayerEntities(&saved.db),
              (QStringList{"line (97.764, 197.764, 0.000)-(102.236, 202.236, 0.000)",
                           "line (97.764, 202.236, 0.000)-(102.236, 197.764, 0.000)"}));
    expectErrorLayerRedAndLocked(&saved.db);
}

TEST_F(SyncProgram, DwgModeStoresThePositionsOwnDrawing)
{
    const int a = addRow("dm_elements", "dm", QStringLiteral("ДМ.001"), 1, 2);
    storeDrawing([&] { placeBlock(0, a, QStringLiteral("ДМ.001"), 1, 2); });
    // The open drawing is the position's own, loaded with the project, so no dialog answer is
    // scripted here. Compare the test below, where another drawing is open.
    const HostRun r = run({"VELKA_SYNC_DWG_DB", "Dwg"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nАнализ чертежа:\nОбновление чертежа в БД.\n"
                                              "Чертеж позиции «Позиция» записан в БД.\n")))
        << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Активный документ")));
    const QString drawingName = QStringLiteral("positionID%1.dwg").arg(position);
    // The host's working copy of the position's drawing lies in the tmp directory of the project
    // and is named after the position id. The stored content must equal this file byte for byte.
    const QByteArray file = readFile(QDir(dir.filePath("tmp")).filePath(drawingName));
    ASSERT_FALSE(file.isEmpty());
    // Still one row: the new content takes the place of the one that storeDrawing inserted.
    EXPECT_EQ(db->scalar("select count(*) from positions_files"), "1");
    EXPECT_EQ(db->scalar("select encode(content, 'hex') from positions_files"), QString::fromLatin1(file.toHex()));
    // The stored digest must belong to the new content, so it is computed again by the database.
    // "t" is how PostgreSQL writes true.
    EXPECT_EQ(db->scalar("select content_digest = encode(sha256(content), 'hex') from positions_files"), "t");
    // No copy of the drawing is left behind by the store.
    const QStringList copies = QDir(dir.filePath("tmp")).entryList({drawingName + ".*"}, QDir::Files);
    EXPECT_TRUE(copies.isEmpty()) << QDir(dir.filePath("tmp")).entryList().join(", ").toStdString();
}

// Each command that writes to the database or the drawing ends with a line
// saying what it wrote: the last line the command prints before the next
// command starts.
TEST_F(SyncProgram, EveryWritingCommandEndsWithWhatItWrote)
{
    // Turned, so that the alignments have something to turn.
    storeTwoMarks(5, 6, 0.5);
    struct Case
    {
        QStringList lines;
        QString last;
    };
    // The cases share one database and run in this order, so the later ones start from what the
    // earlier ones stored. The counts follow from the two marks: 2 blocks written, updated or
    // turned, and 4 masked attributes, which is two for each mark.
    const Case cases[] = {
        {{"VELKA_SYNC_DWG_DB", "Dwg"}, QStringLiteral("Чертеж позиции «Позиция» записан в БД.")},
        {{"VELKA_SYNC_DWG_DB", "Position"}, QStringLiteral("Записано в базу данных блоков: 2 из 2 (ДМ.001, ДМ.002)")},
        {{"VELKA_SYNC_DB_DWG"}, QStringLiteral("Чертеж обновлен из БД: блоков вставлено 0, обновлено 2, заменено 0, удалено 0.")},
        {{"VELKA_ALIGN_BY_UCS", "Position"}, QStringLiteral("Элементы повернуты по текущей ПСК: 2.")},
        {{"VELKA_ALIGN_LABELS_BY_UCS", "Drawing"}, QStringLiteral("Подписи элементов повернуты по текущей ПСК: 2.")},
        {{"VELKA_MASK_ATTRIBUTES"}, QStringLiteral("Атрибутов блоков с фоновой маской: 4.")},
        {{"VELKA_SAVEPROJECT"}, QStringLiteral("Проект сохранен: %1").arg(QDir::toNativeSeparators(projectFile))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join(' ').toStdString());
        // REGEN serves as the end marker: its prompt closes the output of the command under test,
        // so text that the host prints while shutting down is not taken for the last line.
        const HostRun r = run(c.lines + QStringList{"REGEN"});
        ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
        // Searching for the command's own prompt skips the output of the project loading that run
        // puts in front. The end is searched from there on.
        const int start = r.out.indexOf(QStringLiteral("Команда: ") + c.lines.first());
        const int end = r.out.indexOf(QStringLiteral("Команда: REGEN"), start);
        ASSERT_GE(start, 0) << r.out.toStdString();
        ASSERT_GT(end, start) << r.out.toStdString();
        QStringList lines = r.out.mid(start, end - start).split('\n', Qt::SkipEmptyParts);
        // Splitting has already dropped the empty lines. This loop also drops trailing lines of
        // blanks, which would otherwise count as the last line.
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.last().trimmed(), c.last) << r.out.toStdString();
    }
}

TEST_F(SyncProgram, RenumberingFromAScript)
{
    // The ids in the order of the numbers: ids[0] belongs to ДМ1 and ids[9] to ДМ10.
    std::vector<int> ids;
    for (int i = 1; i <= 10; ++i)
        ids.push_back(addRow("dm_elements", "dm", QStringLiteral("ДМ%1").arg(i), i, 0));
    storeDrawing([&] {
        for (int i = 1; i <= 10; ++i)
            placeBlock(0, ids[size_t(i - 1)], QStringLiteral("ДМ%1").arg(i), i, 0);
    });
    // Handles are given by the host as it loads the drawing, the same way in
    // every run: a first run saves the drawing to learn the handle of ДМ10.
    const QString first = dir.filePath("first.dxf");
    HostRun r = run({"SAVEAS", "@file " + first});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    QString handle;
    {
        const QStringList lines = QString::fromUtf8(readFile(first)).split(QRegularExpression("\r?\n"));
        QString insertHandle, entity;
        // A DXF file is a sequence of line pairs, a group code and its value, hence the step of 2.
        // Code 0 starts an entity, code 5 is its handle and code 1 the text of an attribute. The
        // attributes follow their INSERT, so the last INSERT handle seen when the text ДМ10 turns
        // up is that of the block owning it.
        for (int i = 0; i + 1 < lines.size(); i += 2) {
            const QString code = lines[i].trimmed(), value = lines[i + 1];
            if (code == "0")
                entity = value.trimmed();
            if (code == "5" && entity == "INSERT")
                insertHandle = value.trimmed();
            if (code == "1" && entity == "ATTRIB" && value == QStringLiteral("ДМ10"))
                handle = insertHandle;
        }
    }
    ASSERT_FALSE(handle.isEmpty());
    // The handle answers the selection of the block and 4 is its new number.
    r = run({"VELKA_RENUM", handle, "4", "SAVEAS", "@file " + dir.filePath("out.dxf")});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nПеренумеровано!"))) << r.out.toStdString();
    // Listed by element_id. ДМ10 becomes ДМ4, and the marks that held 4 to 9 move up by one: the
    // fourth row turns from ДМ4 into ДМ5 and the ninth from ДМ9 into ДМ10. Numbers 1 to 3 stay.
    // Rows and blocks are checked against the same list.
    const QStringList expected = {QStringLiteral("ДМ1"), QStringLiteral("ДМ2"), QStringLiteral("ДМ3"), QStringLiteral("ДМ5"),
                                  QStringLiteral("ДМ6"), QStringLiteral("ДМ7"), QStringLiteral("ДМ8"), QStringLiteral("ДМ9"),
                                  QStringLiteral("ДМ10"), QStringLiteral("ДМ4")};
    EXPECT_EQ(db->rows("select element_name from dm_elements order by element_id"), expected);
    SavedDrawing saved(dir.filePath("out.dxf"));
    ASSERT_TRUE(saved.ok);
    QStringList names;
    for (int id : ids)
        names << attributeText(findElementBlock("dm_def", "element_id", QString::number(id)), "name");
    EXPECT_EQ(names, expected);
}

TEST_F(SyncProgram, DwgModeMakesAnotherOpenDrawingThePositionsDrawing)
{
    const int a = addRow("dm_elements", "dm", QStringLiteral("ДМ.001"), 1, 2);
    storeDrawing([&] { placeBlock(0, a, QStringLiteral("ДМ.001"), 1, 2); });
    // Taken before the run, because the stored content is replaced by it.
    const QByteArray former = db->rows("select encode(content, 'hex') from positions_files").value(0).toLatin1();
    const QString other = dir.filePath("other.dxf");
    {
        NcDbDatabase drawing(true, true);
        ncdbHostApplicationServices()->setWorkingDatabase(&drawing);
        addAllKindBlockDefs(&drawing);
        // The same element at another place: (42, 43) identifies the new drawing in the checks
        // below, and (1, 2) the former one.
        placeBlock(0, a, QStringLiteral("ДМ.001"), 42, 43);
        ASSERT_EQ(drawing.saveAs(other.toStdWString().c_str()), Nc::eOk);
        ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
    }
    // The other drawing names no project and no position: both boxes are answered Yes.
    const HostRun r = run({"OPEN", "@file " + other, "VELKA_SYNC_DWG_DB", "@dialog click Yes", "@dialog click Yes", "Dwg",
                           "@dialog click Yes"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Обновление чертежа в БД.\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Чертеж %1 записан в БД как чертеж позиции «Позиция».\n")
                                   .arg(QDir::toNativeSeparators(other))))
        << r.out.toStdString();
    const QString stored = db->rows("select encode(content, 'hex') from positions_files").value(0);
    // The file is stored as it is, without being saved again in another form: its bytes match
    // those of other.dxf.
    EXPECT_EQ(stored, QString::fromLatin1(readFile(other).toHex()));
    EXPECT_NE(stored.toLatin1(), former);
    const QString drawingName = QStringLiteral("positionID%1.dwg").arg(position);
    const QDir temp(dir.filePath("tmp"));
    EXPECT_EQ(QString::fromLatin1(readFile(temp.filePath(drawingName)).toHex()), stored);
    // The former drawing survives as a numbered copy, and no other copy is left.
    EXPECT_EQ(temp.entryList({drawingName + ".*"}, QDir::Files), QStringList());
    bool formerKept = false;
    // The pattern needs something between the id and the extension, so for position 7 it matches
    // positionID7.1.dwg but not positionID7.dwg, the current drawing.
    for (const QString& copy : temp.entryList({QStringLiteral("positionID%1.*.dwg").arg(position)}, QDir::Files)) {
        // The copy is recognised by its content, the mark at (1, 2), and not by its number. It is
        // closed at the end of each round, before the next drawing becomes the working one.
        SavedDrawing kept(temp.filePath(copy));
        formerKept = formerKept || (kept.ok && pointOf(findElementBlock("dm_def", "element_id", QString::number(a))) == "1,2,0");
    }
    EXPECT_TRUE(formerKept) << temp.entryList().join(", ").toStdString();
    SavedDrawing saved(temp.filePath(drawingName));
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(pointOf(findElementBlock("dm_def", "element_id", QString::number(a))), "42,43,0");
}

// A mark renamed and moved in the element list while its position drawing is
// open keeps its new name and place through a drawing-to-database sync: the
// list changes the block along with the row.
TEST_F(SyncProgram, AListRenameSurvivesADrawingToDatabaseSync)
{
    const int a = storeTwoMarks(10, 20).first;
    const QString out = dir.filePath("out.dxf");
    // "#0,1" is the name cell of the first listed row and "#0,5" its x. The filter leaves ДМ.001
    // as the first row. After the renaming that filter no longer fits, so it is set to the new
    // name before the second edit.
    const HostRun r = run({"VELKA_ELEMENT_LIST",
                           QStringLiteral("@window choose ElementCombo Деформационные марки"),
                           QStringLiteral("@window set filter ДМ.001"),
                           QStringLiteral("@window edit ElementsModel #0,1 ДМ.100"),
                           QStringLiteral("@window set filter ДМ.100"),
                           QStringLiteral("@window edit ElementsModel #0,5 5.5"),
                           "VELKA_SYNC_DWG_DB", "Position", "SAVEAS", "@file " + out});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    // The sync copies names and places from the blocks to the rows. Had the list changed the row
    // alone, the old block would bring back ДМ.001 and x = 1 here.
    EXPECT_EQ(db->rows("select element_name, x, y from dm_elements order by element_id"),
              (QStringList{"ДМ.100|5.5|2", "ДМ.002|10|20"}))
        << r.out.toStdString();

    SavedDrawing saved(out);
    ASSERT_TRUE(saved.ok);
    const NcDbObjectId renamed = findElementBlock("dm_def", "element_id", QString::number(a));
    EXPECT_EQ(attributeText(renamed, "name"), QStringLiteral("ДМ.100"));
    EXPECT_EQ(pointOf(renamed), "5.5,2,0");
}

// An element edited outside a command (renamed in the element list, named in
// the inspector, inserted) while the position's drawing is open, then the
// drawing closed by a reload or a position switch, its question answered each
// way: afterwards every mark's row has its block with the row's name, and a
// drawing-to-database sync blames nobody. "Нет" gives up only the drawing's
// own edits: the drawing opened again is brought to the rows.
TEST_F(SyncProgram, AnEditOutsideACommandThenAReloadOrASwitchLeavesRowsAndBlocksAgreeingWhateverTheAnswer)
{
    if (!QFile::exists(QStringLiteral(VELKA_MODULE_DIR "/blocks/dm.dwg")))
        VELKA_SKIP_OR_FAIL("no block drawings beside the module");
    // A second position under the same subobject, with no drawing of its own, to switch to.
    db->exec(QStringLiteral("insert into positions (subobject_id, position) select subobject_id, 'Другая' from positions "
                            "where position_id = %1")
                 .arg(position));
    // Script lines for each kind of edit. The first two rename the mark at (1, 2) to ДМ.100, and
    // the insertion adds a third mark at (30, 40).
    const std::map<QString, QStringList> edits = {
        {"list rename", {"VELKA_ELEMENT_LIST", QStringLiteral("@window choose ElementCombo Деформационные марки"),
                         QStringLiteral("@window set filter ДМ.001"), QStringLiteral("@window edit ElementsModel #0,1 ДМ.100")}},
        {"inspector", {"VELKA_OBJECT_INSPECTOR", "PICKFIRST", "1,2", "", QStringLiteral("@window set Объект/Name ДМ.100"),
                       QStringLiteral("@window click Объект/ApplyBtn")}},
        {"insertion", {"VELKA_INSERT_DM", QStringLiteral("Да"), "", "30,40", ""}},
    };
    const QStringList toOther{"VELKA_PROJECT_EXPLORER", QStringLiteral("@window choose Состав/ProjectTreeView Другая"),
                              QStringLiteral("@window menu Состав/ProjectTreeView Установить текущей")};
    // Has no command in front because the explorer window has been opened by toOther. It can
    // therefore be used only after toOther in the same script.
    const QStringList back{QStringLiteral("@window choose Состав/ProjectTreeView Позиция"),
                           QStringLiteral("@window menu Состав/ProjectTreeView Установить текущей")};
    const QStringList reload{"VELKA_LOADPROJECT", "@file " + projectFile};
    for (const auto& edit : edits) {
        // Three edits, two ways of closing and three answers make 18 runs of the host.
        for (const bool switching : {false, true}) {
            for (const QString& answer : {QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена")}) {
                SCOPED_TRACE((edit.first + (switching ? ", switch, " : ", reload, ") + answer).toStdString());
                // Each case from the same start: two marks, stored as rows and in the stored drawing.
                db->exec("delete from position_drawing_holds; delete from positions_files; delete from dm_dynprops; "
                         "delete from dm_elements");
                storeTwoMarks(10, 20);
                const QString tmp = dir.filePath("tmp");
                // The files of the previous case go too: a working copy left in tmp could be
                // opened in place of the stored drawing, and an old out.dxf could pass for the
                // result of a run that saved nothing.
                QDir(tmp).removeRecursively();
                const QString out = dir.filePath("out.dxf");
                QFile::remove(out);
                QStringList script = edit.second;
                script << (switching ? toOther : reload) << QStringLiteral("@dialog click %1").arg(answer);
                // After Да or Нет a switch has left the position, so the script must return to it
                // before the sync, while a reload has opened it again by itself. Да is followed by
                // one more dialog, answered with "Сохранить в БД". Отмена needs no lines, as it
                // leaves the drawing open.
                if (answer == QStringLiteral("Да"))
                    script << (switching ? back : QStringList()) << QStringLiteral("@dialog click Сохранить в БД");
                else if (answer == QStringLiteral("Нет") && switching)
                    script << back;
                script << "VELKA_SYNC_DWG_DB" << "Position" << "SAVEAS" << "@file " + out;
                const HostRun r = run(script);
                ASSERT_EQ(r.exitCode, 0) << script.join('\n').toStdString() << "\n" << r.out.toStdString();
                // The sync must not report the change as made by another user, since it came from
                // the same session.
                EXPECT_FALSE(r.out.contains(QStringLiteral("другим пользователем"))) << r.out.toStdString();
                const QStringList rows = db->rows(
                    QStringLiteral("select element_id, element_name from dm_elements where position_id = %1 order by 1")
                        .arg(position));
                // The insertion adds a row to the two marks, and the renamings keep their number.
                EXPECT_EQ(rows.size(), edit.first == QLatin1String("insertion") ? 3 : 2) << r.out.toStdString();
                // The edit stored in the database stays, whatever the answer.
                if (edit.first != QLatin1String("insertion"))
                    EXPECT_EQ(rows.filter(QStringLiteral("|ДМ.100")).size(), 1) << r.out.toStdString();
                SavedDrawing saved(out);
                ASSERT_TRUE(saved.ok) << r.out.toStdString();
                QStringList blocks;
                // Takes the references of the whole model space in the form "id|name" that the
                // rows have, so a duplicate or leftover block fails as well as a missing one.
                for (const NcDbObjectId& id : modelSpaceReferences(&saved.db))
                    blocks << attributeText(id, "element_id") + "|" + attributeText(id, "name");
                blocks.sort();
                QStringList expected = rows;
                // The query orders ids as numbers, whereas blocks are sorted as text, where 10
                // comes before 9. Sorting both lists as text makes them comparable.
                expected.sort();
                EXPECT_EQ(blocks, expected) << r.out.toStdString();
            }
        }
    }
}
