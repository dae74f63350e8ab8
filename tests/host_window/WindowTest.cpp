// The host window's guidance: clicks that answer prompts (with object snaps),
// the coordinates in the status bar, completion of command names, the menus
// built from the registered commands, palettes placed at a usable width and
// where the user left them, Qt's texts in Russian, dialogs kept within the
// screen, and the drawing left as drawn while the command line shows a line.

#include "support/HostDocument.h"
#include "support/OutsideProgramWait.h"
#include "support/PaintCount.h"
#include "support/PositionDrawing.h"

#include "cadhost/DrawingView.h"
#include "app/CommandTable.h"
#include "docbar/hostuipaletteset.h"
#include "docbar/paletteplacement.h"
#include "hostui/HostApplicationSetup.h"
#include "hostui/HostCommandLine.h"
#include "hostui/HostCommandRunner.h"
#include "hostui/HostDrawingCommands.h"
#include "hostui/HostEditCommands.h"
#include "hostui/HostMainWindow.h"
#include "hostui/HostMenus.h"
#include "hostui/HostScriptRunner.h"
#include "hostui/HostWindowGuidance.h"
#include "nrxhostgate/edcommandstack.h"
#include "nrxhostgate/edprompts.h"
#include "nrxhostgate/hostoutput.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMap>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QAbstractItemView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

#include <memory>

namespace {

class HostWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        window = std::make_unique<HostMainWindow>();
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        registerHostEditCommands(window->drawingView());
        window->useCommandLineInput();
    }
    void TearDown() override
    {
        unregisterHostEditCommands();
        window.reset();
    }
public:
    DrawingView* view() const { return window->drawingView(); }
    QPoint screenAt(double x, double y) const { return view()->worldToScreen(x, y).toPoint(); }

    QTemporaryDir settingsDir;
    HostDocument doc;
    std::unique_ptr<HostMainWindow> window;
};

HostWindow* g_window = nullptr;
ads_point g_point;
int g_status = 0;
std::int64_t g_picked = 0;

// Whether the window has laid `view` out beside the dock, where the dock is not.
bool laidOutBeside(const QWidget* view, const QDockWidget* dock)
{
    const QWidget* window = dock->parentWidget();
    if (!window || !dock->isVisible() || dock->geometry().isEmpty())
        return false;
    return !QRect(view->mapTo(window, QPoint(0, 0)), view->size()).intersects(dock->geometry());
}

// A click at (x, y) of the drawing once the prompt waits.
void clickSoon(double x, double y)
{
    QTimer::singleShot(50, [x, y] {
        QTest::mouseClick(g_window->window->drawingView(), Qt::LeftButton, Qt::NoModifier, g_window->screenAt(x, y));
    });
}

} // namespace

TEST_F(HostWindow, ClicksAnswerPointPromptsSnappedAndEntityPromptsWithTheEntity)
{
    const NcDbObjectId polyline = addPolyline(doc.db, {NcGePoint2d(0, 0), NcGePoint2d(100, 0), NcGePoint2d(100, 100)});
    view()->zoomExtents();
    g_window = this;
    ASSERT_EQ(0, GetCommandStack()->addCommand(L"CLICKTEST", L"_ASKPOINT", L"ASKPOINT", NCRX_CMD_MODAL, [] {
        clickSoon(99.2, 0.6);
        g_status = ncedGetPoint(nullptr, L"\nТочка: ", g_point);
    }));
    ASSERT_EQ(0, GetCommandStack()->addCommand(L"CLICKTEST", L"_ASKENTITY", L"ASKENTITY", NCRX_CMD_MODAL, [] {
        clickSoon(100, 50);
        ads_name entity = {0, 0};
        g_status = ncedEntSel(L"\nОбъект: ", entity, g_point);
        g_picked = entity[0];
    }));
    ASSERT_EQ(0, GetCommandStack()->addCommand(L"CLICKTEST", L"_ASKNOTHING", L"ASKNOTHING", NCRX_CMD_MODAL, [] {
        clickSoon(40, 60);
        ads_name entity = {0, 0};
        g_status = ncedEntSel(L"\nОбъект: ", entity, g_point);
        g_picked = entity[0];
    }));

    // Near the corner: the vertex itself.
    HostCommandRunner::run(QStringLiteral("ASKPOINT"));
    EXPECT_EQ(g_status, RTNORM);
    EXPECT_DOUBLE_EQ(g_point[0], 100);
    EXPECT_DOUBLE_EQ(g_point[1], 0);
    // On the polyline at an entity prompt: the polyline and where it was picked.
    HostCommandRunner::run(QStringLiteral("ASKENTITY"));
    EXPECT_EQ(g_status, RTNORM);
    EXPECT_EQ(g_picked, polyline.handle());
    EXPECT_NEAR(g_point[1], 50, 1);
    // On nothing: an empty pick.
    HostCommandRunner::run(QStringLiteral("ASKNOTHING"));
    EXPECT_EQ(g_status, RTERROR);
    EXPECT_EQ(g_picked, 0);
    GetCommandStack()->removeGroup(L"CLICKTEST");
}

