// The command line as a CAD user types into it, driven with keys and clicks on
// the real window: Enter takes the default a keyword prompt shows, keywords
// are matched as typed (case, beginnings, look-alike letters), Tab completes a
// command name, the completion list goes when a command starts so the first
// click reaches the drawing, the input is empty after a command, what a
// command draws shows while it still asks, and the title names what is worked on.
// With VELKA_SCREENSHOTS set to a folder, the window is saved there as PNGs.

#include "support/ElementDrawing.h"
#include "support/HostDocument.h"
#include "support/HostProject.h"
#include "support/OutsideProgramWait.h"
#include "support/PaintCount.h"
#include "support/PositionDrawing.h"
#include "support/ScopedPassFile.h"
#include "support/TestDatabase.h"
#include "support/TwoPositionProject.h"

#include "cadhost/DrawingView.h"
#include "app/CommandTable.h"
#include "core/PositionDocuments.h"
#include "core/ProjectContext.h"
#include "hostui/HostCommandLine.h"
#include "hostui/HostCommandRunner.h"
#include "hostui/HostDrawingCommands.h"
#include "hostui/HostEditCommands.h"
#include "hostui/HostMainWindow.h"
#include "nrxdbgate/NcDbCurves.h"
#include "nrxhostgate/edcommandstack.h"
#include "nrxhostgate/edprompts.h"
#include "nrxhostgate/hostoutput.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QImage>
#include <QCompleter>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <functional>
#include <memory>

namespace {

// Typed key by key; letters outside Latin-1 carry their text as a keyboard's do.
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // keyClick takes a char, and toLatin1() has no value for a Cyrillic letter such as "ч".
        // Those letters therefore go as an unknown key whose event text is the letter itself.
        if (c.unicode() < 128)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Does nothing unless the variable names a folder that exists or can be created, so tests may call
// it freely and pass without it.
void screenshot(QWidget* widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("VELKA_SCREENSHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Runs a test against a real main window with the edit and drawing commands registered on its
// view. A test types through runTyped and then looks at the input, the log, the view or the
// drawing database. Tests put their own commands in the group CMDLINETEST, which TearDown removes.
class CommandLineWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the window is built: user settings then live in the temporary folder,
        // so saved settings of the person running the tests neither change the result nor get
        // overwritten.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        window = std::make_unique<HostMainWindow>();
        window->resize(1000, 700);
        window->show();
        // Clicks and world-to-screen conversions need a window that is laid out and on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The commands work on this window's view, so they are registered after it exists and
        // unregistered in TearDown before it is destroyed.
        registerHostEditCommands(window->drawingView());
        registerHostDrawingCommands(window->drawingView());
        window->useCommandLineInput();
        window->activateWindow();
        input()->setFocus();
        // Drops what start-up wrote, so log() holds only the output of the test itself.
        HostOutput::instance().clearLog();
    }
    void TearDown() override
    {
        // Removing the whole group covers whatever commands a test added, also when it stopped
        // early at a failed ASSERT.
        GetCommandStack()->removeGroup(L"CMDLINETEST");
        unregisterHostDrawingCommands();
        unregisterHostEditCommands();
        window.reset();
    }

    QLineEdit* input() const { return window->commandLine()->input(); }
    DrawingView* view() const { return window->drawingView(); }
    // Rounds to a whole pixel, so a click made here can come back as a world point a fraction of a
    // unit off; tests compare such points with a tolerance.
    QPoint screenAt(double x, double y) const { return view()->worldToScreen(x, y).toPoint(); }
    QString log() const { return window->commandLine()->logView()->toPlainText(); }

    // Types a command and Enter; each step runs once a prompt of the command waits
    // (it answers that prompt). Returns when the command has ended.
    void runTyped(const QString& command, std::deque<std::function<void()>> steps)
    {
        // The Return key below runs the command inside keyClick, which comes back only when the
        // command ends. Answers therefore have to come from a timer, started beforehand, that
        // fires in the event loop the prompt runs while it waits.
        QTimer timer;
        timer.setInterval(30);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // A tick between prompts does nothing, so a step is not spent before the command asks.
            // The next tick, 30 ms later, looks again.
            if (steps.empty() || !window->commandLine()->isWaiting())
                return;
            // Copied and removed before it runs: a step can let the event loop turn, and a tick
            // during that time must not run the same step twice.
            auto step = steps.front();
            steps.pop_front();
            step();
        });
        timer.start();
        typeText(input(), command);
        QTest::keyClick(input(), Qt::Key_Return);
        timer.stop();
        // Steps left over mean the command asked fewer questions than expected. The opposite case
        // is not caught here: a prompt with no step left goes on waiting, so a list of steps must
        // lead the command to its end.
        EXPECT_TRUE(steps.empty()) << command.toStdString() << ": steps left";
    }
    std::function<void()> typed(const QString& text)
    {
        // The text is captured by value because the step runs later, from the timer. With an empty
        // text the step is a bare Enter.
        return [this, text] {
            typeText(input(), text);
            QTest::keyClick(input(), Qt::Key_Return);
        };
    }
    std::function<void()> escape()
    {
        return [this] { QTest::keyClick(input(), Qt::Key_Escape); };
    }

    // Declared before the window, so the folder with the settings outlives it.
    QTemporaryDir settingsDir;
    HostDocument doc;
    std::unique_ptr<HostMainWindow> window;
};

