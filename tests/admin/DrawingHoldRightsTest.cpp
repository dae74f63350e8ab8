#include "AdminTestSupport.h"

#include "core/PersonText.h"
#include "core/PositionDrawingHold.h"
#include "core/SchemaUpgrade.h"
#include "core/SchemaUpgradeDrawingPieces.h"
#include "core/Sql.h"
#include "support/HostTranscript.h"
#include "support/SessionWaits.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

// Who may hold a position's drawing, who may take it over, and what the
// others are told: tried as each kind of user (administrator, owner, writer,
// reader, another project's user), each with the module's session and with
// statements of its own beside it, as psql sends them.

namespace {

PGconn* psqlAs(const TestDatabase& db, const QString& role, const QString& password,
               const QString& application = QStringLiteral("psql"))
{
    const TestDatabase::Server s = TestDatabase::server();
    const QByteArray info = QStringLiteral("hostaddr=%1 port=%2 dbname='%3' user='%4' password='%5' application_name='%6'")
                                .arg(s.host, s.port, db.name(), role, password, application)
                                .toUtf8();
    return PQconnectdb(info.constData());
}

PGconn* moduleAs(const TestDatabase& db, const QString& role, const QString& password)
{
    const TestDatabase::Server s = TestDatabase::server();
    return sql::connect(s.host, s.port, db.name(), role, password);
}

// The kinds of user of one project database, each logged in as psql and as the module.
struct Team
{
    // Roles are the cluster's: each test names its own (tag).
    Team(TestDatabase& d, const QString& tag)
        : db(d), owner("velka_owner_" + tag), writer("velka_writer_" + tag), second("velka_second_" + tag),
          reader("velka_reader_" + tag)
    {
        // As a new project has it: its users alone connect.
        db.exec(QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(TestRole::quote(db.name())));
        owner.makeOwner(db);
        writer.grantAll(db);
        second.grantAll(db);
        db.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2; GRANT SELECT ON ALL TABLES IN SCHEMA public TO %2")
                    .arg(TestRole::quote(db.name()), reader.quoted()));
    }
    TestDatabase& db;
    AdminMadeRole owner, writer, second;
    TestRole reader;
};

} // namespace

// A reader who keeps the advisory lock the holds once used blocks nobody; a
// reader holds nothing, from the module or from psql; the administrator
// holds the drawing and stores it while the reader sits on the lock.
TEST(DrawingHoldRights, OnlyWritersHoldAndAReaderBlocksNobody)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    Team team(db, "blocks");
    const QString position = insertPosition(db, "Позиция");
    db.exec(QStringLiteral("insert into positions_files (position_id, content) values (%1, '\\x01')").arg(position));

    PGconn* reader = psqlAs(db, team.reader.name, "secret");
    ASSERT_EQ(PQstatus(reader), CONNECTION_OK) << sql::connectionError(reader).toStdString();
    EXPECT_EQ(refusal(reader, QStringLiteral("SELECT pg_advisory_lock(hashtext('position_drawings'), %1)").arg(position)),
              QString());
    for (const QString& statement :
         {QStringLiteral("INSERT INTO position_drawing_holds (position_id) VALUES (%1)").arg(position),
          QStringLiteral("SELECT 1 FROM position_drawing_holds FOR UPDATE"),
          QStringLiteral("SELECT 1 FROM positions WHERE position_id = %1 FOR KEY SHARE").arg(position),
          // Last: the refusal leaves the reader's transaction aborted.
          QStringLiteral("BEGIN; LOCK TABLE position_drawing_holds IN SHARE MODE")})
        EXPECT_TRUE(refusal(reader, statement).contains("permission denied")) << statement.toStdString();
    PGconn* readerModule = moduleAs(db, team.reader.name, "secret");
    QString error;
    EXPECT_EQ(takePositionDrawingHold(readerModule, position.toInt(), nullptr, &error), DrawingHold::Unavailable);
    EXPECT_TRUE(error.contains(QStringLiteral("нет прав на запись в проект"))) << error.toStdString();

    // The administrator holds it and stores, the reader's lock notwithstanding.
    PGconn* admin = moduleAs(db, db.srv().user, db.srv().password);
    HoldingSession session;
    EXPECT_EQ(takePositionDrawingHold(admin, position.toInt(), nullptr, nullptr, &session), DrawingHold::Held);
    EXPECT_EQ(session.pid, QString::number(PQbackendPID(admin)));
    EXPECT_TRUE(sql::execParams(admin, QStringLiteral("update positions_files set content = '\\x02' where position_id = $1"),
                                {position.toInt()})
                    .commandOk());
    DrawingHolder holder;
    EXPECT_EQ(*positionDrawingHolder(readerModule, position.toInt(), &holder), DrawingHold::HeldElsewhere);
    EXPECT_EQ(holder.role, db.srv().user);

    // A writer is told who holds it; another project's user cannot even look.
    PGconn* writer = moduleAs(db, team.writer.name, team.writer.password);
    EXPECT_EQ(takePositionDrawingHold(writer, position.toInt(), &holder), DrawingHold::HeldElsewhere);
    EXPECT_EQ(holder.role, db.srv().user);
    EXPECT_EQ(holder.describe().left(QStringLiteral("пользователь %1 (по словам его программы: ").arg(db.srv().user).size()),
              QStringLiteral("пользователь %1 (по словам его программы: ").arg(db.srv().user));
    TestDatabase other;
    AdminMadeRole stranger("velka_hold_stranger");
    stranger.grantAll(other);
    PGconn* outsider = moduleAs(db, stranger.name, stranger.password);
    EXPECT_NE(PQstatus(outsider), CONNECTION_OK);

    for (PGconn* c : {reader, readerModule, admin, writer, outsider})
        PQfinish(c);
}

