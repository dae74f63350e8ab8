/*
 * Pins the text form of a coordinate system, a name and nine numbers joined by ampersands, and the
 * rules that make names fit both that text and the drawing. Formatting and parsing are checked as
 * a round trip, then parsing alone on damaged texts, where the readable flag and not the zeros
 * tells a bad text from a good one. The name filters and the key builder are run on tables of
 * examples and then on each character the host's own symbol name check refuses, so a change in
 * either side shows up here.
 */
#include "ProjectFixture.h"

#include "projects/UcsText.h"

#include "nrxdbgate/NcDbSymbolTable.h"

TEST(UcsText, FormatsTenFieldsWithSixDecimals)
{
    UcsText u;
    u.name = "AB-C1";
    u.origin = {{100.5, -2, 0}};
    u.xAxis = {{1, 0, 0}};
    u.yAxis = {{0, 1, 0}};
    EXPECT_EQ(u.format(), "AB-C1&100.500000&-2.000000&0.000000&1.000000&0.000000&0.000000&0.000000&1.000000&0.000000");
    const UcsText back = UcsText::parse(u.format());
    EXPECT_TRUE(back.readable);
    EXPECT_EQ(back.name, "AB-C1");
    EXPECT_EQ(back.origin, u.origin);
    EXPECT_EQ(back.xAxis, u.xAxis);
    EXPECT_EQ(back.yAxis, u.yAxis);
    // Coordinates of more places (9-decimal points at 7,000 km) come back as they were.
    u.origin = {{7000000.123456789, -6999999.987654321, 0.1234567}};
    // The first value prints as 0.7071067811865476, sixteen digits that read back to the same
    // double. Six decimals are thus a minimum, not a limit.
    u.xAxis = {{0.70710678118654757, 0.70710678118654746, 0}};
    EXPECT_TRUE(u.format().startsWith("AB-C1&7000000.123456789&-6999999.987654321&0.1234567&0.7071067811865476&"))
        << u.format().toStdString();
    const UcsText fine = UcsText::parse(u.format());
    // Compared for equality, not nearness: storing a system and reading it again must not move it
    // at all.
    EXPECT_EQ(fine.origin, u.origin);
    EXPECT_EQ(fine.xAxis, u.xAxis);
}

