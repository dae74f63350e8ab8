#pragma once

// Runs what is typed at the command prompt: a command name (global or local,
// any case) runs the command; anything else prints the host's "unknown
// command" line. The command line and the script runner both use it.

#include <QString>

#include <functional>

namespace HostCommandRunner {

enum class Result { Ran, Failed, Unknown, Empty };

// Echoes "\nКоманда: <text>" to the command-line log, then runs the command.
// Failed: the command said it was refused or failed (failCommand).
Result run(const QString& typed);
// Marks the command that runs as refused or failed, with why (the message the
// user was shown). The first one counts.
void failCommand(const QString& why);
// Why the last command that ran failed; empty when it did not.
QString lastFailure();
// True while a command runs (its prompts and dialogs included).
bool isRunning();
// Called after every command that ran (the window redraws its drawing).
void setAfterCommand(std::function<void()> callback);
// The line printed for an unknown command (without the leading line break).
QString unknownCommandText(const QString& typed);

} // namespace HostCommandRunner