// Result of the last keyword prompt. These are globals because the command handler is a plain
// function pointer and cannot carry captures back to the test.
int g_status = 0;
QString g_keyword;

// Registers a command that asks for one keyword and leaves the status and the answer in g_status
// and g_keyword. The handler takes its prompt from the static data below, so a command must be run
// before the next one is added.
void addKeywordCommand(const wchar_t* name, const wchar_t* keywords, const wchar_t* prompt)
{
    struct Asked {
        std::wstring keywords, prompt;
    };
    // Static, because the handler reads the strings when the command is run, after this function
    // has returned.
    static std::map<std::wstring, Asked> asked;
    asked[name] = {keywords, prompt};
    const std::wstring local = name;
    const std::wstring global = L"_" + local;
    // Name of the command added last. The handler has no way to learn which command started it, so
    // it looks up this one: once KWGUILLEMETS is added, KWYESNO would ask the guillemets prompt
    // too.
    static std::wstring current;
    GetCommandStack()->addCommand(L"CMDLINETEST", global.c_str(), local.c_str(), NCRX_CMD_MODAL, [] {
        const Asked& a = asked[current];
        // Starts as an empty string, so it can be converted below even when the prompt ends
        // without a keyword.
        wchar_t answer[NCED_MAX_INPUT] = L"";
        ncedInitGet(0, a.keywords.c_str());
        g_status = ncedGetKword(a.prompt.c_str(), answer);
        g_keyword = QString::fromWCharArray(answer);
    });
    current = name;
}

} // namespace

TEST_F(CommandLineWindow, EnterTakesTheDefaultTheKeywordPromptShows)
{
    addKeywordCommand(L"KWYESNO", L"Да Нет _ Yes No", L"Выполнять циклическую вставку [Да/Нет] <Да>");
    g_status = 0;
    runTyped(QStringLiteral("KWYESNO"), {[this] {
                 screenshot(window.get(), QStringLiteral("keyword-prompt-waiting"));
                 QTest::keyClick(input(), Qt::Key_Return);
             }});
    // Enter on an empty line chose Да from the prompt text; what comes back is its global partner,
    // Yes.
    EXPECT_EQ(g_status, RTNORM);
    EXPECT_EQ(g_keyword, QStringLiteral("Yes"));
    // A default in guillemets is taken alike; a prompt without one gives RTNONE as before.
    addKeywordCommand(L"KWGUILLEMETS", L"Текущая Выбор _ Current Select", L"Позиция [Текущая/Выбор] ‹Выбор›: ");
    runTyped(QStringLiteral("KWGUILLEMETS"), {[this] { QTest::keyClick(input(), Qt::Key_Return); }});
    EXPECT_EQ(g_status, RTNORM);
    // The default here is the second keyword, so taking the first of the list would give Current
    // and fail.
    EXPECT_EQ(g_keyword, QStringLiteral("Select"));
    addKeywordCommand(L"KWNODEFAULT", L"Да Нет _ Yes No", L"Продолжить [Да/Нет]: ");
    runTyped(QStringLiteral("KWNODEFAULT"), {[this] { QTest::keyClick(input(), Qt::Key_Return); }});
    EXPECT_EQ(g_status, RTNONE);
}

