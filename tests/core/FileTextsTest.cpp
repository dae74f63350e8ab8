// The names save dialogs give and the fields of delimited texts.

#include "core/CsvText.h"
#include "core/SaveFileName.h"

#include <gtest/gtest.h>

TEST(SaveFileName, AddsTheFilterSuffixToANameWithoutIt)
{
    struct Case {
        QString path;
        QString filter;
        QString expected;
    };
    const Case cases[] = {
        {"/w/Вертикальные перемещения", "Документ Word (*.docx)", "/w/Вертикальные перемещения.docx"},
        {"/w/Отчет 01.02.2026", "Документ Word (*.docx)", "/w/Отчет 01.02.2026.docx"},
        {"/w/a.docx", "Документ Word (*.docx)", "/w/a.docx"},
        {"/w/a.DOCX", "Документ Word (*.docx)", "/w/a.DOCX"},
        {"/w/a", "*.csv", "/w/a.csv"},
        {"/w/a.txt", "csv (*.csv)", "/w/a.txt.csv"},
        {"/w/p", "*.velka", "/w/p.velka"},
        {"/w/e", "GZIP Archive (*.gz);;JSON files (*.json);;All files (*.*)", "/w/e.gz"},
        {"/w/e", "All files (*.*)", "/w/e"},
        {"/w/e.json", "JSON files (*.json *.js)", "/w/e.json"},
        {"/w/e", "JSON files (*.json *.js)", "/w/e.json"},
        {"", "*.csv", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withFilterSuffix(c.path, c.filter), c.expected) << c.path.toStdString() << " " << c.filter.toStdString();
}

// Only fields that need quoting change, so a file without them stays byte
// for byte what it was.
TEST(CsvText, QuotesOnlyFieldsThatNeedIt)
{
    struct Case {
        QStringList fields;
        QString separator;
        QString expected;
    };
    const Case cases[] = {
        {{"ДМ.1", "31.03.2024", "99,9910", ""}, ";", "ДМ.1;31.03.2024;99,9910;"},
        {{"Позиция; 2", "1"}, ";", "\"Позиция; 2\";1"},
        {{"Марка \"А\"", "x"}, ";", "\"Марка \"\"А\"\"\";x"},
        {{"две\nстроки", "x\r"}, ";", "\"две\nстроки\";\"x\r\""},
        {{"a;b", "c\td"}, "\t", "\"a;b\"\t\"c\td\""},
        // A comma or a semicolon, where a spreadsheet may split the line whatever it was written with.
        {{"ok,=40+2", "1"}, ";", "\"ok,'=40+2\";1"},
        {{"ok;-x", "1"}, ",", "\"ok;'-x\",1"},
        {{"a, b", "-1,5", "1,-5"}, ";", "\"a, b\";-1,5;\"1,-5\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(csvtext::line(c.fields, c.separator), c.expected) << c.fields.join('|').toStdString();
}

// A text a spreadsheet would compute is written with a leading apostrophe
// (shown as text) and read back to itself; numbers stay numbers.
TEST(CsvText, TextsASpreadsheetWouldComputeAreWrittenAsTextAndReadBack)
{
    struct Case {
        QString text;
        QString written;
    };
    const Case cases[] = {
        {"=2+3", "'=2+3"},
        {"=10*10", "'=10*10"},
        {"+1 марка", "'+1 марка"},
        {"-x", "'-x"},
        {"@a", "'@a"},
        {"\tДМ.1", "'\tДМ.1"},
        {"=HYPERLINK(\"http://x\";\"a\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"a\"\")\""},
        {"\rДМ", "\"'\rДМ\""},
        {"'=2+3", "''=2+3"},
        {"''", "'''"},
        {"'ДМ", "'ДМ"},
        {"'", "'"},
        {"ДМ=1", "ДМ=1"},
        {"-", "-"},
        {"--", "--"},
        {"--x", "'--x"},
        {"", ""},
        {"a,=b", "\"a,'=b\""},
        {"a,'=b;+c", "\"a,''=b;'+c\""},
        {"a,-,--", "\"a,-,--\""},
        // Numbers as the module writes them.
        {"-1.5", "-1.5"},
        {"-12,250", "-12,250"},
        {"+3", "+3"},
        {"1234", "1234"},
        {"-1e-3", "-1e-3"},
        {"15.03.2024", "15.03.2024"},
    };
    for (const Case& c : cases) {
        const QString line = csvtext::line({c.text, "1"}, ";");
        EXPECT_EQ(line, c.written + ";1") << c.text.toStdString();
        EXPECT_EQ(csvtext::split(line, ";"), (QStringList{c.text, "1"})) << c.text.toStdString();
    }
    // The measurement export's line for a mark named "=2+3".
    EXPECT_EQ(csvtext::line({"=2+3", "15.03.2024", "100.000", "1234"}, ";"), "'=2+3;15.03.2024;100.000;1234");
}
