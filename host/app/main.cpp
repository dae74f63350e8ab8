/*
 * Starts the host program: it prepares the environment, builds the Qt application, turns the
 * command line into HostProgramOptions and hands these to runHostProgram, whose result is the exit
 * code. The order matters, because the display platform has to be settled before QApplication
 * exists, while the options are parsed only after it. For that reason the arguments are looked
 * through twice, first raw and then by the parser.
 */
#include "hostui/HostApplicationSetup.h"
#include "hostui/HostMemorySteps.h"
#include "hostui/HostProgram.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstring>

namespace {

// Works on the raw arguments, since it is needed before the parser can run. Index 0 is the program
// itself and is skipped.
bool wantsNoWindow(int argc, char** argv)
{
    static const char* const noWindow[] = {"--script", "--list-commands", "--render", "--help", "-h",
                                           "--help-all", "-?", "--version", "-v"};
    for (int i = 1; i < argc; ++i)
        for (const char* option : noWindow)
            if (!std::strcmp(argv[i], option))
                return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    useLargeMemorySteps(argv);
    // Script, list and help modes run without a display when there is none.
    if (wantsNoWindow(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // The constructor picks the platform plugin, so a QT_QPA_PLATFORM set after this line would
    // have no effect. A platform chosen by the user is kept, and with DISPLAY set even a --script
    // run uses the normal one.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("cadhost"));
    installHostLocale();
    installHostTranslations(app);
    quietDebugOutput();
    installWindowFitting(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("CAD host stand-in: loads a module and runs its commands."));
    parser.addHelpOption();
    const QCommandLineOption module(QStringLiteral("module"), QStringLiteral("Load the module PATH."),
                                    QStringLiteral("PATH"));
    const QCommandLineOption script(QStringLiteral("script"),
                                    QStringLiteral("Run the script FILE and print the command line to stdout."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption list(QStringLiteral("list-commands"),
                                  QStringLiteral("Print the registered commands (group, global, local, flags)."));
    const QCommandLineOption render(QStringLiteral("render"),
                                    QStringLiteral("At the end, write the current drawing as a PNG picture FILE."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption openedUrls(QStringLiteral("opened-urls"),
                                        QStringLiteral("Append every URL the module opens to FILE."),
                                        QStringLiteral("FILE"));
    parser.addOption(render);
    parser.addOption(openedUrls);
    parser.addOption(module);
    parser.addOption(script);
    parser.addOption(list);
    // Ends the process itself after printing help or on an unknown option, so the code below sees
    // only a command line that parsed.
    parser.process(app);

    HostProgramOptions options;
    // value() gives an empty string for an option that was not passed, so an absent path and an
    // empty one look the same from here on.
    options.modulePath = parser.value(module);
    options.scriptPath = parser.value(script);
    options.listCommands = parser.isSet(list);
    options.renderPath = parser.value(render);
    options.openedUrlsPath = parser.value(openedUrls);
    return runHostProgram(options);
}