// A narrow command line wraps a keyword prompt between whole option lists, never inside one
// ("[Да/" | "Нет] ‹Да›").
TEST(CommandLinePrompt, AnOptionListWrapsOnlyAsAWhole)
{
    // The list holds both slashes and a space inside "Не сохранять", two places where a line could
    // otherwise be broken.
    const QString prompt = QStringLiteral("Сохранить изменения в позиции перед закрытием чертежа "
                                          "[Да/Нет/Не сохранять] ‹Да›: ");
    // The helper may only add word joiners (U+2060) and turn spaces into no-break spaces. Undoing
    // both must give the prompt back letter for letter.
    QString shown = promptWithWholeOptionGroups(prompt);
    EXPECT_EQ(prompt, shown.remove(QChar(0x2060)).replace(QChar(QChar::Nbsp), QLatin1Char(' ')));
    const QFont font;
    // Measured with the same font the layout uses, otherwise the widths tried would not match
    // where lines really end.
    const QFontMetricsF metrics(font);
    // Widths that end a line at each character of the option list and around it.
    const qreal whole = metrics.horizontalAdvance(prompt);
    // Starts at the width of the option list with its trailing space, since a narrower line could
    // not hold the list whole, and stops before the prompt fits on one line. The step is about one
    // character, so the line end moves through the text around the list.
    for (qreal width = metrics.horizontalAdvance(QStringLiteral("[Да/Нет/Не сохранять] ")); width < whole;
         width += metrics.averageCharWidth()) {
        QTextLayout layout(promptWithWholeOptionGroups(prompt), font);
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set before the next createLine(), which begins where this line
            // ends.
            line.setLineWidth(width);
            lines << layout.text().mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        // A list split between lines leaves "[Да/" with an opening bracket and no closing one, so
        // the counts differ on that line.
        for (const QString& line : lines)
            EXPECT_EQ(line.count(QLatin1Char('[')), line.count(QLatin1Char(']')))
                << width << ": " << lines.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(CommandLineWindow, KeywordsAreMatchedAsACadUserTypesThem)
{
    // The second keyword begins with a Latin "a", as the prompt prints it.
    addKeywordCommand(L"KWSYNC", L"Чертеж aттрибуты-по-Позиции Аттрибуты-по-чертежу _ Dwg Position Drawing",
                      L"Синхронизировать [Чертеж/aттрибуты-по-Позиции/Аттрибуты-по-чертежу]  <aттрибуты-по-Позиции>");
    struct Case {
        QString typed, keyword;
    };
    // The two long keywords share "аттрибуты-по-" and part at the next letter, п or ч, so a
    // beginning must reach that letter to be unique. The first case also has a single т where the
    // keyword has two, and the last one gives the global name after an underscore.
    for (const Case& c : {Case{QStringLiteral("атрибуты-по-позиции"), QStringLiteral("Position")},
                          Case{QStringLiteral("АТТРИБУТЫ-ПО-П"), QStringLiteral("Position")},
                          Case{QStringLiteral("аттрибуты-по-ч"), QStringLiteral("Drawing")},
                          Case{QStringLiteral("ч"), QStringLiteral("Dwg")},
                          // A Cyrillic first letter for the keyword printed with a Latin one.
                          Case{QStringLiteral("аттрибуты-по-Позиции"), QStringLiteral("Position")},
                          Case{QStringLiteral("_drawing"), QStringLiteral("Drawing")}}) {
        // Several cases expect Position; without clearing, the answer of the case before could
        // pass for this one.
        g_keyword.clear();
        runTyped(QStringLiteral("KWSYNC"), {typed(c.typed)});
        EXPECT_EQ(g_status, RTNORM) << c.typed.toStdString();
        EXPECT_EQ(g_keyword, c.keyword) << c.typed.toStdString();
    }
    // Ambiguous or unknown: asked again, with the choices named.
    HostOutput::instance().clearLog();
    // The first two answers are refused and the prompt comes back, so the command needs three
    // steps. Escape is what ends it, with RTCAN.
    runTyped(QStringLiteral("KWSYNC"), {typed(QStringLiteral("а")), typed(QStringLiteral("что-то")), escape()});
    EXPECT_EQ(g_status, RTCAN);
    // The full list belongs to the answer for an unknown word. The ambiguous "а" gets a message
    // naming just the two keywords it fits, without Чертеж.
    const QString choices = QStringLiteral("Введите одно из: Чертеж, aттрибуты-по-Позиции, Аттрибуты-по-чертежу (или начало слова).");
    EXPECT_TRUE(log().contains(QStringLiteral("«а» подходит к нескольким вариантам: aттрибуты-по-Позиции, "
                                              "Аттрибуты-по-чертежу. Введите больше букв.")))
        << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("Нет такого варианта: «что-то». ") + choices));
    screenshot(window.get(), QStringLiteral("keyword-choices-listed"));
}

