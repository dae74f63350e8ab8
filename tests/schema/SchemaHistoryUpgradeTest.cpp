#include "ProjectCatalog.h"
#include "support/SchemaHistory.h"

#include "core/SchemaUpgrade.h"
#include "core/Sql.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>

// Every project database an earlier version made, from the first project
// schema on, is brought up to date by today's load as administrator: every
// row kept, and the schema the same as a new project's.
namespace {

QByteArray todaysSchema()
{
    QFile file(QStringLiteral(VELKA_SOURCE_DIR "/resources/database.sql"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines one side has and the other lacks, each marked with its side.
std::string differences(const QStringList& upgraded, const QStringList& fresh)
{
    const QSet<QString> a(upgraded.cbegin(), upgraded.cend()), b(fresh.cbegin(), fresh.cend());
    QStringList out;
    for (const QString& line : upgraded)
        if (!b.contains(line))
            out << QStringLiteral("  upgraded only: ") + line;
    for (const QString& line : fresh)
        if (!a.contains(line))
            out << QStringLiteral("  new only:      ") + line;
    return out.join(QLatin1Char('\n')).toStdString();
}

} // namespace

TEST(SchemaHistory, TheFixturesRebuildTodaysSchema)
{
    QString error;
    const QVector<HistoricSchema> history = schemaHistory(&error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_GE(history.size(), 20);
    EXPECT_TRUE(history.first().name.startsWith(QLatin1String("00-")));
    // Regenerate the fixtures (tests/schema/history/regenerate) after changing the schema.
    EXPECT_EQ(history.last().script, todaysSchema());
}

TEST(SchemaHistory, ChangesWithoutContextLinesApplyInOrder)
{
    QByteArray after;
    ASSERT_TRUE(applyChanges("a\nb\nc\nd\n", "@@ -0,0 +1 @@\n+z\n@@ -2 +3 @@\n-b\n+B\n@@ -3,0 +5,2 @@\n+x\n+y\n@@ -4 +0,0 @@\n-d\n",
                             &after));
    EXPECT_EQ(after, QByteArray("z\na\nB\nc\nx\ny\n"));
    EXPECT_FALSE(applyChanges("a\n", "@@ -3 +3 @@\n-c\n+C\n", &after));
}

TEST(SchemaHistory, EveryEarlierSchemaIsUpgradedToTodaysWithEveryRowKept)
{
    VELKA_REQUIRE_DB();
    QString error;
    const QVector<HistoricSchema> history = schemaHistory(&error);
    ASSERT_FALSE(history.isEmpty()) << error.toStdString();

    TestDatabase fresh(TestDatabase::Empty::Database);
    fresh.exec(QString::fromUtf8(todaysSchema()));
    const QStringList wanted = describeSchema(fresh);
    ASSERT_GT(wanted.size(), 500);

    // Each database as the project wizard made it, and as an earlier
    // administration dialog then handed it to its owner (who stays the
    // project's owner: his rights are his own).
    const QString former = QStringLiteral("velka_history_owner_%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(TestDatabase::execMaintenance(QStringLiteral("CREATE ROLE %1").arg(former)));
    struct Dropped
    {
        QString role;
        ~Dropped() { TestDatabase::execMaintenance(QStringLiteral("DROP ROLE %1").arg(role)); }
    } dropped{former};
    for (const HistoricSchema& schema : history) {
        for (const bool handedOver : {false, true}) {
            SCOPED_TRACE(schema.name.toStdString() + (handedOver ? " handed to its owner" : ""));
            TestDatabase db(TestDatabase::Empty::Database);
            db.exec(QString::fromUtf8(schema.script));
            EXPECT_EQ(fillEveryTable(db).join(QStringLiteral(", ")).toStdString(), "");
            if (handedOver)
                db.exec(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(sql::identifier(db.conn(), db.name()), former));
            const QMap<QString, QStringList> before = rowsOfEveryTable(db);

            const schemaupgrade::Outcome outcome = schemaupgrade::upgrade(db.conn());
            ASSERT_TRUE(outcome.upToDate) << schemaupgrade::report(outcome).toStdString();
            EXPECT_TRUE(schemaupgrade::missingSteps(db.conn()).isEmpty());
            QMap<QString, QStringList> after = rowsAsBefore(db, before);
            // Who stored a drawing, once stamped beside it too, is the audit log's alone.
            if (schema.name == QLatin1String("10-20261214041543"))
                after[QStringLiteral("positions_files")] = db.rows(
                    "SELECT (to_jsonb(t) - 'content_digest' || jsonb_build_object('stored_by', l.changed_by, 'stored_from', "
                    "l.changed_from, 'stored_at', l.changed_at))::text FROM positions_files t JOIN LATERAL (SELECT * FROM audit_log l "
                    "WHERE l.table_name = 'positions_files' ORDER BY l.audit_id DESC LIMIT 1) l ON true ORDER BY 1");
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                EXPECT_EQ(after.value(it.key()).join(QLatin1Char('\n')).toStdString(), it.value().join(QLatin1Char('\n')).toStdString())
                    << it.key().toStdString();
            QStringList got = describeSchema(db);
            got.erase(std::remove_if(got.begin(), got.end(), [&](const QString& line) { return line.contains(former); }),
                      got.end());
            EXPECT_TRUE(got == wanted) << differences(got, wanted);
            // A second load finds nothing to do.
            EXPECT_TRUE(schemaupgrade::upgrade(db.conn()).applied.isEmpty());
            db.exec(QStringLiteral("REASSIGN OWNED BY %1 TO CURRENT_USER; DROP OWNED BY %1").arg(former));
        }
    }
}
