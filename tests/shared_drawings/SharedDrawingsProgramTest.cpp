// Position drawings shared by several hosts on one project database, each host
// a real program run with its own project file and working folder (as each
// engineer's computer has), or two hosts of one working folder.
#include "core/PersonText.h"
#include "core/Sql.h"
#include "support/ElementDrawing.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/PositionDrawing.h"
#include "support/RequiredTools.h"
#include "support/TestDatabase.h"
#include "support/TwoPositionProject.h"
#include "support/WaitUntil.h"

#include "nrxdbgate/NrxDbGate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace {

const int kPosition = 1000;

// One engineer's computer: a project file of its own on the shared database.
struct Host
{
    QTemporaryDir dir;
    QString projectFile;

    bool make(TestDatabase& db)
    {
        projectFile = writeHostProject(db, dir.path(), kPosition);
        return !projectFile.isEmpty();
    }
    QString tmp(const QString& name = QStringLiteral("positionID1000.dwg")) const
    {
        return QDir(dir.filePath("tmp")).filePath(name);
    }
    QStringList load() const { return {"VELKA_LOADPROJECT", "@file " + projectFile}; }
    HostRun run(const QStringList& lines) const { return runHostScript(dir.path(), lines); }
};

QStringList insertMark(const QString& at)
{
    return {"VELKA_INSERT_DM", QStringLiteral("Да"), "", at, ""};
}

const QStringList kPolyline{"PLINE", "0,0", "200,0", "200,200", "0,200", ""};
const QStringList kStoreDrawing{"VELKA_SYNC_DWG_DB", "@dialog click Yes", "Dwg"};

// The block references in a drawing file's model space; -1 when it cannot be read.
int referencesIn(const QString& path)
{
    NcDbDatabase drawing(false, true);
    if (drawing.readDwgFile(path.toStdWString().c_str()) != Nc::eOk)
        return -1;
    return int(modelSpaceReferences(&drawing).size());
}

bool blocksBesideTheModule()
{
    return QFile::exists(QStringLiteral(VELKA_MODULE_DIR "/blocks/dm.dwg"));
}

// The stored drawing written to a file, to be read as a drawing.
QString storedDrawingFile(TestDatabase& db, const QString& folder)
{
    const QString path = QDir(folder).filePath("stored.dxf");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(QByteArray::fromHex(
        db.scalar(QStringLiteral("select encode(content, 'hex') from positions_files where position_id = %1").arg(kPosition))
            .toLatin1()));
    return path;
}

// A named pipe a host's OPEN reads: the host waits there, its session idle,
// until the test writes to it (what it writes does not read as a drawing).
struct WaitingPipe
{
    QString path;
    explicit WaitingPipe(const QString& folder) : path(QDir(folder).filePath("waiting.dwg"))
    {
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
    }
    // Waits until the host has come to read the pipe, keeping the pipe open
    // for the release to write to. False when it did not come.
    bool awaitReader()
    {
        return held >= 0 || waitUntil([this] { return (held = openForWriting()) >= 0; });
    }
    // Lets the host's reader go with a line. Every later open of the path (the host's second
    // read, for its message, whenever it comes) finds the same line in a plain file put there
    // before the reader is let go: nothing waits for the host to come back or to close. False
    // when the host did not come to read at all.
    bool release()
    {
        int fd = std::exchange(held, -1);
        if (fd < 0)
            (void)waitUntil([&] { return (fd = openForWriting()) >= 0; });
        if (fd < 0)
            return false;
        const QString plain = path + QStringLiteral(".line");
        bool placed = false;
        {
            QFile line(plain);
            placed = line.open(QIODevice::WriteOnly) && line.write("x\n", 2) == 2;
        }
        placed = placed && ::rename(QFile::encodeName(plain).constData(), QFile::encodeName(path).constData()) == 0;
        const ssize_t written = ::write(fd, "x\n", 2);
        ::close(fd);
        return placed && written == 2;
    }
    int held = -1;

private:
    // A write end when a reader has the pipe open, else -1.
    int openForWriting() const { return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK); }
};

QStringList openPipe(const WaitingPipe& pipe)
{
    return {"OPEN", "@file " + pipe.path};
}

