/*
 * Runs a typed command through the command stack and keeps track of whether it failed. State lives
 * in function-local statics shared by all callers: a nesting depth, the first failure reason and a
 * callback. While run() is inside invokeCommand(), a handler may report through failCommand();
 * lastFailure() gives the reason only once the outermost run has ended.
 */
#include "hostui/HostCommandRunner.h"

#include "hostui/HostEditCommands.h"

#include "nrxhostgate/edcommandstack.h"
#include "nrxhostgate/hostoutput.h"

namespace HostCommandRunner {

namespace {
std::function<void()>& afterCommand()
{
    static std::function<void()> callback;
    return callback;
}
int& runningDepth()
{
    static int depth = 0;
    return depth;
}
QString& failureOfRun()
{
    static QString why;
    return why;
}
} // namespace

bool isRunning()
{
    return runningDepth() > 0;
}

void failCommand(const QString& why)
{
    // The first reason wins: "A" followed by "B" in one run leaves "A". A blank reason gets a
    // stock text, because an empty string here means no failure.
    if (isRunning() && failureOfRun().isEmpty())
        failureOfRun() = why.trimmed().isEmpty() ? QStringLiteral("команда не выполнена") : why.trimmed();
}

QString lastFailure()
{
    return isRunning() ? QString() : failureOfRun();
}

void setAfterCommand(std::function<void()> callback)
{
    afterCommand() = std::move(callback);
}

QString unknownCommandText(const QString& typed)
{
    return QStringLiteral("Неизвестная команда \"%1\".").arg(typed.toUpper());
}

Result run(const QString& typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return Result::Empty;
    HostOutput& out = HostOutput::instance();
    out.echo(QStringLiteral("\nКоманда: ") + name);
    // Edits of the open drawings are counted around the command, so that U
    // never passes a change the undo journal did not record.
    if (!isRunning()) {
        // Only the outermost run clears the reason; a nested one would wipe a failure its outer
        // command had already reported.
        hostNoteEditsOutsideCommands();
        failureOfRun().clear();
    }
    const DrawingEditCounts before = hostDrawingEditCounts();
    ++runningDepth();
    const bool known = GetCommandStack()->invokeCommand(name.toStdWString().c_str());
    --runningDepth();
    if (known)
        hostNoteCommandEdits(before, name);
    if (!known) {
        out.echo('\n' + unknownCommandText(name));
        return Result::Unknown;
    }
    if (afterCommand())
        afterCommand()();
    // A nested run of a known command returns Ran even after a failure; the outermost one returns
    // Failed.
    return isRunning() || failureOfRun().isEmpty() ? Result::Ran : Result::Failed;
}

} // namespace HostCommandRunner
