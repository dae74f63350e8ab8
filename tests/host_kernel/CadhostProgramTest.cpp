/*
 * Runs the host program as a separate process and judges it by its exit code and its two output
 * streams. The common path is cadhost(), which writes the script lines to a temporary file, waits
 * for the program to end and returns what it printed. Tests that need another environment or a bad
 * path drive QProcess themselves. The codes expected are 0 for a finished run, 1 for a script that
 * does not fit, 2 for a module or script that cannot be loaded and 3 for a run that went on past
 * failed commands.
 */
#include "support/OutsideProgramWait.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// An exit code of -1 marks a run that did not end normally; no test expects it, so a crash cannot
// pass for a result.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the real host program with the test module and a script.
ProgramRun cadhost(const QStringList& scriptLines, QStringList extraArgs = {})
{
    // Removed when this function returns, by which time the program has been waited for, so the
    // script exists for the whole run.
    QTemporaryDir dir;
    const QString scriptPath = dir.filePath("test.scr");
    QFile script(scriptPath);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    // An empty string in the list becomes an empty line, which the script gives as a bare Enter:
    // {"a", "", "b"} is written as "a\n\nb\n".
    script.write(scriptLines.join('\n').toUtf8() + '\n');
    // Closing flushes the buffered text before the other process opens the file.
    script.close();

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets dialogs be created and answered on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    QStringList args = {"--module", CADHOST_TEST_MODULE};
    // With no lines the program gets no --script at all, so a caller can test options such as
    // --list-commands alone.
    if (!scriptLines.isEmpty())
        args << "--script" << scriptPath;
    args << extraArgs;
    process.start(CADHOST_PROGRAM, args);
    EXPECT_TRUE(process.waitForFinished(kOutsideProgramMs));
    ProgramRun run;
    // QProcess gives a meaningful exit code only after a normal exit.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TEST(CadhostProgram, RunsAScriptWithPromptsAndDialogs)
{
    // The commands come in three spellings: plain, in lower case and with a leading underscore.
    // The four lines after hk_prompts answer its four prompts in turn; the empty one takes the
    // offered default, hence "real 5000 1.5" where the typed answers report 5100.
    const ProgramRun run = cadhost({"HK_HELLO", "hk_prompts", "нет", "1,2", "", "Имя", "_HK_DIALOG",
                             "@dialog set nameEdit Тест", "@dialog check flagBox", "@dialog choose kindCombo второй",
                             "@dialog click Готово", "@dialog click Yes", "HK_FILE", "@file /tmp/x.vlk"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The whole transcript is compared, from the module's loading to its unloading, so one extra
    // or missing line fails the test. Commands and prompt answers are echoed, while "@dialog" and
    // "@file" lines leave only their effects.
    const QString expected = "\nМодуль загружен"
                             "\nКоманда: HK_HELLO"
                             "\nПривет, мир! 42"
                             "\nКоманда: hk_prompts"
                             "\nПродолжить [Да/Нет] <Да>нет"
                             "\nkword 5100 No"
                             "\nТочка:1,2"
                             "\npoint 5100 1 2"
                             "\nВысота <1.5>"
                             "\nreal 5000 1.5"
                             "\nИмя:Имя"
                             "\nstring 5100 [Имя]"
                             "\nКоманда: _HK_DIALOG"
                             "\nдиалог: Тест 1 второй"
                             "\n[Вопрос]\nСохранить?" // a message box is written before it is answered
                             "\nответ: да"
                             "\nКоманда: HK_FILE"
                             "\nфайл: [/tmp/x.vlk]"
                             "\nМодуль выгружен\n";
    EXPECT_EQ(run.out, expected);
}

TEST(CadhostProgram, PaletteToggles)
{
    // One command has three outcomes by state: the first call creates the palette, the second
    // hides it and the third shows it again.
    const ProgramRun run = cadhost({"HK_PALETTE", "HK_PALETTE", "HK_PALETTE"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Matching one joined string checks the order of the three messages too.
    EXPECT_TRUE(run.out.contains("\nпалитра создана\nКоманда: HK_PALETTE\nпалитра скрыта\nКоманда: HK_PALETTE\nпалитра показана"))
        << run.out.toStdString();
}

TEST(CadhostProgram, RecordsOpenedUrlsInTheGivenFile)
{
    // Kept in the test and not in cadhost(), because the list is read after the program has ended.
    QTemporaryDir dir;
    const QString listPath = dir.filePath("opened.txt");
    const ProgramRun run = cadhost({"HK_OPENURL", "HK_OPENURL"}, {"--opened-urls", listPath});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("адрес открыт")) << run.out.toStdString();
    QFile list(listPath);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // The command runs twice with the same address, so two equal lines are expected: entries are
    // appended and repeats are kept.
    const QString url = QUrl::fromLocalFile("/tmp/руководство/index.html").toString();
    EXPECT_EQ(QString::fromUtf8(list.readAll()), url + "\n" + url + "\n");
}

TEST(CadhostProgram, ListsTheRegisteredCommands)
{
    const ProgramRun run = cadhost({}, {"--list-commands"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The host's own commands come first, then the module's, in registration order.
    EXPECT_TRUE(run.out.startsWith("CADHOST\t_OPEN\tOPEN\t0\n")) << run.out.toStdString();
    // Everything from the first HKTEST to the end is compared, so an added, missing or reordered
    // module command fails here.
    const QString moduleLines = run.out.mid(run.out.indexOf("HKTEST"));
    EXPECT_EQ(moduleLines, "HKTEST\t_HK_HELLO\tHK_HELLO\t1\n"
                       "HKTEST\t_HK_PROMPTS\tHK_PROMPTS\t1\n"
                       "HKTEST\t_HK_DIALOG\tHK_DIALOG\t1\n"
                       "HKTEST\t_HK_FILE\tHK_FILE\t1\n"
                       "HKTEST\t_HK_OPENURL\tHK_OPENURL\t1\n"
                       "HKTEST\t_HK_PALETTE\tHK_PALETTE\t6\n");
}

TEST(CadhostProgram, FailsOnScriptsThatDoNotFit)
{
    // Each script stops the run with code 1: an unknown command in the middle, prompts left over
    // after "Да" has answered the first one, and a dialog with no line to answer it.
    struct Case {
        QStringList lines;
        QString message;
    };
    const Case cases[] = {
        {{"HK_HELLO", "HK_NOPE", "HK_HELLO"}, "Неизвестная команда \"HK_NOPE\"."},
        {{"HK_PROMPTS", "Да"}, "waits with the script at its end"},
        {{"HK_DIALOG"}, "waits with the script at its end"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = cadhost(c.lines);
        EXPECT_EQ(run.exitCode, 1) << c.lines.join('|').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        // The module is unloaded even when the script fails, and that is the last thing printed.
        EXPECT_TRUE(run.out.endsWith("\nМодуль выгружен\n")) << run.out.toStdString();
    }
    // The unknown command is reported on standard output as well as on the error stream checked
    // above.
    EXPECT_TRUE(cadhost({"HK_HELLO", "HK_NOPE"}).out.contains("\nНеизвестная команда \"HK_NOPE\"."));
}

// A batch tells a refused or failed command from a done one: the script runs
// on, then ends with status 3 and names each such command with its line.
TEST(CadhostProgram, EndsNonZeroNamingEveryRefusedCommand)
{
    QTemporaryDir dir;
    const QString damaged = dir.filePath("damaged.dxf");
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // DXF is a sequence of code and value lines; code 10 of a LINE is a coordinate, so the text
    // there makes an otherwise well-formed file unreadable.
    file.write("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n0\nENDSEC\n0\nEOF\n");
    file.close();
    const ProgramRun run = cadhost({"OPEN", "@file " + damaged, "ERASE", "HK_HELLO"});
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Привет, мир! 42")) << run.out.toStdString();
    const QStringList failures = run.err.split('\n').filter("cadhost: command ");
    ASSERT_EQ(failures.size(), 2) << run.err.toStdString();
    EXPECT_TRUE(failures[0].startsWith("cadhost: command OPEN of script line 1 failed: ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("not a number") || run.err.contains("строка")) << run.err.toStdString();
    EXPECT_EQ(failures[1], "cadhost: command ERASE of script line 3 failed: Нет открытого чертежа.");

    // A cancelled file dialog is no failure.
    EXPECT_EQ(cadhost({"OPEN", "@file cancel", "HK_HELLO"}).exitCode, 0);
}

// Help and script mode need no display and no platform variable.
TEST(CadhostProgram, HelpAndScriptsRunWithoutADisplay)
{
    QTemporaryDir dir;
    QFile script(dir.filePath("hello.scr"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("HK_HELLO\n");
    script.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variables are removed, not set to something else, so the program must choose a working
    // platform by itself.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(name);
    const QStringList runs[] = {{"--help"}, {"-h"}, {"--module", CADHOST_TEST_MODULE, "--script", script.fileName()}};
    for (const QStringList& args : runs) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(CADHOST_PROGRAM, args);
        ASSERT_TRUE(process.waitForFinished(kOutsideProgramMs));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << args.join(' ').toStdString();
        EXPECT_EQ(process.exitCode(), 0) << QString::fromUtf8(process.readAllStandardError()).toStdString();
        // A single argument means one of the two help runs, which print the usage; the script run
        // must print the module's greeting.
        EXPECT_TRUE(out.contains(args.size() == 1 ? "--script <FILE>" : "Привет, мир! 42")) << out.toStdString();
    }
}

TEST(CadhostProgram, RefusesAMissingModuleOrScript)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    // No script is given, so the module alone can be the reason for the refusal.
    process.start(CADHOST_PROGRAM, {"--module", "/nonexistent/module.so", "--list-commands"});
    ASSERT_TRUE(process.waitForFinished(kOutsideProgramMs));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError()).contains("cannot load the module"));

    // The same QProcess can be started again because its first run has finished. This time no
    // module is named, leaving the script path as the cause.
    process.start(CADHOST_PROGRAM, {"--script", "/nonexistent/script.scr"});
    ASSERT_TRUE(process.waitForFinished(kOutsideProgramMs));
    EXPECT_EQ(process.exitCode(), 2);
}

} // namespace
