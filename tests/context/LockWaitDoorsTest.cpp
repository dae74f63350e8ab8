#include "ContextFixture.h"
#include "core/PositionDocuments.h"
#include "core/Sql.h"
#include "support/HostTranscript.h"

#include "nrxdbgate/NrxDbGate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A connected context on a project with two positions whose waits for a lock
// end after a fifth of a second; another session of the same database holds
// what a test has it hold.
struct LockWaitDoors : ::testing::Test
{
    TestDatabase db;
    ProjectContext ctx;
    QTemporaryDir temp;
    int first = -1, second = -1;

    void SetUp() override
    {
        ncDocManagerPtr()->closeAllDocuments();
        if (!TestDatabase::available())
            return;
        const QStringList ids = buildProjectTree(db);
        first = ids[3].toInt();
        second = ids[4].toInt();
        pointAt(ctx, db);
        ctx.TempDir = temp.path();
        ASSERT_TRUE(ctx.connectDatabase());
        sql::exec(ctx.Connection, QStringLiteral("SET lock_timeout = 200"));
    }
    void TearDown() override
    {
        if (TestDatabase::available())
            sql::exec(db.conn(), QStringLiteral("ROLLBACK"));
        ncDocManagerPtr()->closeAllDocuments();
    }
    // The other session takes what `statement` locks and keeps it until the test ends.
    void hold(const QString& statement)
    {
        ASSERT_TRUE(sql::exec(db.conn(), QStringLiteral("BEGIN")).commandOk());
        ASSERT_TRUE(sql::exec(db.conn(), statement).ok()) << statement.toStdString();
    }
};

} // namespace

// The position's row held by another session beyond the bound: the load
// opens the drawing read-only, without a hold, and names whom it waited for;
// the drawing writes nothing but new elements, as any read-only drawing.
TEST_F(LockWaitDoors, ALoadThatCannotTakeTheHoldOpensReadOnlyAndNamesTheHolder)
{
    VELKA_REQUIRE_DB();
    hold(QStringLiteral("SELECT 1 FROM positions WHERE position_id = %1 FOR UPDATE").arg(second));
    HostTranscript out;
    ASSERT_TRUE(ctx.setCurrentPosition(second));
    EXPECT_TRUE(ctx.PositionDrawingOpen);
    EXPECT_TRUE(ctx.PositionDrawingReadOnly);
    EXPECT_EQ(ctx.HeldPositionID, -1);
    EXPECT_TRUE(out.text().contains(QStringLiteral("Чертеж позиции открыт только для чтения: удержать его для записи не "
                                                   "удалось, позицию в БД занимает пользователь ")))
        << out.text().toStdString();
    EXPECT_FALSE(out.text().contains(QStringLiteral("lock timeout"))) << out.text().toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM position_drawing_holds WHERE position_id = %1").arg(second)),
              QStringLiteral("0"));
}

// The holds' table kept whole (a maintenance, LOCK TABLE) beyond the bound:
// who holds the drawing cannot be read, so the load does not take it for
// free: it opens the drawing read-only, says why and names who keeps the
// table, and takes no hold. A store then stores nothing and says why; so does
// a take-over, which takes nothing.
TEST_F(LockWaitDoors, AHoldThatCannotBeReadIsNeverTakenForFree)
{
    VELKA_REQUIRE_DB();
    hold(QStringLiteral("LOCK TABLE position_drawing_holds IN ACCESS EXCLUSIVE MODE"));
    const QString holder = QStringLiteral("таблицу position_drawing_holds держит пользователь %1").arg(db.srv().user);
    {
        HostTranscript out;
        ASSERT_TRUE(ctx.setCurrentPosition(second));
        EXPECT_TRUE(ctx.PositionDrawingOpen);
        EXPECT_TRUE(ctx.PositionDrawingReadOnly);
        EXPECT_EQ(ctx.HeldPositionID, -1);
        EXPECT_TRUE(out.text().contains(QStringLiteral("Чертеж позиции открыт только для чтения: удержать его для записи "
                                                       "не удалось, данные заняты дольше допустимого ожидания: ")
                                        + holder))
            << out.text().toStdString();
        for (const char* raw : {"ERROR", "canceling statement", "lock timeout"})
            EXPECT_FALSE(out.text().contains(QLatin1String(raw))) << out.text().toStdString();
    }
    {
        HostTranscript out;
        EXPECT_FALSE(ctx.storeCurrentPositionDrawing());
        EXPECT_TRUE(out.text().contains(QStringLiteral("Чертеж позиции в БД не обновлен: этот чертеж открыт только для "
                                                       "чтения (кто редактирует чертеж позиции, не удалось узнать: "
                                                       "данные заняты дольше допустимого ожидания: ")
                                        + holder))
            << out.text().toStdString();
    }
    sql::exec(db.conn(), QStringLiteral("ROLLBACK"));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM position_drawing_holds"), QStringLiteral("0"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM positions_files WHERE position_id = %1").arg(second)),
              QStringLiteral("0"));
}