// A run that went through its script, where only the commands named may have been refused (a
// QSAVE of the drawing open read-only in that host, the OPEN of the pipe a holder waited at): the
// status says whether one was (3, each named), else 0.
void expectRefusedAtMost(const HostRun& r, const QStringList& commands)
{
    const QStringList failures = r.out.split('\n').filter(QStringLiteral("cadhost: command "));
    for (const QString& failure : failures)
        EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [&](const QString& c) {
            return failure.startsWith(QStringLiteral("cadhost: command %1 ").arg(c));
        })) << failure.toStdString();
    EXPECT_EQ(r.exitCode, failures.isEmpty() ? 0 : 3) << r.out.toStdString();
}

// "пользователь velka_test (по словам его программы: user, компьютер host) с ": the holder as another host names it.
QString heldByText(TestDatabase& db)
{
    return QStringLiteral("его редактирует пользователь %1 с ").arg(personText(db.srv().user, sql::applicationName()));
}

// The backend that holds the position's drawing while its session is idle;
// empty when none does now.
QString idleHolderNow(TestDatabase& db)
{
    db.exec("select pg_stat_clear_snapshot()");
    return db.scalar(QStringLiteral(
        "select h.backend_pid from position_drawing_holds h join pg_stat_activity a on a.pid = h.backend_pid "
        "and a.backend_start = h.backend_start where h.position_id = %1 and a.state = 'idle'")
                         .arg(kPosition));
}

// The same, once a host has taken the drawing and its session is idle; empty
// when none ever does.
QString idleHolder(TestDatabase& db)
{
    QString pid;
    return waitUntil([&] { return !(pid = idleHolderNow(db)).isEmpty(); }) ? pid : QString();
}

struct SharedDrawings : ::testing::Test
{
    TestDatabase db;
    QTemporaryDir scratch;

    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        if (!blocksBesideTheModule())
            VELKA_SKIP_OR_FAIL("no block drawings beside the module");
        insertTwoPositionProject(db);
    }

    void storeEmptyDrawing()
    {
        ASSERT_TRUE(storePositionDrawing(db, kPosition, scratch.filePath("empty.dxf"), [](NcDbDatabase*) {}));
    }
};

} // namespace

// A polyline saved in the working file survives loading the project again:
// each load asks, and each answer does what it says.
TEST_F(SharedDrawings, SavedWorkIsNeverReplacedWithoutAQuestion)
{
    storeEmptyDrawing();
    Host a;
    ASSERT_TRUE(a.make(db));
    const QString question = QStringLiteral("Чертеж позиции в рабочей папке изменен после сохранения в БД:\n%1").arg(a.tmp());
    const QString firstCopy = a.tmp("positionID1000.1.dwg");

    // Taking the stored drawing keeps the polyline in a numbered copy; a load
    // with nothing edited asks nothing; keeping the working file stores it.
    HostRun r = a.run(a.load() + kPolyline + QStringList{"QSAVE"} + a.load()
                      + QStringList{QStringLiteral("@dialog click Взять из БД")} + a.load());
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(r.out.count(question), 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Предыдущий чертеж позиции сохранен как %1").arg(firstCopy)));
    EXPECT_FALSE(dxfPolylineHandle(firstCopy).isEmpty());
    EXPECT_TRUE(dxfPolylineHandle(a.tmp()).isEmpty());
    EXPECT_EQ(r.out.count(QStringLiteral("Успешная загрузка проекта")), 3) << r.out.toStdString();

    r = a.run(a.load() + kPolyline + QStringList{"QSAVE"} + a.load() + QStringList{QStringLiteral("@dialog click Отмена")});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Текущая позиция не изменена.")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Проект %1 загружен, но позиция ID %2 не сделана текущей.")
                                   .arg(a.projectFile).arg(kPosition)))
        << r.out.toStdString();
    EXPECT_FALSE(dxfPolylineHandle(a.tmp()).isEmpty());
    EXPECT_TRUE(dxfPolylineHandle(storedDrawingFile(db, scratch.path())).isEmpty());

    // Kept and stored; a line drawn and saved afterwards is an edit again.
    r = a.run(a.load() + QStringList{QStringLiteral("@dialog click Сохранить в БД"), "LINE", "0,0", "10,10", "", "QSAVE"}
              + a.load() + QStringList{QStringLiteral("@dialog click Взять из БД")});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(r.out.count(question), 2) << r.out.toStdString();
    EXPECT_FALSE(dxfPolylineHandle(storedDrawingFile(db, scratch.path())).isEmpty());
    EXPECT_FALSE(dxfPolylineHandle(a.tmp()).isEmpty());
    EXPECT_EQ(QDir(a.tmp(QString())).entryList({"positionID1000.*.dwg"}, QDir::Files, QDir::Name),
              (QStringList{"positionID1000.1.dwg", "positionID1000.2.dwg"}));
    EXPECT_FALSE(dxfPolylineHandle(a.tmp("positionID1000.2.dwg")).isEmpty());
}