TEST_F(CommandLineWindow, ZoomTakesItsRussianKeywordsAndEnterForTheExtents)
{
    addPolyline(doc.db, {NcGePoint2d(0, 0), NcGePoint2d(200, 100)});
    view()->zoomExtents();
    // The view to return to. It is compared exactly, so ZOOM must arrive at the same transform as
    // zoomExtents().
    const QTransform extents = view()->worldTransform();
    // The full word, a beginning of it, and an empty text, which is a bare Enter.
    for (const QString& answer : {QStringLiteral("Границы"), QStringLiteral("гр"), QString()}) {
        // Moves the view off the extents first. Otherwise a ZOOM that did nothing would still
        // leave the expected transform; the ASSERT makes sure the view did move.
        view()->zoomBy(4);
        ASSERT_NE(view()->worldTransform(), extents);
        runTyped(QStringLiteral("ZOOM"), {typed(answer)});
        EXPECT_EQ(view()->worldTransform(), extents) << answer.toStdString();
    }
    // A number at the same prompt is a scale, not a keyword: the view changes and no complaint
    // about an unknown choice appears in the log.
    runTyped(QStringLiteral("ZOOM"), {typed(QStringLiteral("2"))});
    EXPECT_NE(view()->worldTransform(), extents);
    EXPECT_FALSE(log().contains(QStringLiteral("Нет такого варианта"))) << log().toStdString();
}

TEST_F(CommandLineWindow, TabCompletesTheCommandNameAndKeepsTheFocus)
{
    typeText(input(), QStringLiteral("pli"));
    // Tab would normally hand the focus to another widget. Here it must fill in the name, in
    // capitals though "pli" was typed small, and leave the cursor in the input.
    QTest::keyClick(input(), Qt::Key_Tab);
    EXPECT_EQ(input()->text(), QStringLiteral("PLINE"));
    EXPECT_TRUE(input()->hasFocus());
    // The completed name was not run, so it is still in the input and would end up in front of the
    // next text typed.
    input()->clear();
    // What is typed out in full comes first, then the shorter names.
    typeText(input(), QStringLiteral("u"));
    QTest::keyClick(input(), Qt::Key_Tab);
    EXPECT_EQ(input()->text(), QStringLiteral("U"));
    input()->clear();
    typeText(input(), QStringLiteral("zo"));
    QTest::keyClick(input(), Qt::Key_Tab);
    EXPECT_EQ(input()->text(), QStringLiteral("ZOOM"));
    screenshot(window.get(), QStringLiteral("tab-completed"));
    input()->clear();
}

