#include "core/SchemaUpgrade.h"
#include "core/SchemaUpgradeAuditStatements.h"
#include "core/SchemaUpgradePublic.h"
#include "support/TestDatabase.h"

// A project database made before one drawing per position was guaranteed: the
// load keeps each position's newest drawing, sets the others aside whole and
// from then on the database refuses a second drawing of a position.
namespace {

// A copy of the template database does not carry the database's own rights,
// which the schema script sets when a project is created.
void likeANewProject(TestDatabase& db)
{
    db.exec(schemaupgrade::publicRightsStep().statements);
}

void makeOlder(TestDatabase& db)
{
    likeANewProject(db);
    db.exec("ALTER TABLE positions_files DROP CONSTRAINT positions_files_one_per_position");
    db.exec("DROP TABLE positions_files_duplicates");
    db.exec("INSERT INTO positions (position) VALUES ('П1'), ('П2'), ('П3')");
}

} // namespace

TEST(DrawingPerPositionUpgrade, NewestStaysTheOthersAreSetAside)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    makeOlder(db);
    db.exec("INSERT INTO positions_files (file_id, position_id, content) OVERRIDING SYSTEM VALUE VALUES "
            "(1, 1, 'first A'), (2, 2, 'only B'), (3, 1, 'second A'), (4, 1, 'third A'), (5, 3, null), (6, 3, 'C')");

    const schemaupgrade::Outcome outcome = schemaupgrade::upgrade(db.conn());
    ASSERT_TRUE(outcome.upToDate) << schemaupgrade::report(outcome).toStdString();
    // The table of set-aside drawings is made with the audit of its time, and
    // then logs by statement as every other table does.
    EXPECT_EQ(outcome.applied.size(), 2);
    EXPECT_EQ(outcome.applied.value(1), schemaupgrade::auditStatementsStep().description);
    EXPECT_EQ(db.rows("SELECT file_id, position_id, convert_from(content, 'UTF8') FROM positions_files ORDER BY file_id"),
              (QStringList{"2|2|only B", "4|1|third A", "6|3|C"}));
    EXPECT_EQ(db.rows("SELECT file_id, position_id, coalesce(convert_from(content, 'UTF8'), 'null') "
                      "FROM positions_files_duplicates ORDER BY file_id"),
              (QStringList{"1|1|first A", "3|1|second A", "5|3|null"}));

    // Nothing is missing any more, and a second drawing of a position is refused.
    EXPECT_TRUE(schemaupgrade::missingSteps(db.conn()).isEmpty());
    PGresult* r = PQexec(db.conn(), "INSERT INTO positions_files (position_id, content) VALUES (2, 'again')");
    EXPECT_STREQ(PQresultErrorField(r, PG_DIAG_SQLSTATE), "23505");
    PQclear(r);
}

// A new project already has the rule.
TEST(DrawingPerPositionUpgrade, NewProjectHasIt)
{
    VELKA_REQUIRE_DB();
    TestDatabase fresh;
    likeANewProject(fresh);
    EXPECT_TRUE(schemaupgrade::missingSteps(fresh.conn()).isEmpty());
    fresh.exec("INSERT INTO positions (position) VALUES ('П1')");
    fresh.exec("INSERT INTO positions_files (position_id, content) VALUES (1, 'a')");
    PGresult* r = PQexec(fresh.conn(), "INSERT INTO positions_files (position_id, content) VALUES (1, 'b')");
    EXPECT_STREQ(PQresultErrorField(r, PG_DIAG_SQLSTATE), "23505");
    PQclear(r);
}