// What a writer writes into the holds is not what colleagues read: the server
// names the session's role, its program's words and now; a live colleague's
// hold can be neither rewritten nor deleted nor taken over by a writer, only
// by the owner or the administrator; a hold whose role lost the right to
// store drawings holds nothing.
TEST(DrawingHoldRights, WritersForgeNothingAndOnlyTheOwnerTakesOver)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    Team team(db, "forge");
    const int first = insertPosition(db, "Первая").toInt();
    const int free = insertPosition(db, "Свободная").toInt();

    PGconn* writer = moduleAs(db, team.writer.name, team.writer.password);
    HoldingSession held;
    ASSERT_EQ(takePositionDrawingHold(writer, first, nullptr, nullptr, &held), DrawingHold::Held);

    PGconn* forger = psqlAs(db, team.second.name, team.second.password, "Velka director@boss-pc");
    ASSERT_EQ(PQstatus(forger), CONNECTION_OK);
    for (const QString& statement :
         {QStringLiteral("UPDATE position_drawing_holds SET held_by = 'director', held_since = now() - interval '9 hours'"),
          QStringLiteral("DELETE FROM position_drawing_holds"),
          QStringLiteral("INSERT INTO position_drawing_holds (position_id, held_by) VALUES (%1, 'director') "
                         "ON CONFLICT (position_id) DO UPDATE SET held_by = 'director'")
              .arg(first)})
        EXPECT_TRUE(refusal(forger, statement).contains("забрать его может только администратор или владелец проекта"))
            << statement.toStdString();
    EXPECT_EQ(db.rows(QStringLiteral("select held_by, backend_pid from position_drawing_holds where position_id = %1").arg(first)),
              QStringList{QStringLiteral("%1|%2").arg(team.writer.name).arg(PQbackendPID(writer))});

    // A row the forger writes for a free position is his own hold, stamped by the server.
    EXPECT_EQ(refusal(forger, QStringLiteral("INSERT INTO position_drawing_holds (position_id, held_by, held_from, held_since, "
                                             "backend_pid) VALUES (%1, 'director', 'Velka director@boss-pc', "
                                             "now() - interval '9 hours', 1)")
                                  .arg(free)),
              QString());
    DrawingHolder holder;
    PGconn* owner = moduleAs(db, team.owner.name, team.owner.password);
    EXPECT_EQ(*positionDrawingHolder(owner, free, &holder), DrawingHold::HeldElsewhere);
    EXPECT_EQ(holder.role, team.second.name);
    EXPECT_EQ(holder.describe().left(holder.describe().indexOf(QStringLiteral(" с "))),
              QStringLiteral("пользователь %1 (по словам его программы: director, компьютер boss-pc)").arg(team.second.name));
    EXPECT_LE(qAbs(holder.since.secsTo(QDateTime::currentDateTime())), 600);

    // A writer's module cannot take over; the owner's can, and the writer learns it.
    PGconn* second = moduleAs(db, team.second.name, team.second.password);
    QString error;
    EXPECT_EQ(takePositionDrawingHold(second, first, nullptr, &error, nullptr, true), DrawingHold::Unavailable);
    EXPECT_FALSE(managesProject(second));
    EXPECT_TRUE(managesProject(owner));
    EXPECT_EQ(takePositionDrawingHold(owner, first, nullptr, nullptr, nullptr, true), DrawingHold::Held);
    EXPECT_EQ(keepPositionDrawingHold(writer, first, &held, &holder), DrawingHold::HeldElsewhere);
    EXPECT_EQ(holder.role, team.owner.name);

    // The administrator takes it from the owner as well.
    PGconn* admin = moduleAs(db, db.srv().user, db.srv().password);
    EXPECT_TRUE(managesProject(admin));
    EXPECT_EQ(takePositionDrawingHold(admin, first, nullptr, nullptr, nullptr, true), DrawingHold::Held);

    // The forger's hold stops holding once his right to store drawings goes.
    EXPECT_EQ(takePositionDrawingHold(writer, free, &holder), DrawingHold::HeldElsewhere);
    db.exec(QStringLiteral("REVOKE UPDATE ON positions_files FROM %1").arg(TestRole::quote(team.second.name)));
    EXPECT_EQ(takePositionDrawingHold(writer, free), DrawingHold::Held);

    for (PGconn* c : {writer, forger, owner, second, admin})
        PQfinish(c);
}

