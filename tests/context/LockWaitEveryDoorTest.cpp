// Every door that waits for what another session holds, walked with a holder
// that keeps it beyond the bound: the holder is named, nothing is half-done,
// and a drawing whose hold could not be taken opens read-only.

#include "ContextFixture.h"
#include "core/LockWaitBound.h"
#include "core/Sql.h"
#include "elements/ElementKinds.h"
#include "elements/InsertionNames.h"
#include "support/HostTranscript.h"

#include "nrxdbgate/NrxDbGate.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Door
{
    QString name;
    // What the other session takes and keeps while the door is tried.
    QString holding;
    // Runs the door under one command's bound; answers what the user read.
    std::function<QString()> run;
    // What must read the same after the door as before it.
    QString unchanged;
    bool opensReadOnly = false;
};

} // namespace

TEST(LockWaitEveryDoor, AHolderBeyondTheBoundIsNamedAndNothingIsHalfDone)
{
    VELKA_REQUIRE_DB();
    ncDocManagerPtr()->closeAllDocuments();
    TestDatabase db;
    const QStringList ids = buildProjectTree(db);
    const int first = ids[3].toInt(), second = ids[4].toInt();
    ProjectContext ctx;
    QTemporaryDir temp;
    pointAt(ctx, db);
    ctx.TempDir = temp.path();
    ASSERT_TRUE(ctx.connectDatabase());
    ASSERT_TRUE(sql::exec(ctx.Connection, QStringLiteral("SET lock_timeout = 200")).commandOk());
    // A stored drawing of the second position, changed in the working file since.
    ASSERT_TRUE(ctx.setCurrentPosition(second));
    ASSERT_TRUE(ctx.storeCurrentPositionDrawing());
    ASSERT_TRUE(ctx.setCurrentPosition(first));

    std::vector<Door> doors;
    doors.push_back({QStringLiteral("load"),
                     QStringLiteral("SELECT 1 FROM positions WHERE position_id = %1 FOR UPDATE").arg(second),
                     [&] {
                         HostTranscript out;
                         EXPECT_TRUE(ctx.setCurrentPosition(second));
                         EXPECT_TRUE(ctx.PositionDrawingOpen);
                         EXPECT_EQ(ctx.HeldPositionID, -1);
                         return out.text();
                     },
                     QStringLiteral("SELECT count(*) FROM position_drawing_holds WHERE position_id = %1").arg(second), true});
    doors.push_back({QStringLiteral("store"),
                     QStringLiteral("SELECT 1 FROM positions_files WHERE position_id = %1 FOR UPDATE").arg(second),
                     [&] {
                         ctx.releaseDrawingHold();
                         EXPECT_TRUE(ctx.setCurrentPosition(second));
                         QFile file(ctx.PositionDrawingPath);
                         EXPECT_TRUE(file.open(QIODevice::Append));
                         file.write("\n");
                         file.close();
                         HostTranscript out;
                         EXPECT_FALSE(ctx.storeCurrentPositionDrawing());
                         return out.text();
                     },
                     QStringLiteral("SELECT md5(content) FROM positions_files WHERE position_id = %1").arg(second)});
    // The insertion of an element of every kind with a table of its own: the
    // position's row, then the kind's table held.
    QStringList tables;
    for (int kind = 0; kind < ElementKindCount; ++kind) {
        const QString table = kindElementTable(kind);
        if (table.isEmpty() || tables.contains(table))
            continue;
        tables << table;
        const auto insert = [&ctx, kind, second] {
            InsertionNameLock names(ctx.Connection, kind, second);
            EXPECT_FALSE(names.ok());
            return names.error();
        };
        const QString rows = QStringLiteral("SELECT count(*) FROM %1").arg(table);
        if (tables.size() == 1)
            doors.push_back({QStringLiteral("insertion into %1, the position's row").arg(table),
                             QStringLiteral("SELECT 1 FROM positions WHERE position_id = %1 FOR NO KEY UPDATE").arg(second),
                             insert, rows});
        doors.push_back({QStringLiteral("insertion into %1").arg(table),
                         QStringLiteral("LOCK TABLE %1 IN SHARE MODE").arg(table), insert, rows});
    }
    EXPECT_GE(tables.size(), 7);

    const QString holder = QStringLiteral("пользователь %1").arg(TestDatabase::server().user);
    for (const Door& door : doors) {
        SCOPED_TRACE(door.name.toStdString());
        const QString before = db.scalar(door.unchanged);
        ASSERT_TRUE(sql::exec(db.conn(), QStringLiteral("BEGIN")).commandOk());
        ASSERT_TRUE(sql::exec(db.conn(), door.holding).ok()) << door.holding.toStdString();
        QString said;
        {
            const LockWaitBound command;
            said = door.run();
        }
        sql::exec(db.conn(), QStringLiteral("ROLLBACK"));
        EXPECT_TRUE(said.contains(holder)) << said.toStdString();
        for (const char* raw : {"ERROR", "canceling statement", "lock timeout"})
            EXPECT_FALSE(said.contains(QLatin1String(raw))) << said.toStdString();
        EXPECT_EQ(db.scalar(door.unchanged), before);
        EXPECT_EQ(ctx.PositionDrawingReadOnly, door.opensReadOnly);
        if (door.opensReadOnly)
            EXPECT_TRUE(said.contains(QStringLiteral("только для чтения"))) << said.toStdString();
        // The next door starts from the first position, writable.
        ctx.releaseDrawingHold();
        ASSERT_TRUE(ctx.setCurrentPosition(first));
    }
    ncDocManagerPtr()->closeAllDocuments();
}