TEST_F(HostWindow, TheStatusBarShowsTheCursorCoordinates)
{
    addPolyline(doc.db, {NcGePoint2d(0, 0), NcGePoint2d(200, 100)});
    view()->zoomExtents();
    auto* label = window->statusBar()->findChild<QLabel*>(QStringLiteral("cursorCoordinates"));
    ASSERT_TRUE(label);
    const QPoint at = screenAt(150, 40);
    QTest::mouseMove(view(), at);
    const QPointF world = view()->screenToWorld(at);
    EXPECT_EQ(label->text(), hostCoordinateText(world.x(), world.y()));
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("X: 1"))) << label->text().toStdString();
    EXPECT_EQ(hostCoordinateText(12.5, -3), QStringLiteral("X: 12.500   Y: -3.000"));
}

TEST_F(HostWindow, TheCommandLineCompletesCommandNamesButNotAnswers)
{
    QLineEdit* input = window->commandLine()->input();
    QCompleter* completer = input->completer();
    ASSERT_TRUE(completer);
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("pl"));
    EXPECT_EQ(completer->currentCompletion(), QStringLiteral("PLINE"));
    input->clear();
    QTest::keyClicks(input, QStringLiteral("u"));
    QStringList offered;
    for (int i = 0; completer->setCurrentRow(i); ++i)
        offered << completer->currentCompletion();
    EXPECT_EQ(offered, (QStringList{"U", "UNDO"}));
    completer->popup()->hide();
    input->clear();
}

