// A command that says it is about to wait (for a lock of another user) and
// then blocks: the event loop does not run while it waits, and the line must
// already be on the command line.

#include "hostui/HostCommandLine.h"
#include "nrxhostgate/hostoutput.h"

#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(CommandLineBeforeAWait, ALineAfterAQuietMomentIsShownWithoutTheEventLoop)
{
    HostCommandLine line;
    line.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&line));
    auto* log = line.findChild<QPlainTextEdit*>();
    ASSERT_TRUE(log);
    // Whatever was written before is laid out now, and past the quiet moment (a time since the
    // log was last laid out) once the time has passed: nothing is left to lay out meanwhile.
    ASSERT_TRUE(line.logView());
    QTest::qWait(300);
    HostOutput::instance().print(QStringLiteral("\nИмпорт ждет, пока таблицу освободят."));
    EXPECT_TRUE(log->toPlainText().contains(QStringLiteral("Импорт ждет, пока таблицу освободят.")))
        << log->toPlainText().toStdString();
    // A burst right after it is gathered, and shown all the same.
    for (int i = 0; i < 100; ++i)
        HostOutput::instance().print(QStringLiteral("\nстрока %1").arg(i));
    EXPECT_TRUE(line.logView()->toPlainText().endsWith(QStringLiteral("строка 99")));
}