// A writer whose hold cannot be taken again (the holds' table kept whole
// beyond the bound) stores nothing, says why and names who keeps it: a hold
// that could not be taken is not taken for a database without holds.
TEST_F(LockWaitDoors, AStoreWhoseHoldCannotBeTakenStoresNothingAndNamesTheHolder)
{
    VELKA_REQUIRE_DB();
    ASSERT_TRUE(ctx.setCurrentPosition(second));
    ASSERT_FALSE(ctx.PositionDrawingReadOnly);
    ASSERT_TRUE(ctx.storeCurrentPositionDrawing());
    const QString before = db.scalar(QStringLiteral("SELECT md5(content) FROM positions_files WHERE position_id = %1").arg(second));
    // Given up meanwhile (as by the administrator): the store must take it again.
    db.exec("DELETE FROM position_drawing_holds");
    ctx.HeldPositionID = -1;
    QFile file(ctx.PositionDrawingPath);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("\n");
    file.close();
    hold(QStringLiteral("LOCK TABLE position_drawing_holds IN ACCESS EXCLUSIVE MODE"));
    HostTranscript out;
    EXPECT_FALSE(ctx.storeCurrentPositionDrawing());
    EXPECT_TRUE(out.text().contains(QStringLiteral("Чертеж позиции в БД не обновлен: удержать его для записи не удалось, "
                                                   "данные заняты дольше допустимого ожидания: таблицу "
                                                   "position_drawing_holds держит пользователь %1")
                                        .arg(db.srv().user)))
        << out.text().toStdString();
    sql::exec(db.conn(), QStringLiteral("ROLLBACK"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT md5(content) FROM positions_files WHERE position_id = %1").arg(second)), before);
}

// A store whose row another session keeps beyond the bound: the drawing is
// not stored, said in words with who keeps it; the stored drawing stays.
TEST_F(LockWaitDoors, AStoreBlockedOnItsRowNamesTheHolderAndStoresNothing)
{
    VELKA_REQUIRE_DB();
    ASSERT_TRUE(ctx.setCurrentPosition(second));
    ASSERT_TRUE(ctx.storeCurrentPositionDrawing());
    const QString before = db.scalar(QStringLiteral("SELECT md5(content) FROM positions_files WHERE position_id = %1").arg(second));
    QFile file(ctx.PositionDrawingPath);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("\n");
    file.close();
    hold(QStringLiteral("SELECT 1 FROM positions_files WHERE position_id = %1 FOR UPDATE").arg(second));
    HostTranscript out;
    EXPECT_FALSE(ctx.storeCurrentPositionDrawing());
    EXPECT_TRUE(out.text().contains(QStringLiteral("Чертеж позиции в БД не обновлен: сохраненный чертеж позиции сейчас "
                                                   "записывает пользователь ")))
        << out.text().toStdString();
    for (const char* raw : {"ERROR", "canceling statement", "lock timeout"})
        EXPECT_FALSE(out.text().contains(QLatin1String(raw))) << out.text().toStdString();
    sql::exec(db.conn(), QStringLiteral("ROLLBACK"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT md5(content) FROM positions_files WHERE position_id = %1").arg(second)), before);
}

// What a host killed while it saved the drawing left beside it is removed by
// the next load, and said; another file of the folder stays.
TEST_F(LockWaitDoors, TheNextLoadRemovesWhatAKilledSaveLeft)
{
    VELKA_REQUIRE_DB();
    ASSERT_TRUE(ctx.setCurrentPosition(second));
    const QString path = ctx.PositionDrawingPath;
    ASSERT_TRUE(ctx.setCurrentPosition(first));
    const QString piece = path + QStringLiteral(".body.a1B2c3");
    const QString other = path + QStringLiteral(".body.notes.txt");
    for (const QString& name : {piece, other}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(75000, 'x'));
    }
    HostTranscript out;
    ASSERT_TRUE(ctx.setCurrentPosition(second));
    EXPECT_FALSE(QFileInfo::exists(piece));
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_TRUE(out.text().contains(QStringLiteral("Удален обрывок чертежа, оставшийся от прерванного сохранения: %1")
                                        .arg(QDir::toNativeSeparators(piece))))
        << out.text().toStdString();
}