TEST_F(HostWindow, MenusFollowTheModuleMenuFileAndRunTheirCommands)
{
    static int ran = 0;
    ran = 0;
    ASSERT_EQ(0, GetCommandStack()->addCommand(L"VELKA", L"_VELKA_MAPTEST", L"VELKA_MAPTEST", 1, [] { ++ran; }));
    ASSERT_EQ(0, GetCommandStack()->addCommand(L"VELKA", L"_VELKA_LOOSE", L"VELKA_LOOSE", 1, [] {}));
    // A demo the menu file keeps out of every menu, "Прочие команды" included.
    ASSERT_EQ(0, GetCommandStack()->addCommand(L"VELKA", L"_VELKA_DEMO", L"VELKA_DEMO", 1, [] {}));
    QFile menuFile(settingsDir.filePath("velka.mnu"));
    ASSERT_TRUE(menuFile.open(QIODevice::WriteOnly));
    menuFile.write(QStringLiteral("# comment\n[Карты]\nVELKA_MAPTEST Карта для проверки\n-\nVELKA_NOT_REGISTERED Нет такой\n"
                                  "[Пустое]\nVELKA_NOT_REGISTERED Нет такой\n!VELKA_DEMO\n")
                       .toUtf8());
    menuFile.close();
    EXPECT_EQ(hostMenuFileOf(settingsDir.filePath("libvelka.so")), menuFile.fileName());

    buildHostMenus(window.get(), window->commandLine(), menuFile.fileName());
    QStringList titles;
    for (QAction* a : window->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Чертеж"), QStringLiteral("Карты"), QStringLiteral("Прочие команды"),
                                   QStringLiteral("Справка")}));
    QMenu* maps = window->menuBar()->actions()[1]->menu();
    ASSERT_EQ(maps->actions().size(), 1); // the trailing separator and the unknown command left out
    EXPECT_EQ(maps->actions()[0]->text(), QStringLiteral("Карта для проверки"));
    QMenu* rest = window->menuBar()->actions()[2]->menu();
    ASSERT_EQ(rest->actions().size(), 1);
    EXPECT_EQ(rest->actions()[0]->text(), QStringLiteral("VELKA_LOOSE"));
    EXPECT_TRUE(window->menuBar()->actions()[0]->menu()->findChild<QAction*>(QStringLiteral("PLINE")));
    // The file menu ends with "Выход", as CAD programs have it; "Справка" lists the commands.
    EXPECT_EQ(window->menuBar()->actions()[0]->menu()->actions().last()->text(), QStringLiteral("Выход"));
    QMenu* help = window->menuBar()->actions()[3]->menu();
    ASSERT_EQ(help->actions().size(), 1);
    EXPECT_EQ(help->actions()[0]->text(), QStringLiteral("Список команд"));
    EXPECT_TRUE(hostMenuPaths(window.get()).contains(QStringLiteral("VELKA_MAPTEST\tКарты › Карта для проверки")));
    help->actions()[0]->trigger();
    EXPECT_TRUE(window->commandLine()->logView()->toPlainText().contains(
        QStringLiteral("  VELKA_MAPTEST — Карты › Карта для проверки")));

    maps->actions()[0]->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return ran > 0; }, kOutsideProgramMs)) << "the menu item never ran its command";
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(window->commandLine()->history().last(), QStringLiteral("VELKA_MAPTEST"));
    GetCommandStack()->removeGroup(L"VELKA");
}

