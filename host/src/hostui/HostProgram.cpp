#include "hostui/HostProgram.h"

#include "cadhost/DrawingCommands.h"
#include "cadhost/DrawingRenderer.h"
#include "cadhost/DrawingView.h"
#include "hostui/HostCommandRunner.h"
#include "hostui/HostDrawingCommands.h"
#include "hostui/HostEditCommands.h"
#include "hostui/HostMenus.h"
#include "hostui/HostMainWindow.h"
#include "nrxdbgate/NcApDocManager.h"
#include "hostui/HostModule.h"
#include "hostui/HostScriptRunner.h"
#include "hostui/UnsavedDrawings.h"
#include "hostqt/hostopenurl.h"
#include "nrxhostgate/edcommandstack.h"
#include "nrxhostgate/hostoutput.h"

#include <QApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Script mode writes what the command line shows to standard output. A
// command may print a line for each of 100,000 rows, and a write to a pipe for
// each line (two with its line break) took a fifth of the host's processor
// time: the text is kept in the output's buffer and written by a thread of its
// own at most kFlushMs later. The thread, not the event loop, writes it, so a
// line printed just before the host waits on the server (another user's import,
// a held lock) is seen while it waits. Before anything goes to standard error
// the buffer is written at once, so a reader of both streams sees them in order.
class ScriptOutputFlusher
{
public:
    static constexpr std::chrono::milliseconds kFlushMs{100};

    ScriptOutputFlusher() : m_thread([this] { run(); }) { s_running = this; }
    ~ScriptOutputFlusher()
    {
        s_running = nullptr;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        std::fflush(stdout);
    }
    ScriptOutputFlusher(const ScriptOutputFlusher&) = delete;
    ScriptOutputFlusher& operator=(const ScriptOutputFlusher&) = delete;

    // Without a running flusher (the command list) the text is written at once.
    static void written()
    {
        if (ScriptOutputFlusher* flusher = s_running)
            flusher->m_pending.store(true, std::memory_order_release);
        else
            std::fflush(stdout);
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            m_wake.wait_for(lock, kFlushMs);
            if (m_pending.exchange(false, std::memory_order_acq_rel))
                std::fflush(stdout); // stdio locks the stream against the main thread's writes
        }
    }

    static inline std::atomic<ScriptOutputFlusher*> s_running{nullptr};
    std::atomic<bool> m_pending{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

void writeOut(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    ScriptOutputFlusher::written();
}

void writeErr(const QString& text)
{
    std::fflush(stdout);
    const QByteArray bytes = (QStringLiteral("cadhost: ") + text + '\n').toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
}

void listCommands()
{
    for (const NcEdCommand* c : GetCommandStack()->allCommands())
        writeOut(QStringLiteral("%1\t%2\t%3\t%4\n")
                     .arg(QString::fromStdWString(c->groupName()), QString::fromStdWString(c->globalName()),
                          QString::fromStdWString(c->localName()))
                     .arg(c->commandFlags()));
}

} // namespace

int runHostProgram(const HostProgramOptions& options)
{
    auto window = std::make_unique<HostMainWindow>();
    const bool scripted = !options.scriptPath.isEmpty();
    const bool interactive = !scripted && !options.listCommands;
    setHostOpenedUrlsFile(options.openedUrlsPath);
    setHostOpenUrlRecordOnly(scripted);

    QStringList lines;
    if (scripted) {
        QString error;
        if (!HostScriptRunner::readFile(options.scriptPath, &lines, &error)) {
            writeErr(error);
            return 2;
        }
    }
    if (scripted || interactive)
        window->show();

    registerHostDrawingCommands(window->drawingView());
    registerHostEditCommands(window->drawingView());
    DrawingView* view = window->drawingView();
    HostMainWindow* shown = window.get();
    HostCommandRunner::setAfterCommand([view, shown] {
        view->regen();
        shown->updateTitle();
    });

    std::unique_ptr<ScriptOutputFlusher> flusher;
    int listener = 0;
    if (scripted) {
        flusher = std::make_unique<ScriptOutputFlusher>();
        listener = HostOutput::instance().addListener(writeOut);
    }

    HostModule module;
    if (!options.modulePath.isEmpty()) {
        QString error;
        if (!module.load(options.modulePath, &error)) {
            writeErr(QStringLiteral("cannot load the module: %1").arg(error));
            HostOutput::instance().removeListener(listener);
            HostCommandRunner::setAfterCommand(nullptr);
            unregisterHostEditCommands();
            unregisterHostDrawingCommands();
            return 2;
        }
    }
    if (options.listCommands)
        listCommands();
    buildHostMenus(window.get(), window->commandLine(), hostMenuFileOf(options.modulePath));

    int code = 0;
    if (scripted) {
        HostScriptRunner runner(lines);
        // The end of the script closes the window: a changed drawing is asked
        // about, answered by the lines left; with none left it is kept as it is.
        runner.setClosing([&runner, &window] {
            UnsavedDrawings::settleAll(
                [&](const QString& file) {
                    if (runner.dialogLineNext())
                        return UnsavedDrawings::ask(window.get(), file);
                    HostOutput::instance().echo(QStringLiteral("\n[%1]\n%2").arg(QCoreApplication::applicationName(),
                                                                               UnsavedDrawings::question(file)));
                    return UnsavedDrawings::Answer::Unanswered;
                },
                false);
        });
        QTimer::singleShot(0, qApp, [&]() {
            code = runner.run();
            QApplication::quit();
        });
        QApplication::exec();
        for (const QString& failure : runner.commandFailures())
            writeErr(failure);
        if (runner.failed())
            writeErr(runner.failure());
    } else if (interactive) {
        // Like any CAD program, a session starts with a new drawing.
        QString error;
        if (!ncDocManagerPtr()->curDocument() && !DrawingCommands::newDrawing(QStringLiteral("Default.dwt"), error))
            writeErr(error);
        window->useCommandLineInput();
        QApplication::exec();
    }

    if (!options.renderPath.isEmpty()) {
        const NcApDocument* doc = ncDocManagerPtr()->curDocument();
        QString why;
        if (!renderDrawingToPng(doc ? doc->database() : nullptr, options.renderPath, QSize(1600, 1200), &why)) {
            writeErr(QStringLiteral("cannot render the current drawing to %1: %2").arg(options.renderPath, why));
            if (code == 0)
                code = 1;
        }
    }

    module.unload();
    HostCommandRunner::setAfterCommand(nullptr);
    unregisterHostEditCommands();
    unregisterHostDrawingCommands();
    if (scripted)
        writeOut(QStringLiteral("\n"));
    flusher.reset();
    HostOutput::instance().removeListener(listener);
    // The window (and whatever the module left in it) goes before the
    // module's code is unmapped.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    module.close();
    return code;
}