TEST_F(CommandLineWindow, TheFirstClickAfterStartingPlineIsItsFirstPoint)
{
    // Gives zoomExtents() something to fit, so the points clicked below lie inside the view. It
    // also makes the drawn polyline the second entity.
    addPolyline(doc.db, {NcGePoint2d(0, 0), NcGePoint2d(100, 100)});
    view()->zoomExtents();
    QAbstractItemView* popup = input()->completer()->popup();
    runTyped(QStringLiteral("PLINE"),
             {[&] {
                  // The list of names closed when the command started: the click reaches the drawing.
                  EXPECT_FALSE(popup->isVisible());
                  QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, screenAt(20, 70));
              },
              [&] { QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, screenAt(60, 30)); },
              [&] {
                  screenshot(window.get(), QStringLiteral("pline-two-clicks"));
                  // Enter at the third prompt finishes the polyline with the two points it has.
                  QTest::keyClick(input(), Qt::Key_Return);
              }});
    EXPECT_TRUE(input()->text().isEmpty());
    QVector<NcGePoint2d> points;
    {
        // The drawn polyline is the second one of the drawing.
        NcDbBlockTableRecord* space = nullptr;
        ASSERT_EQ(ncdbOpenNcDbObject(space, doc.db->currentSpaceId(), NcDb::kForRead), Nc::eOk);
        const auto ids = space->entityIds();
        // Closed as soon as the ids are copied, so the ASSERT on their number can leave the test
        // without an object still open.
        space->close();
        ASSERT_EQ(ids.size(), 2u);
        NcDbPolyline* pl = nullptr;
        ASSERT_EQ(ncdbOpenNcDbObject(pl, ids[1], NcDb::kForRead), Nc::eOk);
        for (unsigned i = 0; i < pl->numVerts(); ++i) {
            NcGePoint2d p;
            pl->getPointAt(i, p);
            points << p;
        }
        pl->close();
    }
    ASSERT_EQ(points.size(), 2);
    // One unit of tolerance, because the click landed on a whole pixel and not exactly on the
    // world point.
    EXPECT_NEAR(points[0].x, 20, 1);
    EXPECT_NEAR(points[0].y, 70, 1);
    EXPECT_NEAR(points[1].x, 60, 1);
    EXPECT_NEAR(points[1].y, 30, 1);
}

TEST_F(CommandLineWindow, TheInputIsEmptyAfterACommandAndItsAnswers)
{
    runTyped(QStringLiteral("ZOOM"), {typed(QStringLiteral("2"))});
    EXPECT_TRUE(input()->text().isEmpty());
    EXPECT_FALSE(input()->completer()->popup()->isVisible());
    addKeywordCommand(L"KWLAST", L"Да Нет _ Yes No", L"Ответ [Да/Нет] <Нет>");
    // Typed in small letters and against the default Нет, so Yes shows that the answer was taken
    // and not the default.
    runTyped(QStringLiteral("KWLAST"), {typed(QStringLiteral("да"))});
    EXPECT_EQ(g_keyword, QStringLiteral("Yes"));
    EXPECT_TRUE(input()->text().isEmpty());
}

TEST_F(CommandLineWindow, WhatACommandDrawsShowsWhileItStillAsks)
{
    // Static so that the captureless command handler can reach it. It points to a local object and
    // is set back to null at the end of the test.
    static PaintCount* counter = nullptr;
    PaintCount count(view());
    counter = &count;
    addPolyline(doc.db, {NcGePoint2d(0, 0), NcGePoint2d(100, 100)});
    view()->zoomExtents();
    // Waits for the drawing's own first paint, so it is not taken for the paint of a mark later.
    ASSERT_TRUE(QTest::qWaitFor([] { return counter->paints() > 0; }, kOutsideProgramMs))
        << "the view never drew the drawing";
    static NcDbDatabase* db = nullptr;
    db = doc.db;
    // A mark placed at each point, as the element insertion does, while the next point is asked.
    GetCommandStack()->addCommand(L"CMDLINETEST", L"_MARKS", L"MARKS", NCRX_CMD_MODAL, [] {
        // Escape makes the prompt return something other than RTNORM, which ends the loop and the
        // command.
        ads_point at;
        while (ncedGetPoint(nullptr, L"\nТочка вставки:", at) == RTNORM) {
            // A short diagonal around the point: for the click at (30, 60) it runs from (27, 57)
            // to (33, 63).
            addPolyline(db, {NcGePoint2d(at[0] - 3, at[1] - 3), NcGePoint2d(at[0] + 3, at[1] + 3)});
            // Reset after the mark is added, so a count above zero means the view painted again
            // with the mark already in the drawing.
            counter->reset();
        }
    });
    // -1 tells a step that never ran from a view that was not painted, which would give 0.
    int paintsWhileAsking = -1;
    runTyped(QStringLiteral("MARKS"), {[&] { QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, screenAt(30, 60)); },
                                       [&] {
                                           // The mark placed is drawn while the next point is asked.
                                           (void)QTest::qWaitFor([] { return counter->paints() > 0; }, kOutsideProgramMs);
                                           // The count is stored here and checked after the
                                           // command. The step goes on to Escape even if nothing
                                           // was painted, because the command would otherwise keep
                                           // waiting.
                                           paintsWhileAsking = counter->paints();
                                           screenshot(window.get(), QStringLiteral("mark-drawn-while-asking"));
                                           QTest::keyClick(input(), Qt::Key_Escape);
                                       }});
    EXPECT_GT(paintsWhileAsking, 0);
    counter = nullptr;
}

