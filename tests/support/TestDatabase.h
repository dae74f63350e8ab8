#pragma once

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <libpq-fe.h>

// A fresh project database for one test, copied from the template database that
// the test script builds from resources/database.sql on a throw-away cluster.
// The cluster is described by VELKA_TEST_PG* variables; without them database
// tests are skipped, unless VELKA_TEST_REQUIRE_DB says the cluster must be there.
class ProjectContext;

class TestDatabase
{
public:
    struct Server {
        QString host, port, user, password, templateDb;
    };
    static bool available();
    static Server server();

    TestDatabase();
    // An empty database (the server's template1), for a schema script the test runs itself.
    enum class Empty { Database };
    explicit TestDatabase(Empty);
    // A project database kept, from its creation on, out of the lists of the
    // server's databases that the server administrator's form reads (it
    // counts the rows of every table of each database it lists, templates
    // left out): a test program running the administrator's code on the
    // shared server never adds to this database's counts of reads and writes.
    enum class OutOfServerLists { Kept };
    explicit TestDatabase(OutOfServerLists);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    QString name() const { return m_name; }
    const Server& srv() const { return m_server; }

    // Points a project context's connection parameters at this database.
    void pointAt(ProjectContext& ctx) const;

    // A connection of the test's own to the fresh database, for setting up and checking.
    PGconn* conn();
    // Runs a statement; fails the test with the server's message when it fails.
    void exec(const QString& sql);
    // The first column of the first row, or a null string when there is no row.
    QString scalar(const QString& sql);
    // All rows, each as its columns joined by '|'.
    QStringList rows(const QString& sql);

    // Runs one statement on the maintenance database ("postgres") as the test role.
    static bool execMaintenance(const QString& sql, QString* error = nullptr);

private:
    TestDatabase(const QString& templateDb, bool keptOut);

    Server m_server;
    QString m_name;
    PGconn* m_conn = nullptr;
    bool m_keptOut = false;
};

// Skips the test when no test cluster is configured (or fails it under the test script).
#define VELKA_REQUIRE_DB()                                                               \
    do {                                                                                 \
        if (!TestDatabase::available()) {                                                \
            if (!qEnvironmentVariableIsEmpty("VELKA_TEST_REQUIRE_DB"))                   \
                FAIL() << "the test PostgreSQL cluster is not configured";               \
            GTEST_SKIP() << "no test PostgreSQL cluster (run scripts/test)";             \
        }                                                                                \
    } while (0)