// Two hosts making a position's first drawing at once: the first to open it
// holds it and stores it, the other opens it read-only and its store is
// refused, naming the holder; one drawing is stored, and the position loads
// afterwards. The test holds the table until the holder's store waits on it.
TEST_F(SharedDrawings, SimultaneousFirstStoresKeepOneDrawing)
{
    Host a, b;
    ASSERT_TRUE(a.make(db));
    ASSERT_TRUE(b.make(db));
    // Each host waits at a pipe after its store, so that the holder still
    // holds the drawing when the other's store comes, however late.
    WaitingPipe pipeA(a.dir.path()), pipeB(b.dir.path());
    db.exec("BEGIN");
    db.exec("LOCK TABLE positions_files IN SHARE MODE");
    const QStringList tail = QStringList{"QSAVE"} + kStoreDrawing;
    // The read-only host's drawing keeps its mark unsaved: OPEN asks about it.
    const auto discardThenOpen = [](const WaitingPipe& pipe) {
        return QStringList{"OPEN", QStringLiteral("@dialog? click Нет"), "@file " + pipe.path};
    };
    std::unique_ptr<QProcess> first =
        startHostScript(a.dir.path(), a.load() + insertMark("1,2") + tail + discardThenOpen(pipeA));
    std::unique_ptr<QProcess> second =
        startHostScript(b.dir.path(), b.load() + insertMark("30,40") + tail + discardThenOpen(pipeB));
    ASSERT_TRUE(first && second);
    // Both have loaded and inserted their marks, and the holder's store waits.
    const bool reached = waitUntil([&] {
        return db.scalar("SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                         "WHERE c.relname = 'positions_files' AND NOT l.granted") == "1"
               && db.scalar("SELECT count(*) FROM dm_elements") == "2";
    });
    db.exec("COMMIT");
    ASSERT_TRUE(reached) << "the two hosts never both inserted their marks with the holder's store waiting";
    ASSERT_TRUE(pipeA.awaitReader()) << "A never came to open the pipe";
    ASSERT_TRUE(pipeB.awaitReader()) << "B never came to open the pipe";
    EXPECT_TRUE(pipeA.release());
    EXPECT_TRUE(pipeB.release());
    const HostRun ra = finishHostRun(*first), rb = finishHostRun(*second);
    expectRefusedAtMost(ra, {"QSAVE", "OPEN"});
    expectRefusedAtMost(rb, {"QSAVE", "OPEN"});
    EXPECT_EQ(db.scalar("select count(*) from positions_files"), "1");
    const QString refused = QStringLiteral("Чертеж позиции в БД не обновлен: ") + heldByText(db);
    EXPECT_EQ(ra.out.count(refused) + rb.out.count(refused), 1) << ra.out.toStdString() << rb.out.toStdString();
    EXPECT_NE(ra.out.contains(QStringLiteral("Чертеж позиции открыт только для чтения")),
              rb.out.contains(QStringLiteral("Чертеж позиции открыт только для чтения")));
    EXPECT_EQ(db.scalar("select count(*) from dm_elements"), "2");

    // The refused host loads again: its drawing (made from the template,
    // never stored) is asked about, and taking the stored one makes the
    // position current, for writing now.
    const Host& refusedHost = ra.out.contains(refused) ? a : b;
    const HostRun again = refusedHost.run(refusedHost.load() + QStringList{QStringLiteral("@dialog click Взять из БД")});
    ASSERT_EQ(again.exitCode, 0) << again.out.toStdString();
    EXPECT_TRUE(again.out.contains(QStringLiteral("Установлена текущая позиция проекта ID: 1000"))) << again.out.toStdString();
    EXPECT_FALSE(again.out.contains(QStringLiteral("Не установлена текущая позиция"))) << again.out.toStdString();
    EXPECT_FALSE(again.out.contains(QStringLiteral("только для чтения"))) << again.out.toStdString();
}

// A store over a drawing another host stored after this one fetched it is
// refused and names who stored it; taking the newer drawing keeps this host's
// own as a numbered copy.
TEST_F(SharedDrawings, StoreOverANewerDrawingIsRefused)
{
    storeEmptyDrawing();
    Host a, b;
    ASSERT_TRUE(a.make(db));
    ASSERT_TRUE(b.make(db));
    HostRun r = a.run(a.load() + insertMark("1,2") + QStringList{"QSAVE"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    r = b.run(b.load() + insertMark("30,40") + QStringList{"QSAVE"} + kStoreDrawing);
    expectRefusedAtMost(r, {"QSAVE"});
    const QByteArray byB = QByteArray::fromHex(db.scalar("select encode(content, 'hex') from positions_files").toLatin1());

    r = a.run(a.load() + QStringList{QStringLiteral("@dialog click Сохранить в БД"), QStringLiteral("@dialog click Взять из БД")});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Чертеж позиции в БД не обновлен: после получения чертежа из БД его сохранил "
                                              "пользователь %1 ").arg(db.srv().user)))
        << r.out.toStdString();
    // Replacing would lose B's mark: the question names it.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Из чертежа в БД пропадут элементы: ДМ.101."))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Открыт чертеж позиции из БД; ваш чертеж сохранен как %1")
                                   .arg(a.tmp("positionID1000.1.dwg"))))
        << r.out.toStdString();
    EXPECT_EQ(QByteArray::fromHex(db.scalar("select encode(content, 'hex') from positions_files").toLatin1()), byB);
    EXPECT_EQ(readFileBytes(a.tmp()), byB);
    EXPECT_EQ(referencesIn(a.tmp("positionID1000.1.dwg")), 1);

    // Taken, the drawing is the base of the next store, which goes through.
    r = a.run(a.load() + insertMark("5,6") + QStringList{"QSAVE"} + kStoreDrawing);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("не обновлен"))) << r.out.toStdString();
    EXPECT_EQ(referencesIn(storedDrawingFile(db, scratch.path())), 2);
}