TEST(UcsText, ParsingShortOrBadTexts)
{
    // 310 nines come to about 1e310, beyond the largest double of about 1.8e308, so the field
    // overflows.
    const QString digits310 = QString(310, QLatin1Char('9'));
    // One number is checked from each triple: ox is the first field after the name, xx the fourth
    // and yz the ninth. A bad field reads as 0 and clears readable, yet the name and the other
    // fields are still taken: "n&&2&3&4..." gives 0, 4 and 9. A decimal comma and an exponent are
    // accepted.
    const struct { QString text; const char* name; double ox, xx, yz; bool readable; } cases[] = {
        {"n&1&2&3&4&5&6&7&8&9", "n", 1, 4, 9, true},
        {"n&1,5&2&3&4&5&6&7&8&9", "n", 1.5, 4, 9, true},
        {"n&1.5e1&2&3&4&5&6&7&8&9", "n", 15, 4, 9, true},
        {"n&&2&3&4&5&6&7&8&9", "n", 0, 4, 9, false},     // an empty field is no 0
        {"n&нет&2&3&4&5&6&7&8&9", "n", 0, 4, 9, false},
        {"n&inf&2&3&4&5&6&7&8&9", "n", 0, 4, 9, false},
        {"n&" + digits310 + "&2&3&4&5&6&7&8&9", "n", 0, 4, 9, false},
        {"n&1 °C&2&3&4&5&6&7&8&9", "n", 0, 4, 9, false},
        {"n&1 м&2&3&4&5&6&7&8&9", "n", 0, 4, 9, false},  // a bare number takes no unit
        {"n&1&2&3&4&5&6&7&8", "n", 1, 4, 0, false},       // a field missing
        {"n&&x&3", "n", 0, 0, 0, false},
        {"", "", 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        const UcsText u = UcsText::parse(c.text);
        // The text is cut to 40 characters so that the 310-digit case does not flood a failure
        // message.
        EXPECT_EQ(u.name, QString::fromUtf8(c.name)) << c.text.left(40).toStdString();
        EXPECT_EQ(u.readable, c.readable) << c.text.left(40).toStdString();
        EXPECT_EQ(u.origin[0], c.ox) << c.text.left(40).toStdString();
        EXPECT_EQ(u.xAxis[0], c.xx) << c.text.left(40).toStdString();
        EXPECT_EQ(u.yAxis[2], c.yz) << c.text.left(40).toStdString();
    }
    // What follows the first ampersand is carried over as it stands: 1 stays "1" and is not
    // rewritten as "1.000000".
    EXPECT_EQ(UcsText::renamed("old&1&2&3&4&5&6&7&8&9", "x y"), "x y&1&2&3&4&5&6&7&8&9");
}

TEST(UcsText, KeyAndNameRules)
{
    // Each part loses its forbidden characters and the ends of the joined key are trimmed, so the
    // space after "П-1" survives, being inside by then. The hyphen stays even when one or both
    // parts are empty. The ampersand goes because it separates the stored fields.
    const struct { const char* position; const char* ucs; const char* key; } keys[] = {
        {"A/B", "C:1", "AB-C1"},
        {"", "C:1", "-C1"},
        {" П-1 ", "Север ", "П-1 -Север"},
        {"<>\\/\"'", ":?*|,=", "-"},
        {"A&B", "C", "AB-C"},
    };
    for (const auto& k : keys)
        EXPECT_EQ(ucsKey(QString::fromUtf8(k.position), QString::fromUtf8(k.ucs)), QString::fromUtf8(k.key)) << k.position;

    // Both filters trim the ends. They differ inside the name: "x,y" closes up to "xy" or opens to
    // "x y", while ",x," gives "x" either way.
    const struct { const char* typed; const char* removed; const char* replaced; } names[] = {
        {"x,y", "xy", "x y"},
        {"  O'Brien  ", "OBrien", "O Brien"},
        {"a=b|c", "abc", "a b c"},
        {"Север 2", "Север 2", "Север 2"},
        {",x,", "x", "x"},
    };
    for (const auto& n : names) {
        EXPECT_EQ(ucsNameRemovingForbidden(QString::fromUtf8(n.typed)), QString::fromUtf8(n.removed)) << n.typed;
        EXPECT_EQ(ucsNameReplacingForbidden(QString::fromUtf8(n.typed)), QString::fromUtf8(n.replaced)) << n.typed;
    }
}

// Every character the drawing's symbol names refuse is kept out of stored
// names, so that the host accepts each name the filters make.
TEST(UcsText, FiltersKeepOutEveryCharacterTheDrawingRefuses)
{
    QString refused;
    for (ushort c = 1; c < 0x800; ++c)
        if (ncdbSymbolNameRefuses(wchar_t(c)))
            refused += QChar(c);
    // The control characters 1 to 31 fill the first 31 places and are checked below. The rest must
    // be exactly these, which also shows that no other character below 0x800, Cyrillic included,
    // is refused.
    EXPECT_EQ(refused.mid(31), QStringLiteral("\"*,/:;<=>?\\`|"));
    for (ushort c = 1; c < 32; ++c)
        EXPECT_TRUE(refused.contains(QChar(c))) << c;

    // The host accepts the apostrophe and the ampersand, but the filters drop them too, so they
    // are added by hand.
    for (const QChar c : refused + QStringLiteral("'&")) {
        const QString typed = QStringLiteral("Поз%1 1").arg(c);
        const QString removed = ucsNameRemovingForbidden(typed);
        const QString replaced = ucsNameReplacingForbidden(typed);
        const QString key = ucsKey(typed, QStringLiteral("Север%1").arg(c));
        EXPECT_EQ(removed, QStringLiteral("Поз 1")) << int(c.unicode());
        // Two spaces: the one put in for the character and the one already there. Runs of spaces
        // are not merged.
        EXPECT_EQ(replaced, QStringLiteral("Поз  1")) << int(c.unicode());
        EXPECT_EQ(key, QStringLiteral("Поз 1-Север")) << int(c.unicode());
        for (const QString& name : {removed, replaced, key})
            EXPECT_TRUE(ncdbIsValidSymbolName(name.toStdWString().c_str())) << int(c.unicode());
    }
    // The rule's other parts.
    EXPECT_FALSE(ncdbIsValidSymbolName(L""));
    // A leading space is refused, which is why the filters have to trim.
    EXPECT_FALSE(ncdbIsValidSymbolName(L" a"));
    EXPECT_FALSE(ncdbIsValidSymbolName(std::wstring(256, L'a').c_str()));
    EXPECT_TRUE(ncdbIsValidSymbolName(std::wstring(255, L'a').c_str()));
    EXPECT_FALSE(ncdbIsValidSymbolName(L"*Model_Space"));
    // The second argument lets an asterisk stand at the front of a name, but not inside one, as
    // "a*b" shows.
    EXPECT_TRUE(ncdbIsValidSymbolName(L"*Model_Space", true));
    EXPECT_FALSE(ncdbIsValidSymbolName(L"a*b", true));
}