TEST(HostMenuFile, TheModuleMenusHoldEveryCommandOnce)
{
    QFile file(QStringLiteral(VELKA_SOURCE_DIR "/resources/velka.mnu"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList problems;
    const QVector<HostMenu> menus = parseHostMenus(QString::fromUtf8(file.readAll()), &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    QStringList titles, listed;
    for (const HostMenu& m : menus) {
        titles << m.title;
        for (const HostMenuItem& item : m.items)
            if (!item.command.isEmpty())
                listed << item.command;
    }
    // The last, untitled, holds the demos kept out of the menus.
    EXPECT_EQ(titles, (QStringList{"Проекты", "Элементы", "Измерения", "Карты", "Аналитика", "Отчеты", "Обмен",
                                   "Администрирование", "Справка", ""}));
    EXPECT_EQ(menus.last().items.size(), 2);
    QStringList registered;
    for (const CommandEntry& entry : commandTable())
        registered << QString::fromLatin1(entry.name);
    listed.sort();
    registered.sort();
    EXPECT_EQ(listed, registered);

    EXPECT_EQ(parseHostMenus(QStringLiteral("X Y\n[M]\nNOCAPTION\n"), &problems).size(), 1);
    EXPECT_EQ(problems, (QStringList{"line 1: an item before the first menu", "line 3: a command without a caption"}));
}

TEST_F(HostWindow, PalettesOpenUsableAndWhereTheUserLeftThem)
{
    hostUiPaletteSet set;
    ASSERT_TRUE(set.Create(L"Палитра для проверки", WS_CHILD | WS_VISIBLE, CRect(30, 50, 270, 300),
                           hostHandleOfWidget(window.get())));
    set.EnableDocking(CBRS_ALIGN_ANY);
    set.RestoreControlBar(AFX_IDW_DOCKBAR_LEFT);
    QDockWidget* dock = set.dockWidget();
    QTest::qWait(20);
    EXPECT_GE(dock->width(), 440);
    EXPECT_EQ(window->dockWidgetArea(dock), Qt::LeftDockWidgetArea);

    // Moved to the right and widened: so it opens next time.
    window->addDockWidget(Qt::RightDockWidgetArea, dock);
    window->resizeDocks({dock}, {430}, Qt::Horizontal);
    QTest::qWait(20);
    const int width = dock->width();
    window->close();
    window = std::make_unique<HostMainWindow>();
    window->resize(1000, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    hostUiPaletteSet again;
    ASSERT_TRUE(again.Create(L"Палитра для проверки", WS_CHILD | WS_VISIBLE, CRect(30, 50, 270, 300),
                             hostHandleOfWidget(window.get())));
    again.EnableDocking(CBRS_ALIGN_ANY);
    again.RestoreControlBar(AFX_IDW_DOCKBAR_LEFT);
    QTest::qWait(20);
    EXPECT_EQ(window->dockWidgetArea(again.dockWidget()), Qt::RightDockWidgetArea);
    EXPECT_NEAR(again.dockWidget()->width(), width, 2);

    // Floating: its place and size.
    again.dockWidget()->setFloating(true);
    again.dockWidget()->setGeometry(120, 130, 400, 300);
    hostSavePalettePlacements(window.get());
    auto other = std::make_unique<QMainWindow>();
    auto* dock2 = new QDockWidget(QStringLiteral("Палитра для проверки"), other.get());
    dock2->setObjectName(dock2->windowTitle());
    other->addDockWidget(Qt::LeftDockWidgetArea, dock2);
    hostPlacePaletteDock(other.get(), dock2);
    EXPECT_TRUE(dock2->isFloating());
    EXPECT_EQ(dock2->geometry().size(), QSize(400, 300));
}

TEST(HostApplication, QtTextsAreRussian)
{
    ASSERT_TRUE(installHostTranslations(*qApp)) << "the package qttranslations5-l10n is not installed";
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    const QString cancel = box.button(QDialogButtonBox::Cancel)->text();
    for (QTranslator* t : qApp->findChildren<QTranslator*>())
        QCoreApplication::removeTranslator(t);
    EXPECT_EQ(cancel, QStringLiteral("Отмена"));
}

TEST(HostApplication, LongTextsAreElidedSoDialogsStayOnTheScreen)
{
    const QString name(10000, QChar(0x0416));
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* wrapped = new QLabel(name);
    wrapped->setWordWrap(true);
    auto* plain = new QLabel(QStringLiteral("Позиция: ") + name);
    auto* combo = new QComboBox;
    combo->addItem(name);
    auto* shortLabel = new QLabel(QStringLiteral("Цикл 1"));
    for (QWidget* w : {static_cast<QWidget*>(wrapped), static_cast<QWidget*>(plain), static_cast<QWidget*>(combo),
                       static_cast<QWidget*>(shortLabel)})
        layout->addWidget(w);
    std::unique_ptr<QObject> fitting(installWindowFitting(*qApp));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const int screen = dialog.screen()->availableGeometry().width();
    EXPECT_LE(dialog.width(), screen);
    EXPECT_LT(wrapped->text().size(), 1000);
    EXPECT_TRUE(plain->text().startsWith(QStringLiteral("Позиция: ЖЖ")));
    EXPECT_EQ(plain->toolTip(), QStringLiteral("Позиция: ") + name);
    EXPECT_EQ(combo->currentText(), name); // the item itself is kept
    EXPECT_EQ(shortLabel->text(), QStringLiteral("Цикл 1"));
    EXPECT_TRUE(shortLabel->toolTip().isEmpty());

    // A long text that wraps stays whole, in a window too wide for other reasons.
    QDialog message;
    const QString sentence = QStringLiteral("элементы с указанным состоянием ").repeated(60).trimmed();
    auto* text = new QLabel(sentence);
    text->setWordWrap(true);
    auto* wide = new QWidget;
    wide->setMinimumWidth(screen + 50);
    auto* messageLayout = new QVBoxLayout(&message);
    messageLayout->addWidget(text);
    messageLayout->addWidget(wide);
    message.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&message));
    EXPECT_EQ(text->text(), sentence);
}

// A dialog that grows while shown (a longer text read into it) is moved back
// onto its screen rather than left running past its edge.
TEST(HostApplication, ADialogThatGrowsStaysOnItsScreen)
{
    std::unique_ptr<QObject> fitting(installWindowFitting(*qApp));
    QDialog dialog;
    dialog.resize(300, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QRect area = dialog.screen()->availableGeometry();
    const QPoint shownAt = dialog.pos();
    dialog.move(area.right() - 320, area.bottom() - 220);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.pos() != shownAt; }, kOutsideProgramMs))
        << "the dialog never moved to the corner";
    dialog.resize(area.width() / 2 + 200, 300);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.width() == area.width() / 2 + 200 && area.contains(dialog.frameGeometry()); },
                                kOutsideProgramMs))
        << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y() << " " << dialog.width();
}

