#include "hostui/HostMainWindow.h"

#include "cadhost/DrawingView.h"
#include "hostui/HostCommandLine.h"
#include "hostui/HostCommandRunner.h"
#include "hostui/HostEditCommands.h"
#include "hostui/HostWindowGuidance.h"
#include "hostui/UnsavedDrawings.h"
#include "docbar/paletteplacement.h"
#include "ncedDrawing.h"
#include "nrxhostgate/hostinput.h"
#include "nrxhostgate/mainwnd.h"

#include "nrxdbgate/NcApDocManager.h"

#include <QCloseEvent>
#include <QDir>
#include <QDynamicPropertyChangeEvent>
#include <QDockWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

#include <cmath>

QRect hostMainWindowGeometry(const QRect& available, int titleBarHeight)
{
    // Within the frame the window manager adds (a title bar, thin borders), so that the
    // status bar stays on the screen.
    const int border = 4;
    const QRect free = available.adjusted(border, titleBarHeight, -border, -border);
    QRect r(QPoint(0, 0), QSize(1200, 800).boundedTo(free.size()));
    r.moveCenter(free.center());
    return r;
}

HostMainWindow::HostMainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("hostMainWindow"));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(hostMainWindowGeometry(screen->availableGeometry(),
                                           style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this)));
    else
        resize(1200, 800);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);

    m_drawingArea = new QWidget(this);
    m_drawingArea->setObjectName(QStringLiteral("drawingArea"));
    auto* layout = new QVBoxLayout(m_drawingArea);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new DrawingView(m_drawingArea);
    m_view->setObjectName(QStringLiteral("drawingView"));
    layout->addWidget(m_view);
    setCentralWidget(m_drawingArea);

    m_commandLine = new HostCommandLine;
    m_commandDock = new QDockWidget(QStringLiteral("Командная строка"), this);
    m_commandDock->setObjectName(QStringLiteral("commandLineDock"));
    m_commandDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_commandDock->setWidget(m_commandLine);
    addDockWidget(Qt::BottomDockWidgetArea, m_commandDock);
    resizeDocks({m_commandDock}, {160}, Qt::Vertical);
    installCommandCompletion(m_commandLine);
    // A command that places things one by one (marks, polyline points) shows each at once.
    connect(m_commandLine, &HostCommandLine::waitingStarted, m_view, &DrawingView::regen);
    // A line shown at once in the middle of a command paints the log, not the drawing made so far.
    connect(m_commandLine, &HostCommandLine::showingLineAtOnce, m_view, [this] { m_view->keepPicture(true); });
    connect(m_commandLine, &HostCommandLine::lineShownAtOnce, m_view, [this] { m_view->keepPicture(false); });
    installCoordinateStatus(this, m_view);

    // ESC cancels a waiting prompt wherever the focus is in the window; with
    // no command running it clears the selection.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (HostCommandRunner::isRunning()) {
            m_commandLine->cancel();
        } else if (!pickfirstIds().empty()) {
            setPickfirstIds({});
            m_view->update();
        }
    });
    // A click while no command runs selects the entity under it (nothing
    // there: clears the selection), as the pick-first set.
    // While a command runs, a click answers its point or entity prompt.
    connect(m_view, &DrawingView::worldPointClicked, this, [this](double x, double y) {
        if (HostCommandRunner::isRunning()) {
            hostAnswerPromptWithClick(x, y);
            return;
        }
        const double pixels = 4;
        const double tolerance = pixels / std::max(1e-12, std::sqrt(std::fabs(m_view->worldTransform().determinant())));
        const NcDbObjectId picked = ncedFindEntityAt(NcGePoint3d(x, y, 0), tolerance);
        setPickfirstIds(picked.isNull() ? std::vector<NcDbObjectId>{} : std::vector<NcDbObjectId>{picked});
        m_view->update();
    });

    m_documentObserver = ncDocManagerPtr()->addObserver([this] { updateTitle(); });
    updateTitle();
    hostSetMainWindow(this);
}

void HostMainWindow::updateTitle()
{
    QStringList parts;
    const QString context = property("moduleContext").toString().trimmed();
    if (!context.isEmpty())
        parts << context;
    if (const NcApDocument* doc = ncDocManagerPtr()->curDocument()) {
        const QString file = QString::fromStdWString(doc->fileName());
        parts << (file.isEmpty() ? QString::fromStdWString(doc->docTitle()) : QDir::toNativeSeparators(file));
    }
    parts << QStringLiteral("cadhost");
    setWindowTitle(parts.join(QStringLiteral(" — ")));
}

bool HostMainWindow::event(QEvent* event)
{
    // Palettes docked together show as tabs of a bar the window makes itself: each
    // tab with its palette's whole name, the bar scrolling where they do not fit.
    if (event->type() == QEvent::ChildPolished)
        if (auto* tabs = qobject_cast<QTabBar*>(static_cast<QChildEvent*>(event)->child())) {
            tabs->setElideMode(Qt::ElideNone);
            tabs->setUsesScrollButtons(true);
        }
    if (event->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == "moduleContext")
        updateTitle();
    return QMainWindow::event(event);
}

HostMainWindow::~HostMainWindow()
{
    ncDocManagerPtr()->removeObserver(m_documentObserver);
    if (m_input && HostInput::source() == m_input)
        HostInput::setSource(nullptr);
    delete m_input;
    if (hostMainWindow() == this)
        hostSetMainWindow(nullptr);
}

void HostMainWindow::useCommandLineInput()
{
    if (!m_input)
        m_input = new HostCommandLineInput(m_commandLine);
    HostInput::setSource(m_input);
}

void HostMainWindow::closeEvent(QCloseEvent* event)
{
    // A prompt waiting on the command line is cancelled first; then every
    // drawing with unsaved edits is asked about ("Отмена" keeps the window).
    m_commandLine->cancel();
    if (!UnsavedDrawings::settleAll([this](const QString& file) { return UnsavedDrawings::ask(this, file); }, true)) {
        event->ignore();
        return;
    }
    hostSavePalettePlacements(this);
    QMainWindow::closeEvent(event);
}
