#include "support/TestDatabase.h"

// The harness gives each test a database of its own with the project schema.
TEST(TestDatabaseHarness, FreshCopyOfTheTemplate)
{
    VELKA_REQUIRE_DB();
    TestDatabase a, b;
    EXPECT_NE(a.name(), b.name());
    EXPECT_EQ(a.scalar("SELECT count(*) FROM projects"), "0");
    a.exec("INSERT INTO projects(name) VALUES ('x')");
    EXPECT_EQ(b.scalar("SELECT count(*) FROM projects"), "0");
    EXPECT_FALSE(a.scalar("SELECT postgis_version()").isEmpty());
}