// The module's own insertion on a real database: a loaded project's position
// drawing in the window, VELKA_INSERT_DM started by typing, a click places the
// first mark, and while the next point is asked the mark is on the screen, in
// the drawing and in the database.
TEST_F(CommandLineWindow, AMarkOfTheRealInsertionShowsWhileTheNextPointIsAsked)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    insertTwoPositionProject(db);
    QTemporaryDir dir;
    const QString projectFile = writeHostProject(db, dir.path(), 1000);
    ASSERT_FALSE(projectFile.isEmpty());
    ScopedPassFile passFile(dir.filePath("pgpass"));

    ProjectContext& ctx = projectContext();
    // The context is the module's one: put back what the test changes.
    struct Restore {
        // Puts the shared context back when the test ends, also when an ASSERT leaves it early. It
        // is created after the database and the folder, so its destructor runs before theirs and
        // the connection is closed while the database still exists.
        ProjectContext& ctx;
        ProjectContext saved;
        explicit Restore(ProjectContext& c) : ctx(c)
        {
            saved.SQLHost = c.SQLHost, saved.SQLPort = c.SQLPort, saved.SQLUser = c.SQLUser, saved.SQLPass = c.SQLPass;
            saved.SQLDatabase = c.SQLDatabase, saved.ModuleDir = c.ModuleDir, saved.PositionID = c.PositionID;
        }
        ~Restore()
        {
            // The document is found by the path in the context, so it has to be closed before that
            // path is cleared below.
            if (NcApDocument* open = findOpenDocument(ctx.PositionDrawingPath))
                ncDocManagerPtr()->closeDocument(open);
            // With no host set, the reconnect drops the old connection without opening another;
            // the saved settings are filled in after that.
            ctx.SQLHost.clear();
            ctx.reconnect();  // closes the connection: the database is about to go
            ctx.Connected = false;
            ctx.SQLHost = saved.SQLHost, ctx.SQLPort = saved.SQLPort, ctx.SQLUser = saved.SQLUser, ctx.SQLPass = saved.SQLPass;
            ctx.SQLDatabase = saved.SQLDatabase, ctx.ModuleDir = saved.ModuleDir, ctx.PositionID = saved.PositionID;
            ctx.PositionDrawingPath.clear();
            ctx.PositionDrawingOpen = false;
        }
    } restore(ctx);
    ctx.ModuleDir = QStringLiteral(VELKA_MODULE_DIR "/");
    ctx.loadProjectFile(projectFile);
    // The rest needs both results of loading: a connection, and the position's drawing as the
    // current document.
    ASSERT_TRUE(ctx.Connected) << log().toStdString();
    ASSERT_EQ(currentDocumentFileName(), ctx.PositionDrawingPath) << log().toStdString();
    // Only the insertion is taken from the module's table, with its own flags and handler. It goes
    // into the group of the tests, so TearDown removes it.
    for (const CommandEntry& entry : commandTable()) {
        if (QLatin1String(entry.name) != QLatin1String("VELKA_INSERT_DM"))
            continue;
        const std::wstring local = QString::fromLatin1(entry.name).toStdWString();
        GetCommandStack()->addCommand(L"CMDLINETEST", (L"_" + local).c_str(), local.c_str(), commandFlags(entry),
                                      entry.handler);
    }
    // Loading made the position's drawing current, so this is its database and not that of the
    // document the fixture holds.
    NcDbDatabase* drawing = ncDocManagerPtr()->curDocument()->database();
    addPolyline(drawing, {NcGePoint2d(0, 0), NcGePoint2d(100, 100)});
    // Created before the zoom, so that the paint the zoom causes is counted.
    PaintCount painted(view());
    view()->zoomExtents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return painted.paints() > 0; }, kOutsideProgramMs))
        << "the view never drew the zoomed drawing";

    const QPoint at = screenAt(30, 60);
    // A square of 25 by 25 pixels with the click in its middle: 12 on either side and the pixel
    // itself.
    const QRect around(at - QPoint(12, 12), QSize(25, 25));
    // Taken after the zoomed view was drawn. An earlier picture would differ from the later ones
    // even with no mark placed.
    const QImage before = view()->grab(around).toImage();
    int changedPixels = -1, referencesWhileAsking = -1;
    QStringList rowsWhileAsking;
    runTyped(QStringLiteral("VELKA_INSERT_DM"),
             {typed(QStringLiteral("Да")), [this] { QTest::keyClick(input(), Qt::Key_Return); },
              [&] { QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, at); },
              [&] {
                  // The mark is drawn while the next point is asked.
                  (void)QTest::qWaitFor(
                      [&] {
                          const QImage after = view()->grab(around).toImage();
                          // Counted afresh at each try, so differences do not add up over repeated
                          // looks at the same picture.
                          changedPixels = 0;
                          for (int y = 0; y < before.height() && y < after.height(); ++y)
                              for (int x = 0; x < before.width() && x < after.width(); ++x)
                                  changedPixels += before.pixel(x, y) != after.pixel(x, y);
                          return changedPixels > 10;
                      },
                      kOutsideProgramMs);
                  // Read before Escape, while the command still waits, so the reference and the
                  // row are shown to exist before the command ends.
                  referencesWhileAsking = int(modelSpaceReferences(drawing).size());
                  rowsWhileAsking = db.rows("select element_name, round(x), round(y) from dm_elements");
                  screenshot(window.get(), QStringLiteral("real-insertion-mark-while-asking"));
                  QTest::keyClick(input(), Qt::Key_Escape);
              }});
    EXPECT_GT(changedPixels, 10) << log().toStdString();
    EXPECT_EQ(referencesWhileAsking, 1) << log().toStdString();
    ASSERT_EQ(rowsWhileAsking.size(), 1) << log().toStdString();
    // A row is one string with its columns joined by "|", so the check covers the rounded point
    // and leaves the element's name open.
    EXPECT_TRUE(rowsWhileAsking[0].endsWith(QStringLiteral("|30|60"))) << rowsWhileAsking[0].toStdString();
    // The command line shows the prompts and the names, not what is sent to the server.
    EXPECT_FALSE(log().contains(QStringLiteral("INSERT INTO"), Qt::CaseInsensitive)) << log().toStdString();
}