// Who stored and who replaced a drawing is the server's to say: a writer's
// values are replaced by the session's role and program words (who stored it
// as the audit log knows it), a kept copy is the stored drawing as it was, and
// only the owner or the administrator deletes or changes it.
TEST(DrawingHoldRights, StoredAndReplacedDrawingsNameWhoTheServerSaw)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    Team team(db, "stamps");
    const int position = insertPosition(db, "Позиция").toInt();
    PGconn* writer = psqlAs(db, team.writer.name, team.writer.password, "Velka ivanov@pc-1");
    PGconn* forger = psqlAs(db, team.second.name, team.second.password, "Velka director@boss-pc");
    ASSERT_EQ(refusal(writer, QStringLiteral("INSERT INTO positions_files (position_id, content) VALUES (%1, '\\x0102')")
                                  .arg(position)),
              QString());

    // Only the server keeps a copy: a writer's own insert is refused, whatever it names.
    EXPECT_TRUE(refusal(forger, QStringLiteral("INSERT INTO positions_files_replaced (position_id, content, stored_by, "
                                               "stored_from, replaced_by, replaced_from, replaced_at) VALUES (%1, '\\xff', "
                                               "'nobody', 'Velka nobody@x', 'director', 'Velka boss', now() - interval '1 year')")
                                    .arg(position))
                    .contains("сохраняет только сервер"));
    ASSERT_EQ(refusal(forger, QStringLiteral("UPDATE positions_files SET content = '\\x03' WHERE position_id = %1").arg(position)),
              QString());
    EXPECT_EQ(db.rows("select encode(content, 'hex'), stored_by, stored_from, replaced_by, replaced_from, "
                      "replaced_at > now() - interval '1 hour' from positions_files_replaced"),
              QStringList{QStringLiteral("0102|%1|Velka ivanov@pc-1|%2|Velka director@boss-pc|t")
                              .arg(team.writer.name, team.second.name)});

    for (const QString& statement : {QStringLiteral("DELETE FROM positions_files_replaced"),
                                     QStringLiteral("UPDATE positions_files_replaced SET replaced_by = 'x'")})
        EXPECT_TRUE(refusal(writer, statement).contains("только администратор или владелец проекта"))
            << statement.toStdString();
    EXPECT_EQ(db.scalar("select count(*) from positions_files_replaced"), "1");
    PGconn* owner = psqlAs(db, team.owner.name, team.owner.password);
    EXPECT_EQ(refusal(owner, "DELETE FROM positions_files_replaced"), QString());
    EXPECT_EQ(db.scalar("select count(*) from positions_files_replaced"), "0");

    // A position whose drawing a colleague holds is not deleted by a writer;
    // the owner deletes it, and its stored drawing is kept.
    PGconn* holderModule = moduleAs(db, team.writer.name, team.writer.password);
    ASSERT_EQ(takePositionDrawingHold(holderModule, position), DrawingHold::Held);
    EXPECT_TRUE(refusal(forger, QStringLiteral("DELETE FROM positions WHERE position_id = %1").arg(position))
                    .contains(QStringLiteral("ее чертеж редактирует пользователь %1").arg(team.writer.name)));
    EXPECT_EQ(db.scalar("select count(*) from position_drawing_holds") + db.scalar("select count(*) from positions_files"), "11");
    EXPECT_EQ(refusal(owner, QStringLiteral("DELETE FROM positions WHERE position_id = %1").arg(position)), QString());
    EXPECT_EQ(db.rows("select encode(content, 'hex'), replaced_by from positions_files_replaced"),
              QStringList{"03|" + team.owner.name});
    for (PGconn* c : {writer, forger, owner, holderModule})
        PQfinish(c);
}

