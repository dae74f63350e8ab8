/*
 * Tests the parts of an import form that turn text into fields: the separator chosen by radio
 * buttons, the model that shows raw lines in columns, the combo text found by its data, and the
 * line splitter. The splitter is run against the CSV writer, so what one quotes the other must
 * read back. Widgets and strings are built inside each test, and no database is involved.
 */
#include "measures/ImportFormPieces.h"

#include "core/CsvText.h"
#include "measures/MeasureFileLines.h"
#include "measures/RawLinesModel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>
#include <gtest/gtest.h>

// With no button checked the previous separator comes back. The fifth button takes the field's
// text, even when it is empty.
TEST(ImportFormPieces, SeparatorOfTheCheckedButton)
{
    struct Case
    {
        int checked;  // -1: none
        QString custom;
        QString separator;
    };
    const Case cases[] = {
        {-1, "|", "prev"}, {0, "|", ";"}, {1, "|", ","}, {2, "|", "\t"}, {3, "|", " "}, {4, "|", "|"}, {4, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checked);
        QWidget form;  // one parent: the buttons are exclusive
        QRadioButton* buttons[5];
        for (auto*& b : buttons)
            b = new QRadioButton(&form);
        auto* value = new QLineEdit(c.custom, &form);
        // The field starts in the opposite state to the one expected below, so the check passes
        // only if chosenSeparator switches it itself.
        value->setEnabled(c.checked != 4);
        if (c.checked >= 0)
            buttons[c.checked]->setChecked(true);
        EXPECT_EQ(chosenSeparator({buttons[0], buttons[1], buttons[2], buttons[3], buttons[4], value}, "prev"),
                  c.separator);
        EXPECT_EQ(value->isEnabled(), c.checked == 4);
    }
}

TEST(ImportFormPieces, RawLinesAndComboTexts)
{
    RawLinesModel raw;
    raw.setLines({"old"}, ";");
    // The second load replaces the first, so three rows are expected and not four.
    raw.setLines({"a;b;c", "", "d;;"}, ";");
    ASSERT_EQ(raw.rowCount(), 3);
    EXPECT_EQ(raw.columnCount(), 3);
    EXPECT_EQ(raw.index(0, 2).data().toString(), "c");
    // An empty line still has one empty field, while a cell past the end of a line has no value at
    // all.
    EXPECT_EQ(raw.index(1, 0).data(), QVariant(QString()));
    EXPECT_FALSE(raw.index(1, 1).data().isValid());
    EXPECT_EQ(raw.index(2, 1).data(), QVariant(QString()));
    // Headers count from 1, so section 2 reads 3.
    EXPECT_EQ(raw.headerData(2, Qt::Horizontal).toInt(), 3);
    raw.setLines({"a;b"}, QString());  // without a separator a line is one field
    EXPECT_EQ(raw.rowCount(), 1);
    EXPECT_EQ(raw.columnCount(), 1);
    EXPECT_EQ(raw.index(0, 0).data().toString(), "a;b");

    QComboBox combo;
    combo.addItem("Не выбран", -1);
    combo.addItem("Цикл 1", 7);
    EXPECT_EQ(comboTextOf(&combo, 7), "Цикл 1");
    EXPECT_EQ(comboTextOf(&combo, -1), "Не выбран");
    // Data that no item carries gives an empty string, not the current item's text.
    EXPECT_EQ(comboTextOf(&combo, 8), QString());
}

// What the module's own exports write (the measurement manager's and the
// prediction's CSV quote a field only where it needs it) reads back field by
// field; a field that is not a well-formed quoted one is taken as it stands.
TEST(MeasureFileLines, ReadsBackTheFieldsTheExportsQuote)
{
    struct Case {
        QStringList fields;
        QString separator;
    };
    const Case written[] = {
        {{"ДМ.101", "10.05.2025", "99.945", "SN-3341"}, ";"},
        {{"ДМ \"Угол\" 5", "10.05.2025", "99.945", "SN-3341"}, ";"},
        {{"ДМ;5", "10.05.2025", "", "№ 771"}, ";"},
        {{"\"", "", "\"\"", "x"}, ";"},
        {{"a;b", "c\td", "e"}, "\t"},
    };
    for (const Case& c : written)
        EXPECT_EQ(splitMeasureLine(csvtext::line(c.fields, c.separator), c.separator), c.fields)
            << c.fields.join('|').toStdString();

    struct Raw {
        QString line;
        QStringList fields;
    };
    // Text after the closing quote, or a quote never closed, leaves the quotes in place, and the
    // separator still splits: the open quote in the second line does not swallow the date.
    const Raw raw[] = {
        {"\"Угол\" 5;10.05.2025;99,1;SN", {"\"Угол\" 5", "10.05.2025", "99,1", "SN"}},
        {"ДМ.1;\"open;10.05.2025", {"ДМ.1", "\"open", "10.05.2025"}},
        {"\"a\"b\";c", {"\"a\"b\"", "c"}},
        {";;", {"", "", ""}},
    };
    for (const Raw& r : raw)
        EXPECT_EQ(splitMeasureLine(r.line, ";"), r.fields) << r.line.toStdString();
}
