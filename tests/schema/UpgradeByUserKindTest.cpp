#include "admin/AdminTestSupport.h"
#include "support/SchemaHistory.h"

#include "core/SchemaUpgrade.h"
#include "core/SchemaUpgradePlantedCode.h"

// Every project database an earlier version made, loaded in turn by each kind
// of user the first versions made: a writer given everything on the database,
// schema public and the tables, the owner the database was handed to, and the
// administrator (in the oldest, first while a reader keeps a table). Each is told in the system's words what he added and whom the rest
// waits for, never a line of the server's; a user's load leaves nothing of
// his own in the database (which would run as everyone who writes the
// project, and which the administrator's load would then remove as planted);
// the administrator's load brings the rest.

namespace {

// How many objects of the database the role owns.
QString ownedBy(TestDatabase& db, const QString& role)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM pg_shdepend s JOIN pg_roles r ON r.oid = s.refobjid "
                                    "WHERE s.deptype = 'o' AND r.rolname = %1 AND s.dbid = (SELECT oid FROM pg_database "
                                    "WHERE datname = current_database())")
                         .arg(sql::literal(db.conn(), role)));
}

schemaupgrade::Outcome loadAs(const TestDatabase& db, const QString& role, const QString& password)
{
    const TestDatabase::Server s = TestDatabase::server();
    PGconn* conn = sql::connect(s.host, s.port, db.name(), role, password);
    const schemaupgrade::Outcome outcome = schemaupgrade::upgrade(conn);
    PQfinish(conn);
    return outcome;
}

} // namespace

TEST(UpgradeByUserKind, EachUserAddsWhatIsHisAndIsToldWhomTheRestWaitsFor)
{
    VELKA_REQUIRE_DB();
    QString error;
    const QVector<HistoricSchema> history = schemaHistory(&error);
    ASSERT_FALSE(history.isEmpty()) << error.toStdString();
    const TestDatabase::Server s = TestDatabase::server();
    TestRole owner("velka_uk_owner"), writer("velka_uk_writer"), reader("velka_uk_reader");
    struct Kind
    {
        const char* name;
        const TestRole* role;
        schemaupgrade::Loader loader;
        const char* waitsFor; // whom the rest waits for, as said to him
    };
    const Kind users[] = {
        {"writer", &writer, schemaupgrade::Loader::User, "только администратор сервера"},
        {"owner", &owner, schemaupgrade::Loader::ProjectOwner, "только администратор сервера"},
    };
    for (const HistoricSchema& schema : history) {
        TestDatabase db(TestDatabase::Empty::Database);
        db.exec(QString::fromUtf8(schema.script));
        db.exec("insert into positions (position) values ('П1');"
                "insert into positions_files (position_id, content) select position_id, '\\x01' from positions");
        const QString dbName = TestRole::quote(db.name());
        db.exec(QStringLiteral("ALTER DATABASE %1 OWNER TO %2; GRANT ALL ON DATABASE %1 TO %3;"
                               "GRANT ALL ON SCHEMA public TO %2, %3; GRANT ALL ON ALL TABLES IN SCHEMA public TO %2, %3;"
                               "GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %2, %3;"
                               "GRANT CONNECT ON DATABASE %1 TO %4; GRANT SELECT ON ALL TABLES IN SCHEMA public TO %4")
                    .arg(dbName, owner.quoted(), writer.quoted(), reader.quoted()));

        for (const Kind& kind : users) {
            SCOPED_TRACE(schema.name.toStdString() + ", " + kind.name);
            const schemaupgrade::Outcome outcome = loadAs(db, kind.role->name, QStringLiteral("secret"));
            const QString said = schemaupgrade::report(outcome);
            EXPECT_EQ(outcome.loader, kind.loader);
            EXPECT_FALSE(outcome.upToDate);
            EXPECT_FALSE(said.contains(QLatin1String("ERROR"))) << said.toStdString();
            EXPECT_TRUE(said.contains(QString::fromUtf8(kind.waitsFor))) << said.toStdString();
            EXPECT_FALSE(said.contains(QStringLiteral("владельцем базы данных"))) << said.toStdString();
            EXPECT_EQ(ownedBy(db, kind.role->name), "0");
        }

        SCOPED_TRACE(schema.name.toStdString() + ", administrator");
        // A reader's open transaction holds the administrator back briefly, named.
        if (&schema == &history.first()) {
            PGconn* reading = psqlAs(db.name(), reader.name, QStringLiteral("secret"));
            ASSERT_TRUE(sql::exec(reading, QStringLiteral("BEGIN; SELECT count(*) FROM positions_files")).tuplesOk());
            const schemaupgrade::Outcome held = schemaupgrade::upgrade(db.conn());
            PQfinish(reading);
            const QString said = schemaupgrade::report(held);
            EXPECT_TRUE(held.busy);
            EXPECT_TRUE(said.contains(reader.name)) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("Загрузите проект снова, когда названные сеансы завершат свои "
                                                     "транзакции")))
                << said.toStdString();
            EXPECT_FALSE(said.contains(QStringLiteral("пользователем-владельцем"))) << said.toStdString();
        }
        PGconn* admin = sql::connect(s.host, s.port, db.name(), s.user, s.password);
        const schemaupgrade::Outcome outcome = schemaupgrade::upgrade(admin);
        PQfinish(admin);
        EXPECT_EQ(outcome.loader, schemaupgrade::Loader::Administrator);
        EXPECT_TRUE(outcome.upToDate) << schemaupgrade::report(outcome).toStdString();
        // Nothing the users' loads added is taken for what a user planted.
        EXPECT_FALSE(outcome.applied.contains(schemaupgrade::plantedCodeStep().description))
            << schemaupgrade::report(outcome).toStdString();
        db.exec(QStringLiteral("REASSIGN OWNED BY %1, %2, %3 TO CURRENT_USER; DROP OWNED BY %1, %2, %3")
                    .arg(owner.quoted(), writer.quoted(), reader.quoted()));
    }
}