// A host whose working file is as it fetched it opens that file until another
// host stores a new drawing; its next load takes that drawing without a
// question, and a store from it goes on from there.
TEST_F(SharedDrawings, ALoadTakesTheDrawingAnotherHostStoredMeanwhile)
{
    storeEmptyDrawing();
    Host a, b;
    ASSERT_TRUE(a.make(db));
    ASSERT_TRUE(b.make(db));
    HostRun r = a.run(a.load() + a.load());
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(r.out.count(QStringLiteral("Успешная загрузка проекта")), 2) << r.out.toStdString();
    r = b.run(b.load() + insertMark("30,40") + QStringList{"QSAVE"} + kStoreDrawing);
    expectRefusedAtMost(r, {"QSAVE"});
    const QByteArray byB = QByteArray::fromHex(db.scalar("select encode(content, 'hex') from positions_files").toLatin1());
    ASSERT_NE(readFileBytes(a.tmp()), byB);

    r = a.run(a.load() + a.load() + insertMark("5,6") + QStringList{"QSAVE"} + kStoreDrawing);
    expectRefusedAtMost(r, {"QSAVE"});
    EXPECT_FALSE(r.out.contains(QStringLiteral("изменен после сохранения в БД"))) << r.out.toStdString();
    EXPECT_EQ(r.out.count(QStringLiteral("Успешная загрузка проекта")), 2) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("не обновлен"))) << r.out.toStdString();
    EXPECT_EQ(referencesIn(storedDrawingFile(db, scratch.path())), 2);
    EXPECT_EQ(readFileBytes(a.tmp()), QByteArray::fromHex(db.scalar("select encode(content, 'hex') from positions_files").toLatin1()));
}

