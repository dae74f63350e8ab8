/*
 * Holds a table of cell texts with the expected result for each kind of column, and a checker that
 * runs every text through a caller's import. The caller picks the column by member pointer and
 * supplies the import as a function returning the stored value and the printed text. The expected
 * value, a number or one of two markers, decides which checks apply.
 */
#include "support/ImportCellTexts.h"

namespace importcells {

const QVector<Case>& cases()
{
    const QString R = kRefused;
    const QString N = kNoData;
    // Each row gives the text, then the results for metres, °C and a column without a unit. So
    // "100500 мм" is 100.5 in metres and refused in the other two, while a bare "1e3" is 1000 in
    // all three. "1e309" is refused everywhere, being beyond the range of a double. The escapes
    // spell characters that are easily mistaken for others, such as the minus sign U+2212 and the
    // Cyrillic С in a degree unit.
    static const QVector<Case> table{
        // Plain numbers, as written: never rounded.
        {QStringLiteral("101,2345"), "101.2345", "101.2345", "101.2345"},
        {QStringLiteral("-0,125"), "-0.125", "-0.125", "-0.125"},
        {QStringLiteral("-0,004"), "-0.004", "-0.004", "-0.004"},
        {QStringLiteral("99.97995"), "99.97995", "99.97995", "99.97995"},
        {QStringLiteral("1e3"), "1000", "1000", "1000"},
        {QStringLiteral("2,5e-2"), "0.025", "0.025", "0.025"},
        {QStringLiteral("2,5e2"), "250", "250", "250"},
        {QStringLiteral("\u22120,5"), "-0.5", "-0.5", "-0.5"},
        // Blanks around a number, a non-breaking one too.
        {QStringLiteral("\u00a0101.5"), "101.5", "101.5", "101.5"},
        {QStringLiteral(" 7 "), "7", "7", "7"},
        // Units: the column's own, one that converts to it, or a refusal.
        {QStringLiteral("-1,25 м"), "-1.25", R, R},
        {QStringLiteral("12,345 м"), "12.345", R, R},
        {QStringLiteral("100500 мм"), "100.5", R, R},
        {QStringLiteral("100,5 см"), "1.005", R, R},
        {QStringLiteral("2.5mm"), "0.0025", R, R},
        {QStringLiteral("100,5 km"), R, R, R},
        {QStringLiteral("\u22120,125 °C"), R, "-0.125", R},
        {QStringLiteral("5 \u00b0\u0421"), R, "5", R},
        {QStringLiteral("5 шт"), R, R, R},
        // Digits of other scripts are the digits they are; other number signs refuse.
        {QStringLiteral("1\u0663"), "13", "13", "13"},
        {QStringLiteral("\u0661\u0660\u0661"), "101", "101", "101"},
        {QStringLiteral("1\uff10\uff10"), "100", "100", "100"},
        {QStringLiteral("10\u00b3"), R, R, R},
        {QStringLiteral("5\u00bd"), R, R, R},
        // Not one number.
        {QStringLiteral("1.234.5"), R, R, R},
        {QStringLiteral("1 234,5"), R, R, R},
        {QStringLiteral("=100"), R, R, R},
        {QStringLiteral("12-15"), R, R, R},
        {QStringLiteral("t=5"), R, R, R},
        {QStringLiteral("1e309"), R, R, R},
        // No data.
        {QString(), N, N, N},
        {QStringLiteral("-"), N, N, N},
        {QStringLiteral("нет"), N, N, N},
    };
    return table;
}

} // namespace importcells

#include <gtest/gtest.h>

namespace importcells {

void expectEveryCase(QString Case::*column, bool missingIsNull, const std::function<Outcome(const QString&)>& import)
{
    for (const Case& c : cases()) {
        // The member pointer selects the metre, celsius or plain result of this row.
        const QString expected = c.*column;
        // A failure inside the loop then names the cell text and the expected result.
        SCOPED_TRACE(QStringLiteral("«%1» → %2").arg(c.text, expected).toStdString());
        const Outcome got = import(c.text);
        if (expected == kRefused) {
            // A refused line must both store nothing and be counted under its reason, so a silent
            // drop fails too.
            EXPECT_EQ(got.stored, QString());
            EXPECT_TRUE(got.printed.contains(QStringLiteral("Не импортировано строк файла: 1 (Неверное число — 1 строка)")))
                << got.printed.toStdString();
        } else if (expected == kNoData && missingIsNull) {
            // Here the row itself is stored with NULL, unlike the next branch, where no row may
            // exist.
            EXPECT_EQ(got.stored, QStringLiteral("NULL"));
        } else if (expected == kNoData) {
            EXPECT_EQ(got.stored, QString());
            EXPECT_TRUE(got.printed.contains(QStringLiteral("Не импортировано строк файла: 1 (Нет данных — 1 строка)")))
                << got.printed.toStdString();
        } else {
            // Compared as text, so a rounded value fails: 99.97995 must not come back as 99.98.
            EXPECT_EQ(got.stored, expected);
            EXPECT_FALSE(got.printed.contains(QStringLiteral("Не импортировано"))) << got.printed.toStdString();
        }
    }
}

} // namespace importcells
