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
} // namespace

bool isRunning()
{
    return runningDepth() > 0;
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
    return Result::Ran;
}

} // namespace HostCommandRunner
