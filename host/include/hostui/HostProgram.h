#pragma once

// The host program: the window, the module, the script. main() parses the
// arguments into these options and calls runHostProgram.

#include <QString>

struct HostProgramOptions {
    QString modulePath;   // --module
    QString scriptPath;   // --script
    bool listCommands = false; // --list-commands
    QString renderPath;   // --render: the current drawing as a PNG picture at the end
    QString openedUrlsPath; // --opened-urls: URLs the module asks to open are appended here
};

// Needs a QApplication. Returns the process exit code.
int runHostProgram(const HostProgramOptions& options);