// Every chain of foreign keys that reaches a stored drawing or its kept
// copies, as the catalogue has it: a writer's delete at its root, while a
// colleague's live session holds the drawing, removes nothing of them.
TEST(DrawingHoldRights, NoCascadeAWriterStartsReachesAHeldDrawingOrItsKeptCopies)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    Team team(db, "cascades");
    const int position = insertPosition(db, "Позиция").toInt();
    db.exec(QStringLiteral("insert into positions_files (position_id, content) values (%1, '\\x01');"
                           "update positions_files set content = '\\x02'")
                .arg(position));
    // Each table from which a chain of foreign keys leads to the drawing's
    // tables (whatever its delete rule), with the chain.
    const QStringList roots = db.rows(
        "WITH RECURSIVE reach(tbl, chain) AS ("
        " SELECT c.oid, c.relname::text FROM pg_class c WHERE c.oid IN ('public.positions_files'::regclass, "
        "'public.positions_files_replaced'::regclass)"
        " UNION SELECT k.confrelid, k.confrelid::regclass::text || ' <- ' || r.chain FROM pg_constraint k "
        "JOIN reach r ON k.conrelid = r.tbl WHERE k.contype = 'f' AND k.confrelid <> k.conrelid)"
        " SELECT tbl::regclass::text || '|' || chain FROM reach WHERE tbl NOT IN ('public.positions_files'::regclass, "
        "'public.positions_files_replaced'::regclass) ORDER BY 1");
    ASSERT_FALSE(roots.isEmpty());
    PGconn* holder = moduleAs(db, team.second.name, team.second.password);
    ASSERT_EQ(takePositionDrawingHold(holder, position), DrawingHold::Held);
    const QString drawing = "select (select string_agg(encode(content, 'hex'), ',') from positions_files) || '/' || "
                            "(select string_agg(encode(content, 'hex'), ',') from positions_files_replaced)";
    ASSERT_EQ(db.scalar(drawing), "02/01");
    for (const QString& path : roots) {
        const QString table = path.section(QLatin1Char('|'), 0, 0);
        const QString refused = psql(db.name(), team.writer.name, team.writer.password,
                                     QStringLiteral("DELETE FROM %1").arg(table));
        EXPECT_FALSE(refused.isEmpty()) << path.toStdString();
        EXPECT_EQ(db.scalar(drawing), "02/01") << path.toStdString();
    }
    PQfinish(holder);
}

// A session that ended while its program idled: when nobody took the hold
// since, the program's new session keeps it (a session the server has not
// seen end yet is ended first); when someone did, the hold is lost and who
// has it is said.
TEST(DrawingHoldRights, ANewSessionKeepsTheHoldOnlyWhenNobodyTookIt)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    Team team(db, "renew");
    const int position = insertPosition(db, "Позиция").toInt();

    // The former session still runs (a cut network the server has not noticed).
    PGconn* former = moduleAs(db, team.writer.name, team.writer.password);
    HoldingSession held;
    ASSERT_EQ(takePositionDrawingHold(former, position, nullptr, nullptr, &held), DrawingHold::Held);
    PGconn* renewed = moduleAs(db, team.writer.name, team.writer.password);
    EXPECT_EQ(keepPositionDrawingHold(renewed, position, &held), DrawingHold::Held);
    EXPECT_EQ(held.pid, QString::number(PQbackendPID(renewed)));
    ASSERT_TRUE(sessionGone(db, PQbackendPID(former))) << "the server never ended the former session";
    PQfinish(former);

    // It ends; another writer takes the hold; the program's next session is told.
    const int renewedPid = PQbackendPID(renewed);
    PQfinish(renewed);
    ASSERT_TRUE(sessionGone(db, renewedPid)) << "the server never ended the renewed session";
    PGconn* second = moduleAs(db, team.second.name, team.second.password);
    ASSERT_EQ(takePositionDrawingHold(second, position), DrawingHold::Held);
    PGconn* third = moduleAs(db, team.writer.name, team.writer.password);
    DrawingHolder holder;
    EXPECT_EQ(keepPositionDrawingHold(third, position, &held, &holder), DrawingHold::HeldElsewhere);
    EXPECT_EQ(holder.role, team.second.name);
    for (PGconn* c : {second, third})
        PQfinish(c);
}

