/*
 * Runs short command scripts through the host program and judges each run by its exit code, in
 * some cases also by its output. Every run gets a new temporary directory, which is removed when
 * the helper returns.
 */
#include "support/HostProgramRun.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

HostRun runHost(const QStringList& lines, const QStringList& extra = {})
{
    QTemporaryDir dir;
    return runHostScript(dir.path(), lines, extra);
}

} // namespace

TEST(CadhostProgram, AboutBoxClosedFromAScript)
{
    const HostRun r = runHost({"VELKA_ABOUT", "@dialog click Закрыть"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
}

TEST(CadhostProgram, DialogLeftWaitingFailsTheRun)
{
    // With no @dialog line after the command, nothing in the script answers the box.
    const HostRun r = runHost({"VELKA_ABOUT"});
    EXPECT_NE(r.exitCode, 0);
}

TEST(CadhostProgram, DemoPaletteToggles)
{
    const HostRun r = runHost({"HELLOQTPALETTE", "HELLOQTPALETTE", "_HELLOQTPALETTE"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
}

TEST(CadhostProgram, UnknownCommandIsReported)
{
    const HostRun r = runHost({"VELKA_NO_SUCH"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Неизвестная команда"))) << r.out.toStdString();
}

TEST(CadhostProgram, ListsTheModulesCommands)
{
    // The script is empty: the argument alone asks for the listing.
    const HostRun r = runHost({}, {"--list-commands"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("VELKA\t_VELKA_ABOUT\tVELKA_ABOUT\t1")) << r.out.toStdString();
}