namespace {
QStringList g_messages;
} // namespace

TEST(HostApplication, DebugMessagesStayOutOfTheUsersOutput)
{
    // A user's own QT_LOGGING_RULES would decide instead: the test runs without it.
    const QByteArray rules = qgetenv("QT_LOGGING_RULES");
    qunsetenv("QT_LOGGING_RULES");
    g_messages.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { g_messages << text; });
    quietDebugOutput();
    qDebug() << "m_rels_image: " << QStringList{};
    qWarning("a warning stays");
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    if (!rules.isNull())
        qputenv("QT_LOGGING_RULES", rules);
    EXPECT_EQ(g_messages, QStringList{"a warning stays"});
}

// Every menu path the manual names ("меню «Проекты › Создать проект...»") is one the window has,
// and when a command is named right before it, that item runs that command.
TEST(HostMenuFile, TheManualsMenuPathsExist)
{
    QFile menuFile(QStringLiteral(VELKA_SOURCE_DIR "/resources/velka.mnu"));
    ASSERT_TRUE(menuFile.open(QIODevice::ReadOnly));
    QMap<QString, QString> commandOf; // "Menu › Item" -> command
    for (const HostMenu& m : parseHostMenus(QString::fromUtf8(menuFile.readAll())))
        for (const HostMenuItem& item : m.items)
            if (!item.command.isEmpty())
                commandOf.insert(m.title + QStringLiteral(" › ") + item.caption, item.command);
    // The host's own menu, built with its commands registered.
    QMainWindow window;
    registerHostEditCommands(nullptr);
    registerHostDrawingCommands(nullptr);
    buildHostMenus(&window, nullptr, QString());
    for (const QString& line : hostMenuPaths(&window))
        commandOf.insert(line.section('\t', 1), line.section('\t', 0, 0));
    unregisterHostDrawingCommands();
    unregisterHostEditCommands();
    commandOf.insert(QStringLiteral("Справка › Список команд"), QString());

    const QRegularExpression path(QStringLiteral("(?:<code>(\\w+)</code>[^<«]*)?меню «([^»]+ › [^»]+)»"));
    int named = 0;
    for (const QFileInfo& page : QDir(QStringLiteral(VELKA_SOURCE_DIR "/resources/manual")).entryInfoList({"*.html"})) {
        QFile file(page.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll()).replace('\n', ' ');
        for (auto it = path.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            ++named;
            const QString where = page.fileName() + QStringLiteral(": ") + m.captured(2);
            ASSERT_TRUE(commandOf.contains(m.captured(2))) << where.toStdString();
            if (!m.captured(1).isEmpty()) {
                EXPECT_EQ(commandOf.value(m.captured(2)), m.captured(1)) << where.toStdString();
            }
        }
    }
    // The first road names the menu of every command it uses.
    EXPECT_GE(named, 15);
}