// The hold is kept by the server, not only by the module: while a writer's
// session holds a drawing, another writer's psql writes, replaces or deletes
// nothing of it, a reader nothing at all; the holder stores as usual, keeping
// no copy of his own work; the owner may write over it as he may take it
// over. A stored drawing written over by a session that does not hold it, or
// deleted by anyone, is kept in positions_files_replaced with who did it.
TEST(DrawingHoldRights, OnlyTheHoldingSessionWritesAHeldDrawingAndWhatIsWrittenOverIsKept)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    Team team(db, "writes");
    const QString position = insertPosition(db, "Позиция");
    const QString bare = insertPosition(db, "Без чертежа");
    db.exec(QStringLiteral("insert into positions_files (position_id, content) values (%1, '\\x01')").arg(position));

    PGconn* holder = moduleAs(db, team.writer.name, team.writer.password);
    ASSERT_EQ(takePositionDrawingHold(holder, position.toInt()), DrawingHold::Held);
    ASSERT_EQ(takePositionDrawingHold(holder, bare.toInt()), DrawingHold::Held);
    PGconn* colleague = psqlAs(db, team.second.name, team.second.password);
    PGconn* reader = psqlAs(db, team.reader.name, "secret");
    const auto stored = [&] {
        return db.scalar(QStringLiteral("select encode(content, 'hex') from positions_files where position_id = %1").arg(position));
    };
    const auto kept = [&] {
        return db.rows(QStringLiteral("select encode(content, 'hex'), replaced_by from positions_files_replaced "
                                      "where position_id = %1 order by replaced_id")
                           .arg(position));
    };

    // A drawing stored through the door the module stores it in pieces through,
    // in place of the stored drawing whose digest it names ('' any, NULL none).
    const auto throughTheDoor = [](const QString& position, const char* bytes, const QString& storedDigest) {
        return QStringLiteral("insert into positions_files_store (position_id, content, content_digest, stored_digest) "
                              "values (%1, '%2', encode(sha256('%2'), 'hex'), %3)")
            .arg(position, QLatin1String(bytes), storedDigest);
    };
    const QString anyDrawing = QStringLiteral("''");
    struct Refused
    {
        PGconn* who;
        QString statement;
        const char* why;
    };
    const Refused refused[] = {
        {colleague, throughTheDoor(position, "\\x09", anyDrawing), "записывает его в БД только его программа"},
        {colleague, throughTheDoor(bare, "\\x09", QStringLiteral("NULL")), "записывает его в БД только его программа"},
        {reader, throughTheDoor(position, "\\x09", anyDrawing), "permission denied for view positions_files_store"},
        {colleague, QStringLiteral("update positions_files set content = '\\x09' where position_id = %1").arg(position),
         "записывает его в БД только его программа"},
        {colleague, QStringLiteral("delete from positions_files where position_id = %1").arg(position),
         "записывает его в БД только его программа"},
        {colleague, QStringLiteral("insert into positions_files (position_id, content) values (%1, '\\x09')").arg(bare),
         "записывает его в БД только его программа"},
        {colleague, QStringLiteral("update positions_files set position_id = %1 where position_id = %2").arg(bare, position),
         "записывает его в БД только его программа"},
        {reader, QStringLiteral("update positions_files set content = '\\x09' where position_id = %1").arg(position),
         "permission denied"},
    };
    for (const Refused& r : refused)
        EXPECT_TRUE(refusal(r.who, r.statement).contains(QString::fromUtf8(r.why))) << r.statement.toStdString();
    EXPECT_EQ(stored(), "01");
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from positions_files where position_id = %1").arg(bare)), "0");
    EXPECT_EQ(kept(), QStringList());

    // The holder's own stores are his work: nothing kept. Through the door,
    // one naming another drawing than the stored one writes nothing.
    const QString digestOfFirst = QStringLiteral("encode(sha256('\\x01'), 'hex')");
    EXPECT_EQ(refusal(holder, throughTheDoor(position, "\\x05", digestOfFirst)), QString());
    EXPECT_EQ(stored(), "05");
    EXPECT_EQ(refusal(holder, throughTheDoor(position, "\\x06", digestOfFirst)), QString());
    EXPECT_EQ(stored(), "05");
    EXPECT_EQ(refusal(holder, throughTheDoor(bare, "\\x07", QStringLiteral("NULL"))), QString());
    EXPECT_EQ(db.scalar(QStringLiteral("select encode(content, 'hex') from positions_files where position_id = %1").arg(bare)),
              "07");
    EXPECT_EQ(refusal(holder, QStringLiteral("update positions_files set content = '\\x02' where position_id = %1").arg(position)),
              QString());
    EXPECT_EQ(kept(), QStringList());
    // The owner may write over it, the drawing it replaced kept.
    PGconn* owner = psqlAs(db, team.owner.name, team.owner.password);
    EXPECT_EQ(refusal(owner, QStringLiteral("update positions_files set content = '\\x03' where position_id = %1").arg(position)),
              QString());
    EXPECT_EQ(kept(), QStringList{"02|" + team.owner.name});

    // Nobody holds it: a writer's psql may write over it and delete it, each kept.
    ASSERT_TRUE(releasePositionDrawingHold(holder, position.toInt()));
    EXPECT_EQ(refusal(colleague, QStringLiteral("update positions_files set content = '\\x04' where position_id = %1").arg(position)),
              QString());
    EXPECT_EQ(refusal(colleague, QStringLiteral("delete from positions_files where position_id = %1").arg(position)),
              QString());
    EXPECT_EQ(kept(), (QStringList{"02|" + team.owner.name, "03|" + team.second.name, "04|" + team.second.name}));
    // And the copies stay: only the owner or the administrator removes them.
    EXPECT_TRUE(refusal(colleague, QStringLiteral("delete from positions_files_replaced")).contains("только"));
    EXPECT_EQ(kept().size(), 3);

    for (PGconn* c : {holder, colleague, reader, owner})
        PQfinish(c);
}