// Stores leave no copy of the drawing in the working folder.
TEST_F(SharedDrawings, StoresLeaveNoTemporaryFile)
{
    Host a;
    ASSERT_TRUE(a.make(db));
    const HostRun r = a.run(a.load() + insertMark("1,2") + QStringList{"QSAVE"} + kStoreDrawing
                            + QStringList{"VELKA_SYNC_DWG_DB", "Dwg"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(db.scalar("select count(*) from positions_files"), "1");
    EXPECT_EQ(QDir(a.tmp(QString())).entryList({"positionID1000.dwg.*"}, QDir::Files), QStringList());
}

// U right after a module's command stops there: the polyline drawn before it stays.
TEST_F(SharedDrawings, UndoStopsAtAModuleCommand)
{
    Host a;
    ASSERT_TRUE(a.make(db));
    const QString saved = a.dir.filePath("after-undo.dxf");
    const HostRun r = a.run(a.load() + kPolyline + insertMark("1,2") + QStringList{"U", "UNDO", "3", "SAVEAS", "@file " + saved});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(r.out.count(QStringLiteral("Команду модуля VELKA_INSERT_DM нельзя отменить командой U; более ранние "
                                         "изменения чертежа не отменяются.")),
              2)
        << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Отменено: PLINE"))) << r.out.toStdString();
    EXPECT_FALSE(dxfPolylineHandle(saved).isEmpty());
    EXPECT_EQ(referencesIn(saved), 1);
}

// A load that cannot open the position's drawing says the project is loaded
// without it, never that it loaded successfully.
TEST_F(SharedDrawings, LoadWithoutTheDrawingSaysSo)
{
    db.exec(QStringLiteral("insert into positions_files (position_id, content) values (%1, 'not a drawing')").arg(kPosition));
    Host a;
    ASSERT_TRUE(a.make(db));
    const HostRun r = a.run(a.load());
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Не удалось открыть чертеж позиции"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Проект %1 загружен без чертежа текущей позиции.").arg(a.projectFile)))
        << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Успешная загрузка проекта"))) << r.out.toStdString();
}

// A host holds the position's drawing while it waits; another host opens it
// read-only and is told who holds it (role, person, computer, since when). Its
// marks are written to the database; its drawing is neither saved over its
// file nor stored, and it is told why and where its edits can go. The
// holder's next drawing from the database draws the other host's mark, and
// its store holds it.
TEST_F(SharedDrawings, AHeldDrawingOpensReadOnlyElsewhereAndItsMarksReachTheHolder)
{
    storeEmptyDrawing();
    Host a, b;
    ASSERT_TRUE(a.make(db));
    ASSERT_TRUE(b.make(db));
    WaitingPipe pipe(a.dir.path());
    std::unique_ptr<QProcess> holder = startHostScript(
        a.dir.path(), a.load() + insertMark("1,2") + QStringList{"QSAVE"} + openPipe(pipe)
                          + QStringList{"VELKA_SYNC_DB_DWG", "QSAVE"} + kStoreDrawing);
    ASSERT_TRUE(holder);
    ASSERT_FALSE(idleHolder(db).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return db.scalar("select count(*) from dm_elements") == "1"; }))
        << "the holder never wrote its mark";
    ASSERT_FALSE(idleHolder(db).isEmpty());

    const QString saved = b.dir.filePath("mine.dxf");
    const HostRun rb = b.run(b.load() + insertMark("30,40") + QStringList{"QSAVE"} + kStoreDrawing
                             + QStringList{"SAVEAS", "@file " + saved});
    EXPECT_TRUE(pipe.release());
    const HostRun ra = finishHostRun(*holder);
    expectRefusedAtMost(rb, {"QSAVE"});
    expectRefusedAtMost(ra, {"QSAVE", "OPEN"});

    EXPECT_TRUE(rb.out.contains(QStringLiteral("Чертеж позиции открыт только для чтения: ") + heldByText(db)))
        << rb.out.toStdString();
    EXPECT_TRUE(rb.out.contains(QStringLiteral("Свои изменения чертежа сохраните под другим именем (SAVEAS)")));
    EXPECT_TRUE(rb.out.contains(QStringLiteral("Чертеж %1 открыт только для чтения и не сохранен.").arg(b.tmp())))
        << rb.out.toStdString();
    EXPECT_TRUE(rb.out.contains(QStringLiteral("Чертеж позиции в БД не обновлен: ") + heldByText(db)))
        << rb.out.toStdString();
    // B's edits went where it was told: the mark's row, and its drawing under another name.
    EXPECT_EQ(db.rows("select element_name from dm_elements order by element_name"),
              (QStringList{"ДМ.100", "ДМ.101"}));
    EXPECT_EQ(referencesIn(saved), 1);
    EXPECT_EQ(referencesIn(b.tmp()), 0);

    // The holder drew B's mark from the database and stored both.
    EXPECT_FALSE(ra.out.contains(QStringLiteral("только для чтения"))) << ra.out.toStdString();
    EXPECT_FALSE(ra.out.contains(QStringLiteral("не обновлен"))) << ra.out.toStdString();
    EXPECT_EQ(referencesIn(storedDrawingFile(db, scratch.path())), 2);
    // The store is logged with the person and computer beside the role.
    EXPECT_EQ(db.rows("select changed_by = current_user, changed_from from audit_log where table_name = "
                      "'positions_files' order by audit_id desc limit 1"),
              QStringList{"t|" + sql::applicationName()});
}