// An edit made outside any command (a palette renaming a mark, a dialog) is
// drawn without REGEN, and a drawing left alone is not drawn again and again.
TEST_F(HostWindow, AnEditOutsideACommandIsDrawnWithoutRegen)
{
    const NcDbObjectId line = addPolyline(doc.db, {NcGePoint2d(0, 0), NcGePoint2d(100, 0)});
    view()->zoomExtents();
    PaintCount counter(view());
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints() >= 1; }, kOutsideProgramMs))
        << "the view never drew the zoomed drawing";
    // Drawn, it is left alone for a while: no paint comes meanwhile.
    counter.reset();
    QTest::qWait(400);
    EXPECT_EQ(counter.paints(), 0);

    {
        NcDbObjectPointer<NcDbPolyline> pline(line, NcDb::kForWrite);
        ASSERT_EQ(pline.openStatus(), Nc::eOk);
        pline->setPointAt(1, NcGePoint2d(100, 50));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints() >= 1; }, kOutsideProgramMs))
        << "the edit was never drawn";
}

// A line the command line shows at once (no event loop runs, the command may be about to wait)
// paints the log; the drawing view keeps the picture it shows, however much was drawn since, and
// shows the new drawing once the event loop runs.
TEST_F(HostWindow, ALineShownAtOnceLeavesTheDrawingViewAsItWas)
{
    addPolyline(doc.db, {NcGePoint2d(0, 0), NcGePoint2d(100, 0)});
    PaintCount counter(view());
    view()->zoomExtents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints() >= 1; }, kOutsideProgramMs))
        << "the view never drew the zoomed drawing";
    // Past the command line's quiet moment (a time since its log was last laid out): laid out now,
    // nothing is left to lay out while the time passes.
    window->commandLine()->logView();
    QTest::qWait(400);
    // What the window shows of a widget as painted last (the screen's copy, without painting anew).
    const auto onScreen = [&](const QWidget* widget) {
        const QRect r(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
        return window->screen()->grabWindow(window->winId(), r.x(), r.y(), r.width(), r.height()).toImage();
    };
    auto* log = window->commandLine()->findChild<QPlainTextEdit*>(QStringLiteral("commandLog"));
    ASSERT_TRUE(log);
    const QImage viewBefore = onScreen(view()), logBefore = onScreen(log);
    addPolyline(doc.db, {NcGePoint2d(50, -40), NcGePoint2d(50, 40)});
    view()->update();
    HostOutput::instance().print(QStringLiteral("\nСтрока, показанная сразу."));
    EXPECT_NE(onScreen(log), logBefore);
    EXPECT_EQ(onScreen(view()), viewBefore);
    EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen(view()) != viewBefore; }, kOutsideProgramMs))
        << "the new drawing was never shown once the event loop ran";
}

// A new main window opens within the free area of the screen with its title
// bar, so that the status bar with the coordinates is on the screen.
TEST(HostMainWindowPlace, TheFirstWindowFitsTheScreenBelowItsTitleBar)
{
    const int title = 30;
    const struct {
        QRect available;
        QSize size;
    } cases[] = {
        {QRect(0, 0, 1280, 800), QSize(1200, 766)},
        {QRect(0, 27, 1280, 773), QSize(1200, 739)}, // a panel at the top
        {QRect(0, 0, 1600, 1000), QSize(1200, 800)},
        {QRect(0, 0, 1024, 600), QSize(1016, 566)},
    };
    for (const auto& c : cases) {
        const QRect placed = hostMainWindowGeometry(c.available, title);
        EXPECT_EQ(placed.size(), c.size);
        EXPECT_TRUE(c.available.contains(placed.adjusted(-4, -title, 4, 4)))
            << c.available.width() << "x" << c.available.height();
    }

    // On this screen, as it is.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    HostMainWindow window;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(window.geometry()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_LE(window.statusBar()->geometry().bottom(), window.height());
    EXPECT_TRUE(available.contains(window.frameGeometry()));
}