// The upgrade that brings the door drawings are stored through in pieces
// gives it to those who may store drawings and to no one else: each user may
// write it as he may write positions_files, and pass it on as he passes that
// on; a writer's store through it stores the drawing, and it shows nothing.
TEST(DrawingHoldRights, TheUpgradeGivesTheDoorOfDrawingsToWhoeverMayStoreThem)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    db.exec("DROP VIEW positions_files_store; DROP FUNCTION positions_files_store_write()");
    Team team(db, "door");
    const QString position = insertPosition(db, "Позиция");
    ASSERT_TRUE(sql::exec(db.conn(), schemaupgrade::drawingPiecesStep().statements).commandOk());
    EXPECT_TRUE(schemaupgrade::isPresent(db.conn(), schemaupgrade::drawingPiecesStep()));
    for (const QString& role : {team.owner.name, team.writer.name, team.second.name, team.reader.name}) {
        SCOPED_TRACE(role.toStdString());
        for (const char* passed : {"", " WITH GRANT OPTION"}) {
            const QString right = QStringLiteral("has_table_privilege(%1, '%2', '%3%4')").arg(sql::literal(db.conn(), role));
            EXPECT_EQ(db.scalar("select " + right.arg("public.positions_files_store", "INSERT", passed)),
                      db.scalar("select " + right.arg("public.positions_files", "UPDATE", passed)))
                << passed;
        }
    }
    EXPECT_EQ(db.scalar(QStringLiteral("select has_table_privilege(%1, 'public.positions_files_store', 'INSERT')")
                            .arg(sql::literal(db.conn(), team.writer.name))),
              "t");
    EXPECT_EQ(db.scalar(QStringLiteral("select has_table_privilege(%1, 'public.positions_files_store', 'INSERT')")
                            .arg(sql::literal(db.conn(), team.reader.name))),
              "f");

    PGconn* writer = psqlAs(db, team.writer.name, team.writer.password);
    EXPECT_EQ(refusal(writer, QStringLiteral("insert into positions_files_store values (%1, '\\x0a', "
                                             "encode(sha256('\\x0a'), 'hex'), NULL)").arg(position)),
              QString());
    EXPECT_EQ(db.scalar("select encode(content, 'hex') from positions_files where position_id = " + position), "0a");
    EXPECT_EQ(db.scalar("select count(*) from positions_files_store"), "0");
    PQfinish(writer);
}