// A host killed while it holds the drawing frees it at once: the server ends
// its idle session, and the next host opens the drawing for writing and
// stores it.
TEST_F(SharedDrawings, AKilledHolderFreesTheDrawingAtOnce)
{
    storeEmptyDrawing();
    Host a, b, c;
    ASSERT_TRUE(a.make(db));
    ASSERT_TRUE(b.make(db));
    ASSERT_TRUE(c.make(db));
    WaitingPipe pipe(a.dir.path());
    std::unique_ptr<QProcess> holder = startHostScript(a.dir.path(), a.load() + openPipe(pipe));
    ASSERT_TRUE(holder);
    const QString pid = idleHolder(db);
    ASSERT_FALSE(pid.isEmpty());

    HostRun rb = b.run(b.load());
    ASSERT_EQ(rb.exitCode, 0) << rb.out.toStdString();
    EXPECT_TRUE(rb.out.contains(QStringLiteral("Чертеж позиции открыт только для чтения: ") + heldByText(db)))
        << rb.out.toStdString();

    ::kill(holder->processId(), SIGKILL);
    ASSERT_TRUE(holder->waitForFinished(kOutsideProgramMs)) << "the killed holder never ended";
    ASSERT_TRUE(waitUntil([&] {
        db.exec("select pg_stat_clear_snapshot()");
        return db.scalar("select count(*) from position_drawing_holds h where "
                         "drawing_hold_alive(h.backend_pid, h.held_by, h.backend_start)") == "0";
    })) << "the killed holder's hold stayed alive";

    const HostRun rc = c.run(c.load() + insertMark("5,6") + QStringList{"QSAVE"} + kStoreDrawing);
    ASSERT_EQ(rc.exitCode, 0) << rc.out.toStdString();
    EXPECT_FALSE(rc.out.contains(QStringLiteral("только для чтения"))) << rc.out.toStdString();
    EXPECT_FALSE(rc.out.contains(QStringLiteral("не обновлен"))) << rc.out.toStdString();
    EXPECT_EQ(referencesIn(storedDrawingFile(db, scratch.path())), 1);
}