namespace {

// A palette set like the module's: created, docked on the left, then its page
// (a tree) added.
std::unique_ptr<hostUiPaletteSet> paletteOf(HostMainWindow* window, const wchar_t* title)
{
    auto set = std::make_unique<hostUiPaletteSet>();
    set->Create(title, WS_CHILD | WS_VISIBLE, CRect(30, 50, 270, 300), hostHandleOfWidget(window));
    set->EnableDocking(CBRS_ALIGN_ANY);
    set->RestoreControlBar(AFX_IDW_DOCKBAR_LEFT);
    auto* tree = new QTreeView;
    auto* model = new QStandardItemModel(tree);
    for (int i = 0; i < 40; ++i)
        model->appendRow(new QStandardItem(QStringLiteral("Строка %1").arg(i)));
    tree->setModel(model);
    set->tabWidget()->addTab(tree, QStringLiteral("Страница"));
    return set;
}

} // namespace

// The element list docked under the explorer (on a 1280 × 800 screen) opens
// as the user left it, not collapsed to its title; the window keeps its size.
TEST_F(HostWindow, APaletteDockedUnderAnotherOpensAtAUsableHeight)
{
    const QRect placed = hostMainWindowGeometry(QRect(0, 0, 1280, 800), 30);
    window->setGeometry(placed);
    auto explorer = paletteOf(window.get(), L"Обозреватель для проверки");
    auto list = paletteOf(window.get(), L"Список для проверки");
    QTest::qWait(20);
    // By default the second opens in a tab beside the first, at the full height.
    EXPECT_TRUE(window->tabifiedDockWidgets(explorer->dockWidget()).contains(list->dockWidget()));
    EXPECT_GE(list->dockWidget()->height(), 240);

    // The user puts it under the explorer.
    window->addDockWidget(Qt::LeftDockWidgetArea, list->dockWidget(), Qt::Vertical);
    window->resizeDocks({explorer->dockWidget(), list->dockWidget()}, {260, 300}, Qt::Vertical);
    QTest::qWait(20);
    const int height = list->dockWidget()->height();
    ASSERT_GE(height, 240);
    hostSavePalettePlacements(window.get());
    list.reset();
    explorer.reset();
    window.reset();

    window = std::make_unique<HostMainWindow>();
    window->setGeometry(placed);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    explorer = paletteOf(window.get(), L"Обозреватель для проверки");
    list = paletteOf(window.get(), L"Список для проверки");
    // The placement is laid out in the window's next passes: a loaded machine takes longer.
    for (int i = 0; i < 100 && std::abs(list->dockWidget()->height() - height) > 40; ++i)
        QTest::qWait(20);
    EXPECT_FALSE(window->tabifiedDockWidgets(explorer->dockWidget()).contains(list->dockWidget()));
    EXPECT_EQ(window->dockWidgetArea(list->dockWidget()), Qt::LeftDockWidgetArea);
    EXPECT_GE(list->dockWidget()->height(), 240);
    EXPECT_NEAR(list->dockWidget()->height(), height, 40);
    EXPECT_GE(explorer->dockWidget()->height(), 200);
    EXPECT_LE(window->height(), placed.height());
    EXPECT_LE(window->statusBar()->geometry().bottom(), window->height());
    list.reset();
    explorer.reset();
}

