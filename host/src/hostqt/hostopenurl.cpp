#include "hostqt/hostopenurl.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace {

struct OpenedUrls {
    QStringList urls;
    QString file;
    bool recordOnly = false;
    bool refused = false;
    bool openerMissing = false;
    HostOpenFailure failure = HostOpenFailure::None;
};

OpenedUrls& state()
{
    static OpenedUrls s;
    return s;
}

bool startsNothing()
{
    return state().recordOnly || QGuiApplication::platformName() == QLatin1String("offscreen")
        || QGuiApplication::platformName() == QLatin1String("minimal");
}

// How long xdg-open is given to say that no program takes the document.
constexpr int kRefusalWaitMs = 3000;

// QDesktopServices starts xdg-open and answers true once it has started;
// that no program took the document (Debian without a desktop: "xdg-open: no
// method available") xdg-open says only afterwards, by its exit status. It
// is therefore run here and waited for a while, the window kept alive: a
// status within that time decides, and an xdg-open still running then waits
// on the program it started, which has taken the document.
bool openWithXdgOpen(const QUrl& url, bool* opened)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty())
        return false;
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(program, {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    if (!process->waitForStarted()) {
        delete process;
        *opened = false;
        return true;
    }
    QEventLoop wait;
    QTimer::singleShot(kRefusalWaitMs, &wait, &QEventLoop::quit);
    QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &wait, &QEventLoop::quit);
    if (process->state() != QProcess::NotRunning)
        wait.exec();
    if (process->state() == QProcess::NotRunning) {
        *opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        delete process;
    } else {
        // Left to run with the program it started; gone when it ends.
        QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process,
                         &QObject::deleteLater);
        *opened = true;
    }
    return true;
}

} // namespace

bool hostOpenUrl(const QUrl& url)
{
    const QString text = url.toString();
    state().urls.append(text);
    if (!state().file.isEmpty()) {
        QFile out(state().file);
        if (out.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            out.write(text.toUtf8() + '\n');
    }
    state().failure = HostOpenFailure::None;
    if (state().openerMissing) {
        state().failure = HostOpenFailure::NoOpener;
        return false;
    }
    if (state().refused) {
        state().failure = HostOpenFailure::NoProgram;
        return false;
    }
    if (startsNothing())
        return true;
    bool opened = false;
    if (openWithXdgOpen(url, &opened)) {
        if (!opened)
            state().failure = HostOpenFailure::NoProgram;
        return opened;
    }
    // Without xdg-open Qt tries the desktop's other openers; none of them took it.
    if (QDesktopServices::openUrl(url))
        return true;
    state().failure = HostOpenFailure::NoOpener;
    return false;
}

HostOpenFailure hostLastOpenFailure()
{
    return state().failure;
}

QStringList hostOpenedUrls()
{
    return state().urls;
}

void clearHostOpenedUrls()
{
    state().urls.clear();
}

void setHostOpenedUrlsFile(const QString& path)
{
    state().file = path;
}

void setHostOpenUrlRecordOnly(bool recordOnly)
{
    state().recordOnly = recordOnly;
}

void setHostOpenUrlRefused(bool refused)
{
    state().refused = refused;
}

void setHostOpenerMissing(bool missing)
{
    state().openerMissing = missing;
}
