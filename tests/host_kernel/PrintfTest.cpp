/*
 * Runs the wide-character printf formatter over a table of calls and expected strings, then checks
 * that the process locale has no say in its numbers. The later tests follow printed text through
 * the one shared HostOutput: ncutPrintf reaches the transcript, the log and the listeners, while
 * echo stays out of the transcript. Since that state outlives a test, the printing tests clear
 * transcript and log before they compare.
 */
#include "nrxhostgate/hostoutput.h"
#include "nrxhostgate/ncutprint.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <clocale>

namespace {

struct Case {
    std::wstring formatted;
    std::wstring expected;
};

TEST(NcutFormat, Table)
{
    // Needs more than 32 bits, so %ld passes only if the whole long is read; a 32-bit read would
    // lose the upper part.
    const long big = 1234567890123L;
    const Case cases[] = {
        {ncutFormat(L"\nСоединение с базой данных выполнено"), L"\nСоединение с базой данных выполнено"},
        {ncutFormat(L"\n Выбор '%s'", L"Position"), L"\n Выбор 'Position'"},
        {ncutFormat(L"%s \n", L"ТСГ-12"), L"ТСГ-12 \n"},
        {ncutFormat(L"[% s]", L"ё"), L"[ё]"},
        {ncutFormat(L"[%5s|%-5s|%.2s]", L"аб", L"вг", L"деж"), L"[   аб|вг   |де]"},
        {ncutFormat(L"%d %i % d %+d %05d", 42, -7, 3, 3, 42), L"42 -7  3 +3 00042"},
        {ncutFormat(L"%ld", big), L"1234567890123"},
        {ncutFormat(L"%lld %llu", -5LL, 18446744073709551615ULL), L"-5 18446744073709551615"},
        {ncutFormat(L"%u %x %X %o", 7u, 255u, 255u, 8u), L"7 ff FF 10"},
        {ncutFormat(L"X:%f  Y:%f  Z:%f \n", 1.5, -2.0, 0.0), L"X:1.500000  Y:-2.000000  Z:0.000000 \n"},
        {ncutFormat(L"%g %g %g %.2g", 1.39489, 100000.0, 1e-5, 1.0), L"1.39489 100000 1e-05 1"},
        {ncutFormat(L"%.3f|%8.2f|%-8.1f|", 3.14159, 2.5, 2.5), L"3.142|    2.50|2.5     |"},
        {ncutFormat(L"%c%c", L'Ж', L'z'), L"Жz"},
        {ncutFormat(L"%hs", "Привет"), L"Привет"},
        {ncutFormat(L"%ls и %S", L"один", L"два"), L"один и два"},
        {ncutFormat(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)"},
        {ncutFormat(L"100%% готово"), L"100% готово"},
        {ncutFormat(L"%*d|%-*d|", 4, 1, 3, 2), L"   1|2  |"},
        {ncutFormat(L"%.*s", 2, L"абв"), L"аб"},
        {ncutFormat(L"конец %"), L"конец %"},
        {ncutFormat(L"%k"), L"%k"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QString::fromStdWString(c.formatted), QString::fromStdWString(c.expected));
}

// scripts/test generates the locale (and names it in VELKA_TEST_LOCALES);
// elsewhere the test needs one installed.
TEST(NcutFormat, NumbersIgnoreTheProcessLocale)
{
    // Copied into a string because the next setlocale call may overwrite the text that this
    // pointer leads to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        // When the variable is set, a missing locale fails the test; otherwise it only skips it.
        if (!qEnvironmentVariableIsEmpty("VELKA_TEST_LOCALES"))
            FAIL() << "the test script's locale ru_RU.UTF-8 is not installed";
        GTEST_SKIP() << "no locale with a decimal comma installed (scripts/test generates one)";
    }
    // Taken while the foreign locale is in force: the comma proves that the setting took hold,
    // without which "2.5" would prove nothing.
    const char decimalPoint = std::localeconv()->decimal_point[0];
    const std::wstring text = ncutFormat(L"%.1f", 2.5);
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(decimalPoint, ',');
    EXPECT_EQ(QString::fromStdWString(text), "2.5");
}

TEST(NcutPrintf, AppendsToTheTranscriptAndTheLog)
{
    HostOutput& out = HostOutput::instance();
    ncutClearTranscript();
    out.clearLog();
    QString heard;
    const int id = out.addListener([&](const QString& t) { heard += t; });
    // The result counts characters, not bytes: 1 for the newline, 7 for the word, 1 blank, 4 for
    // ДМ-1, then colon, blank and digit make 16.
    EXPECT_EQ(ncutPrintf(L"\nЭлемент %s: %d", L"ДМ-1", 3), 16);
    out.echo("\nКоманда: X");
    ncutPrintf(L" ok");
    out.removeListener(id);
    // Printed after the listener is gone, so it shows in transcript and log but not in heard.
    ncutPrintf(L"!");
    EXPECT_EQ(ncutTranscript(), "\nЭлемент ДМ-1: 3 ok!");
    // The log starts each message on a new line: after the echoed command and after another message.
    EXPECT_EQ(out.log(), "\nЭлемент ДМ-1: 3\nКоманда: X\n ok\n!");
    EXPECT_EQ(heard, "\nЭлемент ДМ-1: 3\nКоманда: X\n ok");
    // A message ending in ": " is continued on its line.
    ncutPrintf(L"\nРабочая папка проекта: ");
    ncutPrintf(L"  Ок");
    EXPECT_TRUE(out.log().endsWith("\nРабочая папка проекта:   Ок")) << out.log().toStdString();
    ncutClearTranscript();
    EXPECT_TRUE(ncutTranscript().isEmpty());
}

// A long session keeps the last part of what it printed, whole lines of it, and its listeners hear every line.
TEST(NcutPrintf, KeepsTheLastLinesOfALongSession)
{
    HostOutput& out = HostOutput::instance();
    ncutClearTranscript();
    out.clearLog();
    long heard = 0;
    const int id = out.addListener([&](const QString& t) { heard += t.count(QLatin1Char('\n')); });
    const QString line = QStringLiteral("\nИмпорт измерений для деформационной марки %1 завершен");
    // Measured with a six-digit number; the remainder check below works only while the printed
    // numbers have six digits too.
    const int lineSize = line.arg(100000).size();
    // About three times the kept size, which exceeds the upper bound of twice that size and so
    // forces old lines out.
    const int lines = 3 * HostOutput::kKeptCharacters / lineSize;
    for (int i = 100000; i < 100000 + lines; ++i)
        out.print(line.arg(i));
    out.removeListener(id);
    EXPECT_EQ(heard, lines);
    for (const QString& kept : {ncutTranscript(), out.log()}) {
        EXPECT_GE(kept.size(), HostOutput::kKeptCharacters);
        EXPECT_LE(kept.size(), 2 * HostOutput::kKeptCharacters);
        // Whole lines, the last one printed last.
        EXPECT_EQ(kept.size() % lineSize, 0);
        EXPECT_TRUE(kept.startsWith(QStringLiteral("\nИмпорт измерений для деформационной марки ")));
        EXPECT_TRUE(kept.endsWith(line.arg(100000 + lines - 1)));
    }
    ncutClearTranscript();
    out.clearLog();
}

} // namespace