// Two drawings that still meet (one made while the other host was away): the
// replace names every entity that vanishes, polylines as well as marks, keeps
// the replaced drawing in the database, and the host whose drawing it was is
// told at its next load by whom and where its drawing is kept.
TEST_F(SharedDrawings, AReplaceNamesWhatVanishesAndTellsTheReplacedHost)
{
    storeEmptyDrawing();
    Host a, b;
    ASSERT_TRUE(a.make(db));
    ASSERT_TRUE(b.make(db));
    HostRun r = a.run(a.load() + kPolyline + QStringList{"QSAVE"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    r = b.run(b.load() + QStringList{"PLINE", "500,500", "600,500", "600,600", ""} + insertMark("30,40")
              + QStringList{"QSAVE"} + kStoreDrawing);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QByteArray byB = QByteArray::fromHex(db.scalar("select encode(content, 'hex') from positions_files").toLatin1());

    r = a.run(a.load() + QStringList{QStringLiteral("@dialog click Сохранить в БД"), QStringLiteral("@dialog click Заменить в БД")});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Из чертежа в БД пропадут элементы: ДМ.100."))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Из чертежа в БД пропадут объекты чертежа: полилиния (слой 0; 500,500 – "
                                              "600,600).")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Чертеж позиции в БД заменен вашим чертежом. Замененный чертеж сохранен в "
                                              "БД (positions_files_replaced, replaced_id 1)")))
        << r.out.toStdString();
    EXPECT_FALSE(dxfPolylineHandle(storedDrawingFile(db, scratch.path())).isEmpty());
    EXPECT_EQ(QByteArray::fromHex(db.scalar("select encode(content, 'hex') from positions_files_replaced").toLatin1()), byB);

    r = b.run(b.load());
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Чертеж позиции в БД, который был у вас, заменил пользователь %1 ")
                                   .arg(personText(db.srv().user, sql::applicationName()))))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Он сохранен в БД (positions_files_replaced, replaced_id 1); ваш чертеж "
                                              "сохранен как %1.")
                                   .arg(b.tmp("positionID1000.1.dwg"))))
        << r.out.toStdString();
    EXPECT_EQ(readFileBytes(b.tmp("positionID1000.1.dwg")), byB);
    // Told once: the next load has nothing to tell.
    r = b.run(b.load());
    EXPECT_FALSE(r.out.contains(QStringLiteral("который был у вас"))) << r.out.toStdString();
}

