// The syncs between drawing and database while another session keeps what
// they read beyond the bound: a read that failed is never a table without
// rows. Each says what it did (nothing, or exactly that much), names who
// keeps the table or the rows, and marks nothing in the drawing.

#include "SyncFixture.h"

#include "core/LockWaitBound.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "elements/SyncDbToDrawing.h"
#include "elements/SyncDrawingToDb.h"
#include "support/HostTranscript.h"

#include <gtest/gtest.h>

namespace {

class SyncUnderHeldTable : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        drawing = std::make_unique<WorkingDrawing>();
        addAllKindBlockDefs(drawing->db());
        mark = addRow("dm_elements", "dm", QStringLiteral("ДМ.001"), 1, 2, 0);
        well = addRow("ts_elements", "ts", QStringLiteral("ТС.1"), 5, 5, 0);
        placeBlock(0, mark, QStringLiteral("ДМ.001"), 1, 2);
        placeBlock(kindIndexOfBlockDefName(QStringLiteral("ts_def")), well, QStringLiteral("ТС.1"), 5, 5);
        // The bound kept short: the syncs meet it as they meet thirty seconds.
        ASSERT_TRUE(sql::exec(projectContext().connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
    }

    void TearDown() override
    {
        sql::exec(db().conn(), QStringLiteral("ROLLBACK"));
        drawing.reset();
        SyncFixture::TearDown();
    }

    // What the other session runs and keeps until the test ends.
    void hold(const QString& statement)
    {
        ASSERT_TRUE(sql::exec(db().conn(), QStringLiteral("BEGIN")).commandOk());
        ASSERT_TRUE(sql::exec(db().conn(), statement).ok()) << statement.toStdString();
    }

    static QString holder() { return QStringLiteral("пользователь %1").arg(TestDatabase::server().user); }

    static NcGePoint3d placeOf(const QString& defName, int id)
    {
        NcDbObjectPointer<NcDbBlockReference> ref(findElementBlock(defName, "element_id", QString::number(id)),
                                                  NcDb::kForRead);
        return ref ? ref->position() : NcGePoint3d(-1, -1, -1);
    }

    std::unique_ptr<WorkingDrawing> drawing;
    int mark = 0, well = 0;
};

} // namespace

// The marks' table kept whole: the database-to-drawing sync reads nothing,
// changes no block and says so, naming who keeps the table; never
// "updated: 0, 0, 0, 0". With the wells' table kept instead, the marks are
// drawn and the run says it stopped at the wells, with what it did before.
TEST_F(SyncUnderHeldTable, TheDatabaseToDrawingSyncSaysWhatItDidAndWhoKeepsTheRest)
{
    db().exec(QStringLiteral("UPDATE dm_elements SET x = 30 WHERE element_id = %1").arg(mark));
    hold(QStringLiteral("LOCK TABLE dm_elements IN ACCESS EXCLUSIVE MODE"));
    HostTranscript out;
    {
        const LockWaitBound command;
        syncDbToDrawing(position(), 3, SyncAllFamilies);
    }
    EXPECT_TRUE(out.text().contains(QStringLiteral("таблицу dm_elements держит ") + holder())) << out.text().toStdString();
    EXPECT_TRUE(out.text().contains(QStringLiteral("Чертеж не обновлен из БД: блоки элементов не изменены.")))
        << out.text().toStdString();
    EXPECT_FALSE(out.text().contains(QStringLiteral("Чертеж обновлен из БД"))) << out.text().toStdString();
    EXPECT_FALSE(out.text().contains(QStringLiteral("не найдена в чертеже"))) << out.text().toStdString();
    EXPECT_EQ(placeOf("dm_def", mark).x, 1);
    EXPECT_TRUE(circles(drawing->db()).empty());
    sql::exec(db().conn(), QStringLiteral("ROLLBACK"));

    db().exec(QStringLiteral("UPDATE ts_elements SET x = 40 WHERE element_id = %1").arg(well));
    hold(QStringLiteral("LOCK TABLE ts_elements IN ACCESS EXCLUSIVE MODE"));
    out.clear();
    {
        const LockWaitBound command;
        syncDbToDrawing(position(), 3, SyncAllFamilies);
    }
    EXPECT_TRUE(out.text().contains(QStringLiteral("таблицу ts_elements держит ") + holder())) << out.text().toStdString();
    EXPECT_TRUE(out.text().contains(QStringLiteral("Чертеж обновлен из БД не полностью: до остановки блоков вставлено 0, "
                                                   "обновлено 1, заменено 0, удалено 0; не обработаны: ts_elements и "
                                                   "следующие.")))
        << out.text().toStdString();
    EXPECT_EQ(placeOf("dm_def", mark).x, 30);
    EXPECT_EQ(placeOf("ts_def", well).x, 5);
}

