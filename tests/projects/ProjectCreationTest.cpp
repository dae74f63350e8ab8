/*
 * Checks the steps that set up a new project: validating the database name, reading the projection
 * list, making and copying folders, testing the server, creating the database, running the schema
 * script and storing the projection. The database steps depend on each other in that order, since
 * the script needs the created database and the projection needs the table the script makes. They
 * run on a shared cluster, so whatever a case creates there has a name of its own and is dropped
 * again.
 */
#include "ProjectFixture.h"

#include "core/Sql.h"
#include "core/WholeFile.h"
#include "projects/ProjectCreation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

using namespace projectCreation;

namespace {

// Gives a fresh copy on each call, so a case can spoil one field, such as the password or the
// host, without affecting the others.
ServerLogin testLogin()
{
    const TestDatabase::Server s = TestDatabase::server();
    return {s.host, s.port, s.user, s.password};
}

// A database name of the test's own on the shared cluster, dropped at the end.
struct ScratchDatabase
{
    QString name;
    // Only picks the name, such as velka_create_4321_57; creating the database is left to the
    // test. The process id keeps parallel runs apart, and the random part helps when an id is
    // reused.
    explicit ScratchDatabase(const QString& stem)
        : name(QStringLiteral("%1_%2_%3").arg(stem, QString::number(QCoreApplication::applicationPid()),
                                                QString::number(QRandomGenerator::global()->bounded(100000))))
    {
    }
    // Runs also when an ASSERT leaves the test early. FORCE ends sessions still open on the
    // database, which would otherwise make the drop fail, and IF EXISTS covers a creation that did
    // not succeed.
    ~ScratchDatabase() { TestDatabase::execMaintenance(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name)); }
};

// Returns void because ASSERT_TRUE requires it. A failed open ends only this helper, not the
// calling test. The content is flushed when the file object goes out of scope.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

TEST(ProjectCreation, DatabaseNameRule)
{
    // 63 characters is the longest identifier PostgreSQL keeps in full by default, so 63 passes
    // and 64 does not. A name starts with a lower-case Latin letter or an underscore, and digits
    // may follow.
    const struct { QString name; bool ok; } cases[] = {
        {"monitoring_1", true}, {"_x", true}, {QString(63, 'a'), true}, {QString(64, 'a'), false},
        {"", false}, {"Upper", false}, {"1abc", false}, {"a-b", false}, {"a b", false}, {"кир", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidDatabaseName(c.name), c.ok) << c.name.toStdString();
}

TEST(ProjectCreation, ServerTextIsUtf8OrWindows1251)
{
    const QString text = QStringLiteral("ошибка: база данных");
    // The same Russian text takes two bytes per letter in UTF-8 and one in Windows-1251, and both
    // must decode alike. Plain ASCII is identical in the two.
    EXPECT_EQ(decodeServerText(text.toUtf8()), text);
    EXPECT_EQ(decodeServerText(QTextCodec::codecForName("Windows-1251")->fromUnicode(text)), text);
    EXPECT_EQ(decodeServerText("plain"), "plain");
}

TEST(ProjectCreation, ProjectionListFormats)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("msk_proj.csv");
    // Six lines of which three count: a tab or a semicolon has to split the line into exactly two
    // parts. The three-part line, the empty one and the one without a separator are skipped
    // without an error.
    writeFile(path, QStringLiteral("МСК-1\t+proj=a\nМСК-2;+proj=b +x=1\nthree\tparts\there\n\nбез разделителя\n"
                                   " с пробелом \t +proj=c \n")
                        .toUtf8());
    bool found = false;
    const auto list = readProjectionList(path, &found);
    EXPECT_TRUE(found);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], qMakePair(QStringLiteral("МСК-1"), QStringLiteral("+proj=a")));
    EXPECT_EQ(list[1], qMakePair(QStringLiteral("МСК-2"), QStringLiteral("+proj=b +x=1")));
    // Spaces around the separator belong to the values and are not trimmed.
    EXPECT_EQ(list[2], qMakePair(QStringLiteral(" с пробелом "), QStringLiteral(" +proj=c ")));
    // The flag tells a missing file from one that merely holds no usable lines.
    readProjectionList(dir.filePath("missing.csv"), &found);
    EXPECT_FALSE(found);
}

