#pragma once

#include "support/OutsideProgramWait.h"

#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

// One run of the real host program with the module.
struct HostRun
{
    int exitCode;  // -1 when it crashed or did not finish
    QString out;   // standard output, then standard error
};

// Runs cadhost with the module and, when there are lines, a script of them
// written into `folder`. HOME and PGPASSFILE point into that folder, so
// nothing the module writes beside the user's files leaves the test.
HostRun runHostScript(const QString& folder, const QStringList& lines, const QStringList& extraArguments = {},
                      int timeoutMs = kOutsideProgramMs);

// The same run started without waiting for it (several hosts at once); null
// when the script cannot be written. finishHostRun waits for its end. A
// `launcher` (a program and its arguments, such as /usr/bin/time) starts the
// host as its last arguments.
std::unique_ptr<QProcess> startHostScript(const QString& folder, const QStringList& lines,
                                          const QStringList& extraArguments = {},
                                          const QStringList& launcher = {});
HostRun finishHostRun(QProcess& process, int timeoutMs = kOutsideProgramMs);
// Whether such a started host has ended, asked without waiting: a test that
// waits for the host to reach a point stops waiting when it never can.
bool hostEnded(QProcess& process);