TEST_F(CommandLineWindow, TheTitleNamesProjectPositionAndDrawing)
{
    const QString drawing = QString::fromStdWString(doc.doc->docTitle());
    EXPECT_TRUE(window->windowTitle().contains(drawing)) << window->windowTitle().toStdString();
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("cadhost")));
    // A context of its own, not the module's shared one: the title needs just these fields, and no
    // connection or file is opened for it.
    ProjectContext ctx;
    ctx.ProjectName = QStringLiteral("Дорога");
    ctx.ProjectFilePath = settingsDir.filePath(QStringLiteral("doroga.velka"));
    ctx.PositionID = 12;
    ctx.PositionName = QStringLiteral("ПК 10");
    ctx.PositionDrawingPath = settingsDir.filePath(QStringLiteral("temp/positionID12.dwg"));
    ctx.showInHostWindow();
    // Project and position come first, ahead of the drawing's name, which is checked again below.
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Проект «Дорога», позиция «ПК 10» — ")))
        << window->windowTitle().toStdString();
    // The closing question names the position, not its working file.
    EXPECT_EQ(window->property("drawingSubjects").toMap(),
              (QVariantMap{{ctx.PositionDrawingPath, QStringLiteral("чертеже позиции «ПК 10»")}}));
    EXPECT_TRUE(window->windowTitle().contains(drawing));
    screenshot(window.get(), QStringLiteral("title-project-position-drawing"));
    // The drawing path stays set on purpose of the check below: with no position chosen, the title
    // says so and the map of subjects is empty even though a path is there.
    ctx.PositionID = -1;
    ctx.PositionName.clear();
    ctx.showInHostWindow();
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Проект «Дорога», позиция не выбрана — ")));
    EXPECT_TRUE(window->property("drawingSubjects").toMap().isEmpty());
    window->setProperty("moduleContext", QString());
}