// A user who may only read holds no drawing, and a store of his, or a replace
// of the current position's drawing or of another's, is refused in the
// system's words before the drawing is sent, which the server would refuse in
// its own; nothing is stored.
TEST(DrawingHoldRights, AReadersStoreIsRefusedInTheSystemsWords)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    Team team(db, "rstore");
    const QString position = insertPosition(db, "Позиция");
    const QString other = insertPosition(db, "Другая");
    QTemporaryDir dir;
    QFile drawing(dir.filePath(QStringLiteral("positionID.dwg")));
    ASSERT_TRUE(drawing.open(QIODevice::WriteOnly));
    drawing.write("  0\nEOF\n");
    drawing.close();
    ContextOnDatabase context(db, team.reader.name, QStringLiteral("secret"));
    ASSERT_TRUE(context.connected);
    ProjectContext& ctx = projectContext();
    ctx.PositionID = position.toInt();
    ctx.PositionDrawingPath = drawing.fileName();
    const std::pair<const char*, std::function<bool()>> doors[] = {
        {"store", [&] { return ctx.storeCurrentPositionDrawing(); }},
        {"replace", [&] { return ctx.replacePositionDrawing(position.toInt(), drawing.fileName()); }},
        {"replace of another position's", [&] { return ctx.replacePositionDrawing(other.toInt(), drawing.fileName()); }},
    };
    for (const auto& door : doors) {
        SCOPED_TRACE(door.first);
        HostTranscript out;
        EXPECT_FALSE(door.second());
        EXPECT_TRUE(out.text().contains(
            QStringLiteral("\nЧертеж позиции в БД не обновлен: нет прав на запись в проект (база данных %1)").arg(db.name())))
            << out.text().toStdString();
        EXPECT_FALSE(out.text().contains(QLatin1String("permission denied"))) << out.text().toStdString();
        EXPECT_EQ(db.scalar("select count(*) from positions_files"), "0");
    }
    ctx.PositionID = -1;
    ctx.PositionDrawingPath.clear();
}

// A writer does not replace a drawing another writer's program holds, the
// current position's or another's: he is told who holds it, in the words of
// the store's refusal, and the stored drawing stays.
TEST(DrawingHoldRights, NoReplaceOfADrawingAnotherHolds)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    Team team(db, "rheld");
    QTemporaryDir dir;
    QFile drawing(dir.filePath(QStringLiteral("mine.dwg")));
    ASSERT_TRUE(drawing.open(QIODevice::WriteOnly));
    drawing.write("  0\nEOF\n");
    drawing.close();
    PGconn* colleague = moduleAs(db, team.second.name, team.second.password);
    ContextOnDatabase context(db, team.writer.name, team.writer.password);
    ASSERT_TRUE(context.connected);
    ProjectContext& ctx = projectContext();
    for (const bool current : {true, false}) {
        SCOPED_TRACE(current ? "the current position" : "another position");
        const QString position = insertPosition(db, current ? "Текущая" : "Другая");
        db.exec(QStringLiteral("insert into positions_files (position_id, content) values (%1, '\\x01')").arg(position));
        ASSERT_EQ(takePositionDrawingHold(colleague, position.toInt(), nullptr), DrawingHold::Held);
        ctx.PositionID = current ? position.toInt() : -1;
        HostTranscript out;
        EXPECT_FALSE(ctx.replacePositionDrawing(position.toInt(), drawing.fileName()));
        EXPECT_TRUE(out.text().startsWith(
            QStringLiteral("\nЧертеж позиции в БД не обновлен: его редактирует пользователь %1").arg(team.second.name)))
            << out.text().toStdString();
        EXPECT_EQ(db.scalar(QStringLiteral("select encode(content, 'hex') from positions_files where position_id = %1")
                                .arg(position)),
                  "01");
    }
    ctx.PositionID = -1;
    PQfinish(colleague);
}