// The marks' table kept whole while the drawing is checked against the rows
// (every mode, the store of the drawing included): no set is read, so no
// block is taken for one "not found", and why names who keeps the table.
// A mark's row kept by another session's write: the sync writes no row and
// names who keeps it, in words.
TEST_F(SyncUnderHeldTable, TheDrawingToDatabaseSyncTakesNoRefusedReadForMissingRows)
{
    hold(QStringLiteral("LOCK TABLE dm_elements IN ACCESS EXCLUSIVE MODE"));
    for (const DrawingSyncMode mode : {DrawingSyncMode::Position, DrawingSyncMode::Drawing, DrawingSyncMode::Dwg}) {
        const LockWaitBound command;
        const RowsRead<QMap<ElementFamily, DrawingSyncSets>> sets = loadDrawingSyncSets(position(), mode);
        ASSERT_FALSE(sets);
        EXPECT_TRUE(sets.why().contains(QStringLiteral("таблицу dm_elements держит ") + holder()))
            << sets.why().toStdString();
        EXPECT_TRUE(syncReadRefusedText(sets.why()).contains(QStringLiteral("ни база данных, ни чертеж не изменены")));
    }
    sql::exec(db().conn(), QStringLiteral("ROLLBACK"));

    auto sets = *loadDrawingSyncSets(position());
    const QString rows = db().rows("SELECT element_id, x, y, row_version FROM dm_elements ORDER BY 1").join(' ');
    hold(QStringLiteral("UPDATE dm_elements SET state_id = state_id WHERE element_id = %1").arg(mark));
    NcDbObjectPointer<NcDbBlockReference>(findElementBlock("dm_def", "element_id", QString::number(mark)),
                                          NcDb::kForWrite)
        ->setPosition(NcGePoint3d(3, 4, 0));
    HostTranscript out;
    {
        const LockWaitBound command;
        EXPECT_FALSE(analyseDrawingBlocks(DrawingSyncMode::Position, sets));
    }
    sql::exec(db().conn(), QStringLiteral("ROLLBACK"));
    EXPECT_TRUE(out.text().contains(QStringLiteral("строки таблицы dm_elements держит ") + holder()))
        << out.text().toStdString();
    EXPECT_TRUE(out.text().contains(QStringLiteral("Ничего из чертежа не записано в базу данных")))
        << out.text().toStdString();
    for (const char* raw : {"ERROR", "canceling statement", "lock timeout", "CONTEXT", "while locking tuple"})
        EXPECT_FALSE(out.text().contains(QLatin1String(raw))) << out.text().toStdString();
    EXPECT_EQ(db().rows("SELECT element_id, x, y, row_version FROM dm_elements ORDER BY 1").join(' '), rows);
}

// The states kept whole: a block's state is told by its colour, which cannot
// be read, so the drawing-to-database sync (by the position and by the whole
// drawing) writes no row, rather than every block as existing, and names who
// keeps the states. Storing the drawing reads no state and goes on.
TEST_F(SyncUnderHeldTable, TheDrawingToDatabaseSyncWritesNoStateItCouldNotTell)
{
    const QString rows = db().rows("SELECT t::text FROM dm_elements t ORDER BY 1").join('\n');
    for (const DrawingSyncMode mode : {DrawingSyncMode::Position, DrawingSyncMode::Drawing}) {
        SCOPED_TRACE(int(mode));
        auto sets = *loadDrawingSyncSets(position(), mode);
        NcDbObjectPointer<NcDbBlockReference>(findElementBlock("dm_def", "element_id", QString::number(mark)),
                                              NcDb::kForWrite)
            ->setPosition(NcGePoint3d(3, 4, 0));
        hold(QStringLiteral("LOCK TABLE states IN ACCESS EXCLUSIVE MODE"));
        HostTranscript out;
        {
            const LockWaitBound command;
            EXPECT_FALSE(analyseDrawingBlocks(mode, sets));
        }
        sql::exec(db().conn(), QStringLiteral("ROLLBACK"));
        EXPECT_TRUE(out.text().contains(QStringLiteral("таблицу states держит ") + holder())) << out.text().toStdString();
        EXPECT_TRUE(out.text().contains(QStringLiteral("ни база данных, ни чертеж не изменены")))
            << out.text().toStdString();
        EXPECT_EQ(db().rows("SELECT t::text FROM dm_elements t ORDER BY 1").join('\n'), rows);
    }
}
