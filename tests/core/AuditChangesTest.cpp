#include "core/AuditChanges.h"
#include "core/Sql.h"
#include "support/QtPrinting.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

// The last logged change of each asked row, whatever the row's table: the
// element rows a refused write names and the position drawings a refused
// store names ask the same log the same way.
TEST(AuditChanges, TheLastLoggedChangeOfEachAskedRow)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    db.exec("insert into projects (name) values ('П')");
    db.exec("insert into objects (project_id, object) select project_id, 'О' from projects");
    db.exec("insert into subobjects (object_id, subobject) select object_id, 'С' from objects");
    const QString position =
        db.scalar("insert into positions (subobject_id, position) select subobject_id, 'Позиция' from subobjects "
                  "returning position_id");
    const QString first = db.scalar(QStringLiteral("insert into dm_elements (type_id, element_name, state_id, position_id) "
                                                   "values ('dm', 'ДМ.1', 'exist', %1) returning element_id").arg(position));
    const QString second = db.scalar(QStringLiteral("insert into dm_elements (type_id, element_name, state_id, position_id) "
                                                    "values ('dm', 'ДМ.2', 'exist', %1) returning element_id").arg(position));
    db.exec(QStringLiteral("update dm_elements set x = 5 where element_id = %1").arg(first));
    db.exec(QStringLiteral("delete from dm_elements where element_id = %1").arg(second));
    const QString user = db.srv().user;

    struct Case
    {
        const char* what;
        QStringList operations;
        QStringList found;  // the keys the log knows a change of
    };
    const Case cases[] = {
        {"any change, a deletion by its old row", {}, {first, second}},
        {"insertions", {"INSERT"}, {first, second}},
        {"updates", {"UPDATE"}, {first}},
        {"deletions", {"DELETE"}, {second}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QHash<QString, AuditChange> changes =
            lastAuditChanges(db.conn(), "dm_elements", "element_id", {first, second, "999999"}, c.operations);
        QStringList found = changes.keys();
        found.sort();
        QStringList expected = c.found;
        expected.sort();
        EXPECT_EQ(found, expected);
        for (const AuditChange& change : changes) {
            EXPECT_EQ(change.user, user);
            EXPECT_LE(qAbs(change.at.secsTo(QDateTime::currentDateTime())), 600);
        }
    }
}

// A log this user cannot read leaves every author unknown, and the caller's
// transaction goes on.
TEST(AuditChanges, AnUnreadableLogLeavesTheCallersTransactionUsable)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    db.exec("begin");
    db.exec("alter table audit_log rename to audit_log_away");
    EXPECT_TRUE(lastAuditChanges(db.conn(), "positions_files", "position_id", {"1"}).isEmpty());
    EXPECT_EQ(db.scalar("select 1"), "1");
    db.exec("rollback");
    EXPECT_TRUE(lastAuditChanges(db.conn(), "positions_files", "position_id", {}).isEmpty());
}
