#include "core/HostOutput.h"
#include "support/HostTranscript.h"

#include <gtest/gtest.h>

// A report of many lines reaches the command line as it stands, whatever the
// pieces it travels in: the same characters, no line break added, lines
// longer than a piece whole.
TEST(HostPrint, ALongReportIsPrintedAsItStands)
{
    QString report = QStringLiteral("Начало: ");
    for (int i = 0; i < 30000; ++i)
        report += QStringLiteral("\nИмпорт измерений для марки ДМ.%1 завершен").arg(i);
    report += QLatin1Char('\n') + QString(40000, QChar(0x0436)) + QStringLiteral("\nконец");
    for (const QString& text : {report, QString(50000, QLatin1Char('x')), QString()}) {
        HostTranscript out;
        hostPrint(text);
        EXPECT_EQ(out.text().size(), text.size());
        EXPECT_TRUE(out.text() == text);
    }
}