TEST(ProjectCreation, FoldersAreMadeOneLevelAndCopiedRecursively)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    EXPECT_TRUE(createFolder(root + "/a"));
    EXPECT_TRUE(createFolder(root + "/a"));  // exists
    EXPECT_FALSE(createFolder(root + "/x/y"));  // no parents are made

    QDir().mkpath(root + "/src/sub/deeper");
    writeFile(root + "/src/top.docx", "top");
    writeFile(root + "/src/sub/deeper/inner.docx", "inner");
    QDir().mkpath(root + "/dst");
    // This file is already in the target. The copy must leave it alone, still succeed, and add the
    // nested folders beside it.
    writeFile(root + "/dst/top.docx", "kept");
    EXPECT_TRUE(wholefile::copyFolder(root + "/src", root + "/dst"));
    QFile inner(root + "/dst/sub/deeper/inner.docx");
    ASSERT_TRUE(inner.open(QIODevice::ReadOnly));
    EXPECT_EQ(inner.readAll(), "inner");
    QFile top(root + "/dst/top.docx");
    ASSERT_TRUE(top.open(QIODevice::ReadOnly));
    EXPECT_EQ(top.readAll(), "kept");
    EXPECT_FALSE(wholefile::copyFolder(root + "/nothing", root + "/dst2"));

    // A templates folder holding a link to itself is copied once, not into itself without end.
    QDir().mkpath(root + "/looped/sub");
    writeFile(root + "/looped/sub/doc.docx", "doc");
    ASSERT_TRUE(QFile::link(root + "/looped", root + "/looped/sub/back"));
    EXPECT_TRUE(wholefile::copyFolder(root + "/looped", root + "/copy"));
    EXPECT_TRUE(QFileInfo::exists(root + "/copy/sub/doc.docx"));
    // The link becomes a real folder at which the descent stops: were it copied as a link to its
    // source, back/sub would exist.
    EXPECT_TRUE(QFileInfo(root + "/copy/sub/back").isDir());
    EXPECT_FALSE(QFileInfo::exists(root + "/copy/sub/back/sub"));
}

TEST(ProjectCreation, ServerTestVerdicts)
{
    VELKA_REQUIRE_DB();
    TestDatabase existing;
    const TestOutcome taken = testServer(testLogin(), existing.name());
    EXPECT_FALSE(taken.ok);
    // The verdict is the last paragraph; the first describes the server and the second the
    // connection, so a taken name is reported only after connecting succeeded.
    EXPECT_EQ(taken.paragraphs.last(), "База данных уже существует. \n");
    EXPECT_EQ(taken.paragraphs[1], "Подключение успешно. \n");

    const TestOutcome free = testServer(testLogin(), "velka_free_name_for_test");
    EXPECT_TRUE(free.ok);
    EXPECT_EQ(free.paragraphs.mid(free.paragraphs.size() - 2),
              (QStringList{"База данных свободна. \n", "Всё хорошо, можно создавать базу данных. \n"}));
    EXPECT_FALSE(free.paragraphs[0].contains(testLogin().password));

    ServerLogin wrong = testLogin();
    // Quotes and spaces have a meaning in a libpq connection string, so the value must be escaped
    // to remain one wrong password and not become a further setting.
    wrong.password = "wrong' password=x";
    const TestOutcome refused = testServer(wrong, "whatever");
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.paragraphs.last().startsWith("Ошибка подключения: \n")) << refused.paragraphs.last().toStdString();

    // A host name is resolved before libpq, which takes only numbers as hostaddr, sees it.
    ServerLogin byName = testLogin();
    byName.host = "localhost";
    const TestOutcome named = testServer(byName, "whatever");
    EXPECT_TRUE(named.ok) << named.paragraphs.join("").toStdString();
    // The text shows the host as the user typed it, not the address it resolved to.
    EXPECT_EQ(named.paragraphs[0], QStringLiteral("Сервер localhost, порт %1, пользователь \"%2\"")
                                       .arg(byName.port, byName.user));
}

// Each failure a user can cause is said in Russian with what to do; the
// server's own text may follow, the connection string never shows.
TEST(ProjectCreation, ServerTestFailuresAreSaidInRussian)
{
    VELKA_REQUIRE_DB();
    const ServerLogin good = testLogin();
    // Each entry changes one field of a working login, so the expected cause can only come from
    // that field. PostgreSQL answers an unknown user like a wrong password, which is why the last
    // message names both possibilities.
    const struct
    {
        const char* what;
        ServerLogin login;
        QString cause;
    } cases[] = {
        {"wrong password", {good.host, good.port, good.user, "wrong"},
         QStringLiteral("Неверный пароль пользователя \"%1\"").arg(good.user)},
        {"no server on the port", {good.host, "1", good.user, good.password},
         QStringLiteral("На сервере %1 нет ответа на порту 1.").arg(good.host)},
        {"no such user", {good.host, good.port, "velka_nobody_here", good.password},
         QStringLiteral("Неверный пароль пользователя \"velka_nobody_here\" (или такого пользователя нет")},
    };
    for (const auto& c : cases) {
        const TestOutcome out = testServer(c.login, "whatever");
        const QString text = out.paragraphs.join(QString());
        EXPECT_FALSE(out.ok) << c.what;
        EXPECT_TRUE(out.paragraphs.last().startsWith(QStringLiteral("Ошибка подключения: \n") + c.cause))
            << c.what << ": " << text.toStdString();
        EXPECT_FALSE(text.contains("hostaddr=")) << c.what;
        // An empty password is left out because every text contains the empty string.
        EXPECT_FALSE(text.contains(c.login.password) && !c.login.password.isEmpty()) << c.what;
    }
}

