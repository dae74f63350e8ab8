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
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Script mode writes what the command line shows to standard output. A
// command may print a line for each of 100,000 rows, and a write to a pipe for
// each line (two with its line break) took a fifth of the host's processor
// time: the text is kept in the output's buffer and written once the host
// waits for events again, before anything goes to standard error (so that a
// reader of both streams sees them in order), at the end, and while a command
// goes on printing at least every kFlushMs (a reader sees its progress).
// Text printed just before the host blocks within kFlushMs of the last write
// waits in the buffer until the host goes on.
constexpr qint64 kFlushMs = 100;
bool flushWaits = false;

QElapsedTimer& sinceFlush()
{
    static QElapsedTimer timer;
    return timer;
}

void flushOut()
{
    flushWaits = false;
    std::fflush(stdout);
    sinceFlush().start();
}

void writeOut(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    if (!qApp || !sinceFlush().isValid() || sinceFlush().elapsed() >= kFlushMs) {
        flushOut();
    } else if (!flushWaits) {
        flushWaits = true;
        QTimer::singleShot(0, qApp, &flushOut);
    }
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

    int listener = 0;
    if (scripted)
        listener = HostOutput::instance().addListener(writeOut);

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
    if (scripted) {
        writeOut(QStringLiteral("\n"));
        flushOut();
    }
    HostOutput::instance().removeListener(listener);
    // The window (and whatever the module left in it) goes before the
    // module's code is unmapped.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    module.close();
    return code;
}
