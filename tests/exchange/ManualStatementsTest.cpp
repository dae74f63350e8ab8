// The list beside the manual of what it says commands do: each statement
// stands on its page, names a command of the table and a test of the project
// that runs that command; every command the manual names is in the list.

#include "app/CommandTable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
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

// The tests of the project: each "Suite.Name" with the text that can run a command for it, its own
// body (to the next test of its file) and the helpers and fixtures its file has before its first test.
QHash<QString, QString> projectTests()
{
    static const QRegularExpression declared(QStringLiteral("^TEST(?:_F|_P)?\\(\\s*(\\w+)\\s*,\\s*(\\w+)\\s*\\)"),
                                             QRegularExpression::MultilineOption);
    QHash<QString, QString> tests;
    QDirIterator files(QStringLiteral(VELKA_SOURCE_DIR "/tests"), {QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString text = readText(files.next());
        QList<QRegularExpressionMatch> found;
        for (auto it = declared.globalMatch(text); it.hasNext();)
            found << it.next();
        const QString helpers = found.isEmpty() ? QString() : text.left(found.first().capturedStart());
        for (int i = 0; i < found.size(); ++i) {
            const int end = i + 1 < found.size() ? found[i + 1].capturedStart() : text.size();
            const QString body = text.mid(found[i].capturedStart(), end - found[i].capturedStart());
            tests.insert(found[i].captured(1) + QLatin1Char('.') + found[i].captured(2), helpers + body);
        }
    }
    return tests;
}

// The function each command of the table runs, by command name, as the table's source spells it.
QHash<QString, QString> commandFunctions()
{
    static const QRegularExpression row(QStringLiteral("\\{\"(VELKA_\\w+)\",\\s*&([\\w:]+)\\}"));
    QHash<QString, QString> functions;
    const QString table = readText(QStringLiteral(VELKA_SOURCE_DIR "/module/app/CommandTable.cpp"));
    for (auto it = row.globalMatch(table); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        functions.insert(m.captured(1), m.captured(2));
    }
    return functions;
}

// Whether the text names the command (not merely a longer name it begins), calls its function or
// takes its address for a table of cases.
bool runsCommand(const QString& text, const QString& command, const QString& function)
{
    const QRegularExpression name(QRegularExpression::escape(command) + QStringLiteral("(?![A-Z0-9_])"));
    const QString f = QRegularExpression::escape(function);
    const QRegularExpression call(QStringLiteral("(?<![\\w:])") + f + QStringLiteral("\\s*\\(|&") + f
                                  + QStringLiteral("(?![\\w:])"));
    return text.contains(name) || (!function.isEmpty() && text.contains(call));
}

} // namespace

TEST(ManualStatements, EachStandsOnItsPageAndIsCheckedByATestThatRunsTheCommand)
{
    const QString list = readText(kManualSource + QStringLiteral("statements.tsv"));
    ASSERT_FALSE(list.isEmpty());
    QSet<QString> commands;
    for (const CommandEntry& entry : commandTable())
        commands.insert(QString::fromLatin1(entry.name));
    const QHash<QString, QString> tests = projectTests();
    const QHash<QString, QString> functions = commandFunctions();
    QSet<QString> stated;
    for (const QString& line : list.split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 4) << line.toStdString();
        SCOPED_TRACE(line.toStdString());
        stated.insert(fields[1]);
        const QString text = pageText(fields[0]);
        EXPECT_TRUE(commands.contains(fields[1]));
        EXPECT_TRUE(text.contains(fields[1])) << "the page does not name the command";
        EXPECT_TRUE(text.contains(fields[2].simplified())) << "the page does not say it";
        ASSERT_TRUE(tests.contains(fields[3])) << "no such test";
        EXPECT_TRUE(runsCommand(tests.value(fields[3]), fields[1], functions.value(fields[1])))
            << "the test does not run the command";
    }

    // Every command of the table that a page of the manual names has what it does listed.
    QString manual;
    for (const QString& page : QDir(kManualSource).entryList({QStringLiteral("*.html")}, QDir::Files))
        manual += pageText(page) + QLatin1Char('\n');
    ASSERT_FALSE(manual.isEmpty());
    for (const CommandEntry& entry : commandTable()) {
        const QString command = QString::fromLatin1(entry.name);
        if (runsCommand(manual, command, QString())) {
            EXPECT_TRUE(stated.contains(command)) << command.toStdString() << ": the manual describes it, the list does not";
        }
    }
}