// A holder whose host stays open (its user gone home): the administrator's
// host takes the drawing over and stores it; the holder is told at its next
// command who took it and what to do, and from then on its drawing writes
// nothing but new marks to the database.
TEST_F(SharedDrawings, ATakenOverHolderIsToldAtItsNextCommand)
{
    // Whether the drawing's document is asked about first depends on how it was opened.
    const QStringList kStoreAskedOrNot{"VELKA_SYNC_DWG_DB", "@dialog? click Yes", "Dwg"};
    storeEmptyDrawing();
    Host a, b;
    ASSERT_TRUE(a.make(db));
    ASSERT_TRUE(b.make(db));
    WaitingPipe pipe(a.dir.path());
    std::unique_ptr<QProcess> holder = startHostScript(
        a.dir.path(), a.load() + insertMark("1,2") + QStringList{"QSAVE"} + openPipe(pipe)
                          + QStringList{"VELKA_SYNC_DB_DWG", "VELKA_SYNC_DWG_DB", "@dialog? click Yes", "Drawing"}
                          + kStoreAskedOrNot);
    ASSERT_TRUE(holder);
    const QString formerHolder = idleHolder(db);
    ASSERT_FALSE(formerHolder.isEmpty());
    const QString storedBefore = db.scalar("select md5(content) from positions_files");

    // The administrator's host stays open while the former holder goes on:
    // its hold is alive when the former holder is told.
    QTemporaryDir takerPipeFolder;
    WaitingPipe takerPipe(takerPipeFolder.path());
    std::unique_ptr<QProcess> taker =
        startHostScript(b.dir.path(), b.load() + QStringList{"VELKA_TAKE_DRAWING", QStringLiteral("Да")}
                                          + insertMark("30,40") + QStringList{"QSAVE"} + kStoreAskedOrNot
                                          + openPipe(takerPipe));
    ASSERT_TRUE(taker);
    ASSERT_TRUE(waitUntil([&] {
        const QString holderNow = idleHolderNow(db);
        return db.scalar("select md5(content) from positions_files") != storedBefore && !holderNow.isEmpty()
               && holderNow != formerHolder;
    })) << "the administrator never stored the drawing and held it";
    EXPECT_TRUE(pipe.release());
    const HostRun ra = finishHostRun(*holder);
    EXPECT_TRUE(takerPipe.release());
    const HostRun rb = finishHostRun(*taker);
    expectRefusedAtMost(rb, {"QSAVE", "OPEN"});
    expectRefusedAtMost(ra, {"QSAVE", "OPEN"});

    EXPECT_TRUE(rb.out.contains(QStringLiteral("Чертеж позиции редактирует пользователь %1")
                                    .arg(personText(db.srv().user, sql::applicationName()))))
        << rb.out.toStdString();
    EXPECT_TRUE(rb.out.contains(QStringLiteral("Чертеж позиции забран у пользователя %1").arg(db.srv().user)))
        << rb.out.toStdString();
    EXPECT_TRUE(rb.out.contains(QStringLiteral("записан в БД"))) << rb.out.toStdString();

    EXPECT_TRUE(ra.out.contains(QStringLiteral("Чертеж позиции больше не удерживается этой программой: его забрал ")
                                + QStringLiteral("пользователь %1").arg(personText(db.srv().user, sql::applicationName()))))
        << ra.out.toStdString();
    EXPECT_TRUE(ra.out.contains(QStringLiteral("Свои изменения чертежа сохраните под другим именем (SAVEAS)")));
    EXPECT_TRUE(ra.out.contains(QStringLiteral("эта команда в БД ничего не записывает"))) << ra.out.toStdString();
    EXPECT_TRUE(ra.out.contains(QStringLiteral("Чертеж позиции в БД не обновлен"))) << ra.out.toStdString();
    EXPECT_FALSE(ra.out.contains(QStringLiteral("Записано в базу данных блоков"))) << ra.out.toStdString();
    // The stored drawing is the one the administrator stored: his mark alone.
    EXPECT_EQ(referencesIn(storedDrawingFile(db, scratch.path())), 1);
    EXPECT_EQ(db.scalar("select count(*) from dm_elements"), "2");
}

// A user who may only read keeps the advisory lock the holds once used from
// psql: the administrator's host loads the project, inserts a mark and stores
// the drawing all the same.
TEST_F(SharedDrawings, AReadersAdvisoryLockBlocksNoStore)
{
    storeEmptyDrawing();
    const QString reader = QStringLiteral("velka_lock_reader_%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(TestDatabase::execMaintenance(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'secret'").arg(reader)));
    db.exec(QStringLiteral("GRANT CONNECT ON DATABASE \"%1\" TO %2; GRANT SELECT ON ALL TABLES IN SCHEMA public TO %2")
                .arg(db.name(), reader));
    const QByteArray info = QStringLiteral("hostaddr=%1 port=%2 dbname='%3' user='%4' password='secret'")
                                .arg(db.srv().host, db.srv().port, db.name(), reader)
                                .toUtf8();
    PGconn* psql = PQconnectdb(info.constData());
    ASSERT_EQ(PQstatus(psql), CONNECTION_OK);
    EXPECT_TRUE(sql::exec(psql, QStringLiteral("SELECT pg_advisory_lock(hashtext('position_drawings'), %1)").arg(kPosition))
                    .tuplesOk());

    Host a;
    ASSERT_TRUE(a.make(db));
    const HostRun ra = a.run(a.load() + insertMark("5,6") + QStringList{"QSAVE"} + kStoreDrawing);
    PQfinish(psql);
    db.exec(QStringLiteral("DROP OWNED BY %1").arg(reader));
    TestDatabase::execMaintenance(QStringLiteral("DROP ROLE %1").arg(reader));
    ASSERT_EQ(ra.exitCode, 0) << ra.out.toStdString();
    EXPECT_FALSE(ra.out.contains(QStringLiteral("только для чтения"))) << ra.out.toStdString();
    EXPECT_FALSE(ra.out.contains(QStringLiteral("не обновлен"))) << ra.out.toStdString();
    EXPECT_EQ(referencesIn(storedDrawingFile(db, scratch.path())), 1);
}
