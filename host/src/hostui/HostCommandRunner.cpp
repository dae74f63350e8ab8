#include "hostui/HostCommandRunner.h"

#include "nrxhostgate/edcommandstack.h"
#include "nrxhostgate/hostoutput.h"

namespace HostCommandRunner {

namespace {
std::function<void()>& afterCommand()
{
    static std::function<void()> callback;
    return callback;
}
} // namespace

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
    if (!GetCommandStack()->invokeCommand(name.toStdWString().c_str())) {
        out.echo('\n' + unknownCommandText(name));
        return Result::Unknown;
    }
    if (afterCommand())
        afterCommand()();
    return Result::Ran;
}

} // namespace HostCommandRunner