TEST(ProjectCreation, NonSuperuserIsRefused)
{
    VELKA_REQUIRE_DB();
    const QString role = QStringLiteral("velka_plain_%1").arg(QCoreApplication::applicationPid());
    TestDatabase::execMaintenance(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'pw'").arg(role));
    ServerLogin plain = testLogin();
    plain.user = role;
    plain.password = "pw";
    const TestOutcome out = testServer(plain, "anything");
    // Roles belong to the whole cluster and would outlive any test database, so this one is
    // dropped explicitly.
    TestDatabase::execMaintenance(QStringLiteral("DROP ROLE %1").arg(role));
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.paragraphs.last(), "Пользователь не является суперпользователем.\n"
                                     "Для создания базы данных необходимы права суперпользователя.\n");
}

TEST(ProjectCreation, DatabaseSchemaAndProjection)
{
    VELKA_REQUIRE_DB();
    ScratchDatabase db("velka_create");
    QString error;
    ASSERT_TRUE(createDatabase(testLogin(), db.name, &error)) << error.toStdString();
    // Creating the same name again must fail, and the error has to say which database is meant.
    EXPECT_FALSE(createDatabase(testLogin(), db.name, &error));
    EXPECT_TRUE(error.contains(db.name)) << error.toStdString();

    EXPECT_FALSE(runSchemaScript(testLogin(), db.name, "/nonexistent/schema.sql", &error));
    EXPECT_EQ(error, "Не могу открыть файл '/nonexistent/schema.sql'");
    ASSERT_TRUE(runSchemaScript(testLogin(), db.name, QStringLiteral(VELKA_SOURCE_DIR "/resources/database.sql"), &error))
        << error.toStdString();

    // The connection is a plain libpq handle that the caller owns, hence PQfinish at the end.
    PGconn* c = connectTo(testLogin(), db.name);
    ASSERT_EQ(PQstatus(c), CONNECTION_OK);
    // An empty projection is refused and leaves nothing to update, so the next call is the one
    // that inserts the row.
    EXPECT_FALSE(storeProjectProjection(c, QString()));
    const QString proj4 = QStringLiteral("+proj=tmerc +lon_0=78.05 +towgs84=1,2,3 +note='quoted'");
    EXPECT_TRUE(storeProjectProjection(c, proj4));
    EXPECT_TRUE(storeProjectProjection(c, proj4 + " +units=m"));  // the second time updates the row
    const sql::Result r = sql::exec(c, "select auth_name, auth_srid, proj4text from spatial_ref_sys where srid=9999");
    ASSERT_EQ(r.rows(), 1);
    EXPECT_EQ(r.text(0, 0), "VELKA");
    EXPECT_EQ(r.text(0, 1), "9999");
    EXPECT_EQ(r.text(0, 2), proj4 + " +units=m");
    PQfinish(c);
}

TEST(ProjectCreation, BrokenSchemaScriptReportsTheServerMessageAndLeavesNothing)
{
    VELKA_REQUIRE_DB();
    ScratchDatabase db("velka_broken");
    QTemporaryDir dir;
    // The first statement is valid and the second is misspelled. Table a must be absent
    // afterwards, which shows that the script takes effect as a whole or not at all.
    writeFile(dir.filePath("broken.sql"), "create table a (x int);\ncreate tabel b (y int);\n");
    QString error;
    ASSERT_TRUE(createDatabase(testLogin(), db.name, &error));
    EXPECT_FALSE(runSchemaScript(testLogin(), db.name, dir.filePath("broken.sql"), &error));
    EXPECT_TRUE(error.contains("tabel")) << error.toStdString();
    PGconn* c = connectTo(testLogin(), db.name);
    EXPECT_EQ(sql::exec(c, "select count(*) from pg_tables where tablename='a'").text(0, 0), "0");
    PQfinish(c);
}

TEST(ProjectCreation, OwnerAndDatabaseNamesAreIdentifiers)
{
    VELKA_REQUIRE_DB();
    // A user name that would end the statement if it were spliced in as it stands.
    ServerLogin odd = testLogin();
    // The double quote would close a quoted identifier. With the name kept whole, it is just a
    // user this login can't connect or create with, and the call returns false.
    odd.user = QStringLiteral("Odd User\"; drop database postgres; --");
    QString error;
    EXPECT_FALSE(createDatabase(odd, "velka_never_made", &error));
    EXPECT_TRUE(TestDatabase::execMaintenance("select 1"));
}
