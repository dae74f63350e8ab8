// Palettes: the presets, even levels, the data text, ".cmp" files and the stored palettes.

#include "contours/LevelMap.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An expected level with its colour as plain numbers, so that whole palettes can be written as
// brace lists.
struct Level {
    double min, max;
    int r, g, b;
};

// Bounds are compared exactly, so a computed expectation must use the same arithmetic as the
// palette. The size check guards the indexing below; when it fails it leaves this helper only, and
// the calling test goes on.
void expectLevels(const LevelMap& map, const std::vector<Level>& levels)
{
    ASSERT_EQ(int(levels.size()), map.entries.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const LevelEntry& e = map.entries[int(i)];
        EXPECT_EQ(levels[i].min, e.min) << i;
        EXPECT_EQ(levels[i].max, e.max) << i;
        EXPECT_EQ(levels[i].r, e.color.red()) << i;
        EXPECT_EQ(levels[i].g, e.color.green()) << i;
        EXPECT_EQ(levels[i].b, e.color.blue()) << i;
    }
}

// Writes the bytes unchanged, without text mode, so "\r\n" and a byte-order mark reach the reader
// as given. An earlier file of the same name is replaced, and the file is closed when f goes out
// of scope, before the caller uses the path.
QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = QDir(dir.path()).filePath(QString::fromLatin1(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

TEST(LevelMaps, PresetsAsTabled)
{
    const LevelMap def(LevelMap::Deformation);
    EXPECT_EQ(QStringLiteral("Карта деформаций"), def.name());
    expectLevels(def, {{-100, -50, 130, 100, 180}, {-50, -20, 170, 170, 220}, {-20, -10, 10, 120, 220}, {-10, -5, 60, 160, 250},
                       {-5, -2, 100, 200, 250},    {-2, -1, 50, 220, 240},    {-1, -0.5, 80, 250, 250}, {-0.5, 0, 200, 250, 250},
                       {0, 0.5, 250, 250, 100},    {0.5, 1, 250, 220, 50},    {1, 2, 250, 170, 80},     {2, 5, 250, 130, 70},
                       {5, 10, 250, 100, 100},     {10, 20, 250, 50, 50},     {20, 50, 250, 130, 200},  {50, 100, 250, 50, 250}});
    EXPECT_EQ(-100, def.min);
    EXPECT_EQ(100, def.max);
    const QList<double> values = def.levelValues();
    // A bound shared by two neighbouring levels is listed once, so 16 levels give 17 values.
    EXPECT_EQ((QList<double>{-100, -50, -20, -10, -5, -2, -1, -0.5, 0, 0.5, 1, 2, 5, 10, 20, 50, 100}), values);
    const LevelMap temp(LevelMap::Temperature);
    EXPECT_EQ(QStringLiteral("Карта температур"), temp.name());
    EXPECT_EQ(-3, temp.id());
    expectLevels(temp, {{-20, -15, 130, 100, 180}, {-15, -10, 170, 170, 220}, {-10, -7, 10, 120, 220}, {-7, -5, 60, 160, 250},
                        {-5, -3, 100, 200, 250},   {-3, -1.5, 50, 220, 240},  {-1.5, -0.5, 80, 250, 250}, {-0.5, -0.0, 200, 250, 250},
                        {0, 0.5, 250, 250, 100},   {0.5, 1.5, 250, 220, 50},  {1.5, 3, 250, 170, 80},   {3, 5, 250, 130, 70},
                        {5, 7, 250, 100, 100},     {7, 10, 250, 50, 50}});
    // -0.0 equals 0.0 in a comparison, so expectLevels cannot tell them apart; only the sign bit
    // shows that level 7 ends at -0.0 while level 8 starts at +0.0.
    EXPECT_TRUE(std::signbit(temp.entries[7].max));
    EXPECT_FALSE(std::signbit(temp.entries[8].min));
    const LevelMap custom(LevelMap::User);
    EXPECT_EQ(QStringLiteral("Пользовательская"), custom.name());
    EXPECT_TRUE(custom.entries.isEmpty());
    EXPECT_TRUE(custom.levelValues().isEmpty());
}

TEST(LevelMaps, EvenLevels)
{
    LevelMap map(LevelMap::Deformation);
    map.makeEvenLevels(0, 1, 3);
    // Each upper bound is written as lower bound plus step, because the rounded sum is what has to
    // match.
    expectLevels(map, {{0, 1.0 / 3, 0, 85, 170}, {1.0 / 3, 1.0 / 3 + 1.0 / 3, 0, 255, 0}, {2.0 / 3, 2.0 / 3 + 1.0 / 3, 169, 85, 0}});
    // Making even levels resets the id to -1 but leaves the name alone.
    EXPECT_EQ(-1, map.id());
    EXPECT_EQ(QStringLiteral("Карта деформаций"), map.name());
    map.makeEvenLevels(-100, 100, 10);
    // The colours fit the middle of each level's place in the range, running from blue through
    // green to red, with fractions cut off. Level 0 of 10 has its middle at 0.05: green is 510 *
    // 0.05 = 25.5, so 25, and blue is 255 - 25.5 = 229.5, so 229.
    const int colours[10][3] = {{0, 25, 229}, {0, 76, 178}, {0, 127, 127}, {0, 178, 76}, {0, 229, 25},
                                {25, 229, 0}, {76, 178, 0}, {127, 127, 0}, {178, 76, 0}, {229, 25, 0}};
    ASSERT_EQ(10, map.entries.size());
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(colours[i][0], map.entries[i].color.red()) << i;
        EXPECT_EQ(colours[i][1], map.entries[i].color.green()) << i;
        EXPECT_EQ(colours[i][2], map.entries[i].color.blue()) << i;
    }
    // The bounds come from adding the step again and again: ten additions of 0.1 give
    // 0.9999999999999999, so the last level ends just below 1.
    map.makeEvenLevels(0, 1, 10);
    EXPECT_EQ(10, map.entries.size());
    EXPECT_LT(map.entries.last().max, 1.0);
    // An empty range, a reversed range and a count of zero each leave no levels. The range is then
    // inverted, from +infinity to -infinity, so code that reads min and max must expect this.
    for (const auto& [lo, hi, n] : {std::tuple<double, double, int>{0, 0, 5}, {1, 0, 5}, {0, 1, 0}}) {
        map.makeEvenLevels(lo, hi, n);
        EXPECT_TRUE(map.entries.isEmpty());
        EXPECT_EQ(std::numeric_limits<double>::infinity(), map.min);
        EXPECT_EQ(-std::numeric_limits<double>::infinity(), map.max);
        EXPECT_EQ(-1, map.id());
    }
    LevelMap named(LevelMap::Temperature);
    // Unlike makeEvenLevels, setEntries keeps the id, even when it empties the palette.
    named.setEntries({});
    EXPECT_TRUE(named.entries.isEmpty());
    EXPECT_EQ(-3, named.id());
}

TEST(LevelMaps, DataText)
{
    const LevelMap def(LevelMap::Deformation);
    const QString text = def.toDataText(QStringLiteral("|"), QStringLiteral("&"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("-100.0000|-50.0000|130|100|180&-50.0000|-20.0000|170|170|220&")));
    LevelMap back;
    ASSERT_TRUE(back.fromDataText(text, QStringLiteral("|"), QStringLiteral("&")));
    EXPECT_EQ(def.toDataText(QStringLiteral("|"), QStringLiteral("&")), back.toDataText(QStringLiteral("|"), QStringLiteral("&")));
    // Empty text is a failure, and it also clears the 16 levels that back held from the read
    // before.
    EXPECT_FALSE(back.fromDataText(QString(), QStringLiteral("|"), QStringLiteral("&")));
    EXPECT_TRUE(back.entries.isEmpty());
    // A bad record keeps the levels before it, components keep their low 8 bits;
    // a field that is no number is no level of 0.
    EXPECT_FALSE(back.fromDataText(QStringLiteral("1|2|300|0|3&4|5&6|7|8|9|10"), QStringLiteral("|"), QStringLiteral("&")));
    ASSERT_EQ(1, back.entries.size());
    EXPECT_EQ(44, back.entries[0].color.red());
    EXPECT_EQ(0, back.entries[0].color.green());
    // The first record is already bad here, so nothing may remain, including the level that back
    // still holds from the read above.
    for (const char* bad : {"1|2|300|x|3", "1|x|1|2|3", "|2|1|2|3"}) {
        EXPECT_FALSE(back.fromDataText(QString::fromLatin1(bad), QStringLiteral("|"), QStringLiteral("&"))) << bad;
        EXPECT_TRUE(back.entries.isEmpty()) << bad;
    }
    // Written and read back, levels of any places are the same values.
    LevelMap fine(LevelMap::User);
    // These bounds need more than the four decimals of the data text or the two of a ".cmp" file,
    // so both writers must add digits where the usual form would lose the value.
    fine.setEntries({{-0.455, -0.12345, LevelMap::rgb(1, 2, 3)}, {-0.12345, 1234567.123456789, LevelMap::rgb(4, 5, 6)}});
    ASSERT_TRUE(back.fromDataText(fine.toDataText("|", "&"), "|", "&"));
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("fine.cmp"));
    ASSERT_TRUE(fine.saveCmp(path, 10));
    LevelMap file(LevelMap::User);
    ASSERT_TRUE(file.loadCmp(path, 10));
    for (const LevelMap* read : {&back, &file}) {
        ASSERT_EQ(read->entries.size(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(read->entries[i].min, fine.entries[i].min);
            EXPECT_EQ(read->entries[i].max, fine.entries[i].max);
        }
    }
}

TEST(LevelMaps, CmpFiles)
{
    QTemporaryDir dir;
    const LevelMap def(LevelMap::Deformation);
    const QString path = QDir(dir.path()).filePath(QStringLiteral("def.cmp"));
    ASSERT_TRUE(def.saveCmp(path, 10));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Fields are separated by a comma and a space, bounds have two decimals, and each line, the
    // last one too, ends with a newline.
    EXPECT_TRUE(bytes.startsWith("-100.00, -50.00, 130, 100, 180\n-50.00, -20.00, 170, 170, 220\n"));
    EXPECT_TRUE(bytes.endsWith("50.00, 100.00, 250, 50, 250\n"));
    LevelMap custom(LevelMap::User);
    ASSERT_TRUE(custom.loadCmp(path, 10));
    EXPECT_EQ(16, custom.entries.size());
    EXPECT_EQ(-1, custom.id());

    // radix10 and radix16 tell whether the load should succeed with that radix. red is the first
    // level's red after a successful load in radix 10; -1 means there is no level to look at.
    struct Case {
        const char* name;
        QByteArray bytes;
        bool radix10, radix16;
        int red;
    };
    // The radix concerns the colours only, as bounds are decimal in both. One bad line rejects the
    // whole file, an empty last line included, yet an empty file loads. The byte-order mark is a
    // separate literal because the "0" after it would otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"300 in both radixes", "0.00, 1.00, 300, 0, 0\n", true, true, 44},
        {"hex letters", "0.00, 1.00, ff, a0, 0\r\n", false, true, 255},
        {"byte-order mark", "\xEF\xBB\xBF" "0.00, 1.00, 1, 2, 3\n", true, true, 1},
        {"four fields", "0.00, 1.00, 1, 2\n", false, false, 0},
        {"empty line at the end", "0.00, 1.00, 1, 2, 3\n\n", false, false, 0},
        {"bound not a number", "zero, 1.00, 1, 2, 3\n", false, false, 0},
        {"bound infinite", "inf, 1.00, 1, 2, 3\n", false, false, 0},
        {"bound not a number at all", "0.00, nan, 1, 2, 3\n", false, false, 0},
        {"bound beyond a double", "0.00, 1e400, 1, 2, 3\n", false, false, 0},
        {"bound with a unit", "0.00, 1.00 °C, 1, 2, 3\n", false, false, 0},
        {"bound with an exponent", "-1e-3, 2.5E1, 1, 2, 3\n", true, true, 1},
        {"empty file", "", true, true, -1},
    };
    for (const Case& c : cases) {
        const QString file = writeFile(dir, "case.cmp", c.bytes);
        for (const int radix : {10, 16}) {
            // A fresh palette of 16 levels for each load shows that a failed loadCmp leaves the
            // old levels, whereas fromDataText drops them.
            LevelMap m(LevelMap::Deformation);
            const bool expected = radix == 10 ? c.radix10 : c.radix16;
            EXPECT_EQ(expected, m.loadCmp(file, radix)) << c.name << " radix " << radix;
            if (!expected) {
                EXPECT_EQ(16, m.entries.size()) << c.name;   // unchanged
            } else if (c.red >= 0 && radix == 10) {
                EXPECT_EQ(c.red, m.entries[0].color.red()) << c.name;
            }
        }
    }
    LevelMap m;
    EXPECT_TRUE(m.loadCmp(writeFile(dir, "hex.cmp", "0.00, 1.00, 300, 0, 0\n"), 16));
    // Hex 300 is 768, whose low 8 bits are 0; read as decimal the same text gives 44.
    EXPECT_EQ(0, m.entries[0].color.red());
    QString error;
    // The folder "missing" is never created, so the file cannot be opened and the reason must
    // arrive in error.
    EXPECT_FALSE(def.saveCmp(QDir(dir.path()).filePath(QStringLiteral("missing/def.cmp")), 10, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(LevelMaps, StoredPalettesTakeHostileNamesAsTyped)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    LevelMap map(LevelMap::Deformation);
    // Pasted into a statement, this name would close the literal and start a second command; it
    // has to arrive as plain text.
    map.setName(QStringLiteral("Осадки O'Brien; drop table levelmaps;--"));
    ASSERT_TRUE(map.insert(db.conn()));
    EXPECT_GT(map.id(), 0);
    // ok() tells whether the query worked, and the value is the answer, so "not there" stays
    // distinct from a failed read. Check ok() before dereferencing.
    const RowsRead<bool> stored = map.existsInDb(db.conn());
    ASSERT_TRUE(stored.ok()) << stored.why().toStdString();
    EXPECT_TRUE(*stored);
    // Two layers: the outer one fails when the query does, the inner optional is empty when no row
    // has the id.
    RowsRead<std::optional<LevelMap>> readBack = LevelMap::read(db.conn(), map.id());
    ASSERT_TRUE(readBack.ok() && readBack->has_value()) << readBack.why().toStdString();
    LevelMap read = std::move(**readBack);
    EXPECT_EQ(map.name(), read.name());
    EXPECT_EQ(16, read.entries.size());
    const QString data = db.scalar(QStringLiteral("select data from levelmaps where levelmap_id = %1").arg(map.id()));
    EXPECT_TRUE(data.startsWith(QStringLiteral("-100.0000|-50.0000|130|100|180&-50.0000|-20.0000|170|170|220&")))
        << data.toStdString();
    read.setName(QStringLiteral("Temp's"));
    read.makeEvenLevels(0, 10, 2);
    // makeEvenLevels has just set the id to -1. Without this line update would match no row and
    // still return true, as the missing palette below shows.
    read.setId(map.id());
    ASSERT_TRUE(read.update(db.conn()));
    EXPECT_EQ(QStringLiteral("Temp's"), db.scalar(QStringLiteral("select levelmap_name from levelmaps where levelmap_id = %1").arg(map.id())));
    LevelMap missing;
    missing.setId(map.id() + 1000);
    EXPECT_TRUE(missing.update(db.conn()));   // no row matched, still completed
    const RowsRead<std::optional<LevelMap>> none = LevelMap::read(db.conn(), map.id() + 1000);
    ASSERT_TRUE(none.ok()) << none.why().toStdString();
    EXPECT_FALSE(none->has_value());
    ASSERT_TRUE(map.remove(db.conn()));
    const RowsRead<bool> gone = map.existsInDb(db.conn());
    ASSERT_TRUE(gone.ok()) << gone.why().toStdString();
    EXPECT_FALSE(*gone);
    // The first record has three fields instead of five, so the row exists but its data cannot be
    // read as levels. The read still succeeds and gives the palette with its name.
    db.exec(QStringLiteral("insert into levelmaps (levelmap_name, data) values ('bad', '1|2|3&zz')"));
    const RowsRead<std::optional<LevelMap>> bad = LevelMap::read(
        db.conn(), db.scalar(QStringLiteral("select levelmap_id from levelmaps where levelmap_name = 'bad'")).toInt());
    ASSERT_TRUE(bad.ok() && bad->has_value()) << bad.why().toStdString();
    EXPECT_EQ(QStringLiteral("bad"), (*bad)->name());
    // The text is no palette: no range is taken from its levels.
    EXPECT_EQ(0, (*bad)->min);
    EXPECT_EQ(0, (*bad)->max);
}

} // namespace
