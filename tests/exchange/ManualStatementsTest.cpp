// The list beside the manual of what it says commands do: each statement
// stands on its page under the command's heading, names a command of the
// table, and names a test of the project that exists.

#include "app/CommandTable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

const QString kManualSource = QStringLiteral(VELKA_SOURCE_DIR "/resources/manual/");

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A page's text without tags, its white space run together.
QString pageText(const QString& page)
{
    QString text = readText(kManualSource + page);
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text.simplified();
}

// Every test of the project, as "Suite.Name".
QSet<QString> projectTests()
{
    static const QRegularExpression declared(QStringLiteral("^TEST(?:_F|_P)?\\(\\s*(\\w+)\\s*,\\s*(\\w+)\\s*\\)"),
                                             QRegularExpression::MultilineOption);
    QSet<QString> tests;
    QDirIterator files(QStringLiteral(VELKA_SOURCE_DIR "/tests"), {QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString text = readText(files.next());
        for (auto it = declared.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            tests.insert(m.captured(1) + QLatin1Char('.') + m.captured(2));
        }
    }
    return tests;
}

} // namespace

TEST(ManualStatements, EachStandsOnItsPageAndIsCheckedByATestThatExists)
{
    const QString list = readText(kManualSource + QStringLiteral("statements.tsv"));
    ASSERT_FALSE(list.isEmpty());
    QSet<QString> commands;
    for (const CommandEntry& entry : commandTable())
        commands.insert(QString::fromLatin1(entry.name));
    const QSet<QString> tests = projectTests();
    int statements = 0;
    for (const QString& line : list.split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 4) << line.toStdString();
        SCOPED_TRACE(line.toStdString());
        ++statements;
        const QString text = pageText(fields[0]);
        EXPECT_TRUE(commands.contains(fields[1]));
        EXPECT_TRUE(text.contains(fields[1])) << "the page does not name the command";
        EXPECT_TRUE(text.contains(fields[2].simplified())) << "the page does not say it";
        EXPECT_TRUE(tests.contains(fields[3])) << "no such test";
    }
    EXPECT_GE(statements, 7);
}
