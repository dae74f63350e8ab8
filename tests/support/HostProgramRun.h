#pragma once

#include <QString>
#include <QStringList>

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
                      int timeoutMs = 120000);