// Marks spread across the drawing are all painted while a palette is docked
// beside the view, on any side: the view does not start at the window's corner
// then, and what is culled as off the screen is the view's own rectangle.
TEST_F(HostWindow, EveryEntityIsPaintedWhileAPaletteIsDockedOnAnySide)
{
    window->setGeometry(hostMainWindowGeometry(QRect(0, 0, 1280, 800), 30));
    QVector<NcGePoint2d> centres;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 5; ++col)
            centres.append(NcGePoint2d(col * 250.0, row * 150.0));
    for (const NcGePoint2d& c : centres)
        addPolyline(doc.db, {NcGePoint2d(c.x - 6, c.y - 6), NcGePoint2d(c.x + 6, c.y - 6), NcGePoint2d(c.x + 6, c.y + 6),
                             NcGePoint2d(c.x - 6, c.y + 6), NcGePoint2d(c.x - 6, c.y - 6)});
    // The number of marks the window shows: a mark is painted where the view's pixels around
    // its centre are not all the background.
    const auto paintedMarks = [&] {
        view()->zoomExtents();
        const QImage shot = window->grab().toImage();
        const QPoint origin = view()->mapTo(window.get(), QPoint(0, 0));
        const QColor background = view()->grab().toImage().pixelColor(1, 1);
        int painted = 0;
        for (const NcGePoint2d& c : centres) {
            const QPoint at = screenAt(c.x, c.y) + origin;
            bool ink = false;
            for (int dy = -8; dy <= 8 && !ink; ++dy)
                for (int dx = -8; dx <= 8 && !ink; ++dx)
                    ink = shot.valid(at.x() + dx, at.y() + dy) && shot.pixelColor(at.x() + dx, at.y() + dy) != background;
            painted += ink;
        }
        return painted;
    };
    // Each look waits until the window has laid the view out (a loaded machine takes longer).
    int painted = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (painted = paintedMarks()) == centres.size(); }, kOutsideProgramMs))
        << painted << " marks painted of " << centres.size();

    for (const Qt::DockWidgetArea side :
         {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea}) {
        auto palette = paletteOf(window.get(), L"Обозреватель для проверки");
        QDockWidget* dock = palette->dockWidget();
        window->addDockWidget(side, dock);
        ASSERT_EQ(window->dockWidgetArea(dock), side);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return laidOutBeside(view(), dock) && (painted = paintedMarks()) == centres.size(); },
            kOutsideProgramMs))
            << "docked at " << side << ": " << painted << " marks painted of " << centres.size()
            << (laidOutBeside(view(), dock) ? "" : ", the view never laid out beside the dock");
        palette.reset();
    }
}

namespace {

std::unique_ptr<hostUiPaletteSet> g_scriptPalette;

// A command that opens a palette set docked beside the drawing, as the module's palette commands do.
void openPaletteCommand()
{
    g_scriptPalette = paletteOf(g_window->window.get(), L"Обозреватель для проверки");
}

} // namespace

// "ZOOM E" in a script right after a palette opened fits the view as it is shown beside the
// palette: all three marks, the farthest included, stay in sight.
TEST_F(HostWindow, AZoomRightAfterAPaletteOpensFitsTheViewBesideIt)
{
    const QSize viewBefore = view()->size();
    window->setGeometry(hostMainWindowGeometry(QRect(0, 0, 1280, 800), 30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->size() != viewBefore; }, kOutsideProgramMs))
        << "the view was never laid out in the larger window";
    const QVector<NcGePoint2d> marks{{0, 0}, {500, 0}, {1000, 0}};
    for (const NcGePoint2d& c : marks)
        addPolyline(doc.db, {NcGePoint2d(c.x - 5, c.y - 5), NcGePoint2d(c.x + 5, c.y - 5), NcGePoint2d(c.x + 5, c.y + 5),
                             NcGePoint2d(c.x - 5, c.y + 5), NcGePoint2d(c.x - 5, c.y - 5)});
    view()->zoomExtents();
    g_window = this;
    registerHostDrawingCommands(view());
    GetCommandStack()->addCommand(L"ZOOMTEST", L"_ZT_PALETTE", L"ZT_PALETTE", 1, &openPaletteCommand);
    HostScriptRunner runner({"ZT_PALETTE", "ZOOM", "E"});
    EXPECT_EQ(runner.run(), 0) << runner.failure().toStdString();
    ASSERT_TRUE(g_scriptPalette);
    QDockWidget* dock = g_scriptPalette->dockWidget();
    EXPECT_EQ(window->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    // The view as the window shows it beside the palette.
    ASSERT_TRUE(QTest::qWaitFor([&] { return laidOutBeside(view(), dock); }, kOutsideProgramMs))
        << "the view was never laid out beside the palette";
    for (const NcGePoint2d& c : marks) {
        const QPointF at = view()->worldToScreen(c.x, c.y);
        EXPECT_TRUE(QRectF(view()->rect()).contains(at)) << c.x << " shown at " << at.x() << ", view " << view()->width();
    }
    GetCommandStack()->removeGroup(L"ZOOMTEST");
    unregisterHostDrawingCommands();
    g_scriptPalette.reset();
}
