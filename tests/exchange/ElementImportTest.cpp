/*
 * Exercises the element import from text file to stored rows, and the attribute update that shares
 * its dialog. The plain TESTs call the parsing, header, preview and matching code without a
 * database; the TEST_F ones run on the fixture's seeded project, where conn() is the session under
 * test and db() a second one that prepares and reads back data. Dialog tests queue file names and
 * menu or window answers before the action that asks for them, then compare what HostTranscript
 * collected. Expected ids and coordinates rest on the seed rows and on the order of writing.
 */
#include "ExchangeDbFixture.h"
#include "ImportRows.h"

#include "core/Sql.h"
#include "core/SqlStatementCount.h"
#include "exchange/AttributeUpdate.h"
#include "exchange/ElementImportHeader.h"
#include "exchange/ElementImportPreview.h"
#include "exchange/ElementImportRun.h"
#include "exchange/ImportElementsDialog.h"
#include "exchange/ImportTableModels.h"
#include "exchange/PositionNames.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "support/CutTexts.h"
#include "support/NoConnectionText.h"
#include "support/SessionWaits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QRadioButton>
#include <QHeaderView>
#include <QLabel>
#include <QAction>
#include <QBrush>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTextCodec>
#include <cmath>
#include <atomic>
#include <iterator>
#include <thread>

namespace {

// Builds a table from role to zero-based column. The fill comes first because -1 is what marks a
// role without a column; {{RoleName, 0}, {RoleX, 2}} leaves the other roles at -1.
ImportColumns columnsOf(std::initializer_list<std::pair<ImportRole, int>> roles)
{
    ImportColumns c;
    c.fill(-1);
    for (const auto& r : roles)
        c[r.first] = r.second;
    return c;
}

// The text and the colour of a cell of the dialog's preview.
QString previewText(const QTableView* preview, int row, int column)
{
    return preview->model()->index(row, column).data().toString();
}

// A cell without a foreground converts to a default QBrush, whose colour is black, so it can be
// taken for neither the green nor the red that the tests look for.
QColor previewColor(const QTableView* preview, int row, int column)
{
    return preview->model()->index(row, column).data(Qt::ForegroundRole).value<QBrush>().color();
}

} // namespace

// A cell is one whole number or nothing: never the first number found in it.
TEST(ElementImportLines, ParseImportNumberReadsTheWholeCell)
{
    // An empty cell and the word "нет" give no number and are not refused, while text that is only
    // partly a number is: "1 234,5" has a space inside, "1.234.5" a second separator, "X1" a
    // letter in front. 1e309 lies beyond the range of double and is refused too, not passed on as
    // the infinity that stands for no number.
    const struct
    {
        const char* text;
        double value;  // infinity: none
        bool refused;
    } cases[] = {
        {"12,5", 12.5, false},      {"-.75", -0.75, false},    {"нет", kNoImportNumber, false},
        {"", kNoImportNumber, false}, {"1 234,5", kNoImportNumber, true}, {"7e3", 7000, false},
        {"X1", kNoImportNumber, true}, {" +3.25 м", 3.25, false}, {"1.234.5", kNoImportNumber, true},
        {"1e309", kNoImportNumber, true},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // Both functions are asked, since kNoImportNumber alone does not tell an empty cell from a
        // malformed one. Plain equality works for the missing value because infinity equals
        // itself, which a NaN would not.
        EXPECT_EQ(parseImportNumber(text), c.value) << c.text;
        EXPECT_EQ(refusedImportNumber(text), c.refused) << c.text;
    }
    // A column of metres converts centimetres and millimetres and refuses a
    // temperature's unit; a bare column (an angle) takes no unit.
    constexpr measurenumber::Unit metres = measurenumber::Unit::Metre;
    // 100500 / 1000 = 100.5 and 250 / 100 = 2.5; a double holds both results exactly, so no
    // tolerance is needed.
    EXPECT_EQ(parseImportNumber(QStringLiteral("100500 мм"), metres), 100.5);
    EXPECT_EQ(parseImportNumber(QStringLiteral("250 см"), metres), 2.5);
    EXPECT_EQ(parseImportNumber(QStringLiteral("12,5 м"), metres), 12.5);
    EXPECT_TRUE(refusedImportNumber(QStringLiteral("5 °C"), metres));
    EXPECT_EQ(parseImportNumber(QStringLiteral("5 °C"), metres), kNoImportNumber);
    EXPECT_TRUE(refusedImportNumber(QStringLiteral("45 м"), measurenumber::Unit::Plain));
    EXPECT_EQ(parseImportNumber(QStringLiteral("45"), measurenumber::Unit::Plain), 45);
}

// Empty cells are kept between two separators and at both ends of a line, so the cells after them
// keep their column numbers; an empty line is still one empty cell. Quotes do not protect a
// separator: a,"b,c" gives three cells with the quote characters left in. Cutting ":::" at "::"
// works from the left and leaves an empty cell and ":".
TEST(ElementImportLines, SeparatorsSplitEveryOccurrence)
{
    struct Case {
        QString line, separator;
        QStringList cells;
    };
    // customSeparator drops the blanks around a visible separator, so " | " cuts "a|b". One made
    // of blanks alone is kept whole: two spaces cut "a  b" once, where a single space would give
    // an empty cell in the middle. An empty separator leaves the line as one cell.
    const Case cases[] = {
        {"a;b;;c", ";", {"a", "b", "", "c"}},
        {"a,\"b,c\"", ",", {"a", "\"b", "c\""}},
        {"a\tb", "\t", {"a", "b"}},
        {"a b  c", " ", {"a", "b", "", "c"}},
        {"a|b", customSeparator(" | "), {"a", "b"}},
        {"a  b", customSeparator("  "), {"a", "b"}},
        {"a b", customSeparator(""), {"a b"}},
        {";a;", ";", {"", "a", ""}},
        {"", ";", {""}},
        {":::", "::", {"", ":"}},
    };
    // The vector is shared by all cases, so each call has to replace what the previous one left in
    // it. The QStringRef entries point into c.line and hold no text of their own.
    std::vector<QStringRef> parts;
    for (const Case& c : cases) {
        EXPECT_EQ(splitImportLine(c.line, c.separator), c.cells) << c.line.toStdString();
        // The same cells cut in place.
        splitImportLine(c.line, c.separator, parts);
        QStringList inPlace;
        for (const QStringRef& part : parts)
            inPlace << part.toString();
        EXPECT_EQ(inPlace, c.cells) << c.line.toStdString();
        // The dialog's raw table shows the same cells.
        ImportLinesModel raw;
        raw.setLines({ImportLine{c.line}}, c.separator);
        QStringList shown;
        for (int column = 0; column < raw.columnCount(); ++column)
            shown << raw.index(0, column).data().toString();
        EXPECT_EQ(shown, c.cells) << c.line.toStdString();
    }
    EXPECT_EQ(customSeparator(QStringLiteral(" ")), QStringLiteral(" "));
}

// The raw table has the columns of its longest line, shows nothing past a shorter line's cells,
// and keeps a column's caption and role until the next file forgets them.
TEST(ElementImportLines, TheRawTableHasTheColumnsOfItsLongestLine)
{
    ImportLinesModel raw;
    // The second line ends with a separator, so it has four cells, the last one empty, and sets
    // the column count. The empty cell at (1, 3) gives a valid empty string, whereas (0, 2), past
    // the two cells of the first line, gives an invalid QVariant. The empty third line counts as a
    // row.
    raw.setLines({ImportLine{"ДМ.1;1"}, ImportLine{"ДМ.2;2;3;"}, ImportLine{""}}, ";");
    EXPECT_EQ(raw.rowCount(), 3);
    EXPECT_EQ(raw.columnCount(), 4);
    EXPECT_EQ(raw.index(1, 3).data(), QVariant(QString()));
    EXPECT_FALSE(raw.index(0, 2).data().isValid());
    EXPECT_EQ(raw.cellsOf(1), (QStringList{"ДМ.2", "2", "3", ""}));
    EXPECT_EQ(raw.headerData(2, Qt::Horizontal).toString(), QStringLiteral("3"));
    // The caption and the role of a column are stored apart, the role under Qt::UserRole. With
    // four columns the last index is 3, so setting index 4 returns false. Column 1 was given no
    // role and answers with an invalid value, which a caller can tell from a real role number.
    EXPECT_TRUE(raw.setHeaderData(2, Qt::Horizontal, QStringLiteral("X")));
    EXPECT_TRUE(raw.setHeaderData(2, Qt::Horizontal, int(RoleX), Qt::UserRole));
    EXPECT_FALSE(raw.setHeaderData(4, Qt::Horizontal, QStringLiteral("Y")));
    EXPECT_EQ(raw.headerData(2, Qt::Horizontal).toString(), QStringLiteral("X"));
    EXPECT_EQ(raw.headerData(2, Qt::Horizontal, Qt::UserRole), QVariant(int(RoleX)));
    EXPECT_FALSE(raw.headerData(1, Qt::Horizontal, Qt::UserRole).isValid());
    // The new line has a column 2 as well, so the reset cannot come from the column having
    // disappeared. Its caption falls back to the index plus one, "3".
    raw.setLines({ImportLine{"a;b;c"}}, ";");
    EXPECT_EQ(raw.headerData(2, Qt::Horizontal).toString(), QStringLiteral("3"));
    EXPECT_FALSE(raw.headerData(2, Qt::Horizontal, Qt::UserRole).isValid());
}

TEST(ElementImportLines, EncodingsByteOrderMarkAndLineEnds)
{
    QTemporaryDir dir;
    // The QFile is destroyed when the lambda returns, which flushes and closes it; the caller can
    // then read the complete file by the returned path.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    const QByteArray cp1251 = QTextCodec::codecForName("Windows-1251")->fromUnicode(QStringLiteral("ДМ.1;1;2"));
    const QString ansi = write("a.csv", cp1251 + "\r\n" + "ok;1;2\r\n");
    // The Windows-1251 bytes of "ДМ" are not valid UTF-8, so the first line is marked undecodable,
    // but the plain ASCII line after it reads the same in both encodings. The mark belongs to one
    // line, not to the file. The carriage return before the line feed must not stay in the text.
    const QVector<ImportLine> asUtf8 = readImportLines(ansi, false);
    ASSERT_EQ(asUtf8.size(), 2);
    EXPECT_FALSE(asUtf8[0].decodable);
    EXPECT_TRUE(asUtf8[1].decodable);
    EXPECT_EQ(asUtf8[1].text, QStringLiteral("ok;1;2"));
    const QVector<ImportLine> asAnsi = readImportLines(ansi, true);
    EXPECT_EQ(asAnsi[0].text, QStringLiteral("ДМ.1;1;2"));

    // The three bytes of the byte order mark must go, or the first cell would not equal "name".
    // The escape \xBF ends there because "n" is no hexadecimal digit. A last line without a line
    // end still counts, a lone line feed is one empty line, and an empty or absent file gives no
    // lines.
    const QVector<ImportLine> bom = readImportLines(write("b.csv", "\xEF\xBB\xBFname;1\nlast"), false);
    ASSERT_EQ(bom.size(), 2);
    EXPECT_EQ(bom[0].text, QStringLiteral("name;1"));
    EXPECT_EQ(bom[1].text, QStringLiteral("last"));
    EXPECT_EQ(readImportLines(write("c.csv", "\n"), false).size(), 1);
    EXPECT_TRUE(readImportLines(write("d.csv", ""), false).isEmpty());
    EXPECT_TRUE(readImportLines(dir.filePath("missing.csv"), false).isEmpty());
}

// Where two of the three values are given, the third follows from elevation = ground + height: 10
// and 1.5 give ground 8.5, 10 and 9 give height 1, 9 and 1 give elevation 10. A lone elevation
// leaves the others at 0, a lone ground is copied to the elevation, and three given values are
// kept although 7 + 1 is not 10. "нет" as elevation counts as 0, so a height of 2 puts the ground
// at -2.
TEST(ElementImportPreview, ElevationGroundAndHeightRules)
{
    struct Case {
        ImportColumns columns;
        QString line;
        double z, ground, height;
    };
    const Case cases[] = {
        {columnsOf({{RoleName, 0}, {RoleY, 1}, {RoleX, 2}}), "a;1;2", 0, 0, 0},
        {columnsOf({{RoleName, 0}, {RoleY, 1}, {RoleX, 2}, {RoleElevation, 3}}), "a;1;2;10", 10, 0, 0},
        {columnsOf({{RoleName, 0}, {RoleY, 1}, {RoleX, 2}, {RoleGround, 3}}), "a;1;2;9", 9, 9, 0},
        {columnsOf({{RoleName, 0}, {RoleY, 1}, {RoleX, 2}, {RoleElevation, 3}, {RoleHeight, 4}}), "a;1;2;10;1.5", 10, 8.5, 1.5},
        {columnsOf({{RoleName, 0}, {RoleY, 1}, {RoleX, 2}, {RoleElevation, 3}, {RoleGround, 4}}), "a;1;2;10;9", 10, 9, 1},
        {columnsOf({{RoleName, 0}, {RoleY, 1}, {RoleX, 2}, {RoleGround, 3}, {RoleHeight, 4}}), "a;1;2;9;1", 10, 9, 1},
        {columnsOf({{RoleName, 0}, {RoleY, 1}, {RoleX, 2}, {RoleElevation, 3}, {RoleHeight, 4}}), "a;1;2;нет;2", 0, -2, 2},
        {columnsOf({{RoleName, 0}, {RoleY, 1}, {RoleX, 2}, {RoleElevation, 3}, {RoleGround, 4}, {RoleHeight, 5}}), "a;1;2;10;7;1", 10, 7, 1},
    };
    PositionNames positions(nullptr);
    for (const Case& c : cases) {
        // No column holds a position, so the row takes the one chosen in the list, shown in cell 6
        // as "P (ID:4)". No column holds a rotation either: cell 7 then shows "inf" and the line
        // is still OK, because a role without a column is not demanded.
        ImportPreviewSettings s;
        s.columns = c.columns;
        s.separator = QStringLiteral(";");
        s.listPositionId = 4;
        s.listPositionName = QStringLiteral("P");
        const ImportPreviewLine line = parseImportLine({c.line, true}, s, positions);
        ASSERT_TRUE(line.listed) << c.line.toStdString();
        EXPECT_TRUE(line.row.valid);
        EXPECT_EQ(line.row.y, 1);
        EXPECT_EQ(line.row.x, 2);
        EXPECT_EQ(line.row.z, c.z) << c.line.toStdString();
        EXPECT_EQ(line.row.ground, c.ground) << c.line.toStdString();
        EXPECT_EQ(line.row.height, c.height) << c.line.toStdString();
        EXPECT_EQ(importPreviewTexts(line, s.tsgMode).value(6), QStringLiteral("P (ID:4)"));
        EXPECT_EQ(importPreviewTexts(line, s.tsgMode).value(7), QStringLiteral("inf"));
        EXPECT_EQ(importPreviewTexts(line, s.tsgMode).last(), QStringLiteral("OK"));
    }
}

// In tsgMode the preview has ten cells instead of nine: the burial depth stands at 6 and moves
// position and rotation one place to the right. A rotation is read in degrees and kept in radians,
// 90 becoming pi / 2, hence the tolerance; the preview turns it back into degrees.
TEST(ElementImportPreview, BadLinesAndRotation)
{
    ImportPreviewSettings s;
    s.columns = columnsOf({{RoleName, 0}, {RoleY, 1}, {RoleX, 2}, {RoleRotation, 3}, {RoleBurial, 4}});
    s.separator = QStringLiteral(";");
    s.tsgMode = true;
    PositionNames positions(nullptr);
    const ImportPreviewLine turned = parseImportLine({"a;1;2;90;1,5", true}, s, positions);
    EXPECT_NEAR(turned.row.rotation, M_PI / 2, 1e-12);
    EXPECT_EQ(turned.row.e, 1.5);
    EXPECT_EQ(importPreviewTexts(turned, s.tsgMode).size(), 10);
    EXPECT_EQ(importPreviewTexts(turned, s.tsgMode)[8], QStringLiteral("90.000000"));
    EXPECT_EQ(importPreviewTexts(turned, s.tsgMode)[6], QStringLiteral("1.500"));
    // These lines have all five cells, so they are listed, but one or more cells cannot be used:
    // header words in place of numbers, a blank name, a word as rotation, "-" as burial depth,
    // "нет" as x. Unlike an elevation, a missing x is an error and does not become 0.
    for (const char* bad : {"Имя;Y;X;90;1", " ;1;2;90;1", "a;1;2;поворот;1", "a;1;2;90;-", "a;1;нет;90;1"}) {
        const ImportPreviewLine line = parseImportLine({QString::fromUtf8(bad), true}, s, positions);
        EXPECT_TRUE(line.listed) << bad;
        EXPECT_FALSE(line.row.valid) << bad;
        EXPECT_EQ(importPreviewTexts(line, s.tsgMode).last(), QStringLiteral("Ошибка")) << bad;
    }
    // A line is not listed at all when a column with a role is absent, here the fifth, or when the
    // flag in ImportLine says that its text could not be decoded. Its nine data cells stay blank
    // and the status alone speaks.
    for (const ImportLine& bad : {ImportLine{"a;1;2;90", true}, ImportLine{"a;1;2;90;1", false}}) {
        const ImportPreviewLine line = parseImportLine(bad, s, positions);
        EXPECT_FALSE(line.listed);
        // A line the encoding cannot read says so.
        EXPECT_EQ(importPreviewTexts(line, s.tsgMode), (QStringList{"", "", "", "", "", "", "", "", "",
                                           bad.decodable ? "Ошибка" : "Ошибка: строка не читается в выбранной кодировке"}));
    }
}

// The stored elements are tried in their order, and the first that shares the name or the place
// ends the search, even if a later one would match better. The place is compared with a small
// tolerance: 9.00001 still meets 9, while 6 does not meet 5. Without a match the id is set to -1,
// so a value left by an earlier call is not mistaken for a hit.
TEST(ElementImportRun, TheFirstMatchInOrderDecides)
{
    const QVector<StoredElement> stored = {{1, "A", 0, 0, 0}, {2, "B", 5, 5, 5}, {3, "C", 9, 9, 9}};
    int id = 0;
    EXPECT_EQ(matchElement(stored, rowAt("B", 5, 5, 5), &id), SameNameAndPlace);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(matchElement(stored, rowAt("B", 5, 5, 6), &id), SameName);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(matchElement(stored, rowAt("Z", 9, 9, 9.00001), &id), SamePlace);
    EXPECT_EQ(id, 3);
    // An element at the place under another name answers before a later one of the same name.
    EXPECT_EQ(matchElement(stored, rowAt("C", 0, 0, 0), &id), SamePlace);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(matchElement(stored, rowAt("Z", 1, 1, 1), &id), NoMatch);
    EXPECT_EQ(id, -1);
}

// The index answers what the scan in order answers, as elements are added,
// moved, renamed and removed: places a hair inside and outside the match
// distance, across the cells of its grid, names shared with other places.
TEST(ElementImportRun, TheIndexAnswersAsTheScanInOrder)
{
    // 0.0000999 and 0.0001001 lie just below and just above 0.0001 when measured from 0. 0.00095
    // and 0.00104 are 0.00009 apart with 0.001 between them, and -0.00003 lies across zero from 0,
    // so near neighbours may fall into different cells.
    const double places[] = {0, 0.00005, 0.0000999, 0.0001001, 0.00095, 0.001, 0.00104, -0.00003, 5, 5.00009};
    const QString names[] = {"A", "B", "C", "ДМ.1"};
    quint32 seed = 12345;
    // The fixed seed makes the run repeatable, so a failing step number can be traced again.
    // Unsigned arithmetic wraps without undefined behaviour. The low eight bits are shifted out
    // because they repeat after short periods in a generator of this form, and what remains is
    // below 2^24, so the cast to int stays positive.
    auto next = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % quint32(n));
    };
    // The members of a braced list are evaluated from left to right, so the draws fall in a fixed
    // order. z comes from the first three places alone, which lie less than 0.0001 apart, so
    // elements at the same place turn up often.
    auto element = [&](int id) {
        return StoredElement{id, names[next(4)], places[next(10)], places[next(10)], places[next(3)]};
    };
    QVector<StoredElement> scanned;
    ElementMatchIndex index;
    // The place returned by append is the handle for later calls of set and remove. When an
    // element is removed, the entries behind it shift in both vectors, but the handles themselves
    // are unchanged, so the index must not renumber its places.
    QVector<int> placeOf;  // the index's place of each element of `scanned`
    for (int step = 0; step < 400; ++step) {
        // An empty list can only grow: next(0) would take a remainder by zero. Operation 1 gives
        // an element a new name and place but keeps its id and its rank, so after such a change
        // the index must still answer in the original order, not in the order of the latest
        // writes.
        const int op = scanned.isEmpty() ? 0 : next(3);
        if (op == 0) {
            scanned.append(element(step));
            placeOf.append(index.append(scanned.last()));
        } else if (op == 1) {
            const int i = next(scanned.size());
            scanned[i] = element(scanned[i].id);
            index.set(placeOf[i], scanned[i]);
        } else {
            const int i = next(scanned.size());
            index.remove(placeOf[i]);
            scanned.remove(i);
            placeOf.remove(i);
        }
        for (int probe = 0; probe < 5; ++probe) {
            ImportRow row = rowAt(names[next(4)], places[next(10)], places[next(10)], places[next(3)]);
            int scanId = 0, indexId = 0;
            const MatchState scan = matchElement(scanned, row, &scanId);
            ASSERT_EQ(index.match(row, &indexId), scan) << step;
            ASSERT_EQ(indexId, scanId) << step;
        }
    }
}

// setMarkerAngle stores the new angle and returns the difference, which turnLabelOffsets then
// applies. Setting 0.5 over 0.5 gives no difference, and the text "1" is not even reformatted. A
// quarter turn takes "Положение2" from (1, 0) to (0, -1) but "Заглубление" to a y of 1: the two
// kinds of offset turn opposite ways.
TEST(ElementImportRun, OffsetsTurnOnlyByAChangeOfTheAngle)
{
    ElementRecord record;
    record.dynProperties = {{"Угол1", "0.5"}, {"Положение2 X", "1"}, {"Положение2 Y", "0"},
                            {"Заглубление X", "1"}, {"Заглубление Y", "0"}};
    turnLabelOffsets(record, setMarkerAngle(record, 0.5), +1);
    EXPECT_EQ(record.dynProperties.value("Положение2 X"), QStringLiteral("1"));
    turnLabelOffsets(record, setMarkerAngle(record, 0.5 + M_PI / 2), +1);
    EXPECT_EQ(record.dynProperties.value("Угол1"), QString::number(0.5 + M_PI / 2, 'f', 6));
    EXPECT_EQ(record.dynProperties.value("Положение2 X"), QStringLiteral("0.0000"));
    EXPECT_EQ(record.dynProperties.value("Положение2 Y"), QStringLiteral("-1.0000"));
    EXPECT_EQ(record.dynProperties.value("Заглубление Y"), QStringLiteral("1.0000"));

    ElementRecord withoutAngle;
    withoutAngle.dynProperties = {{"Положение2 X", "1"}, {"Положение2 Y", "0"}};
    // Without a stored angle there is nothing to measure a change from, so the answer is 0 and no
    // angle property is added.
    EXPECT_EQ(setMarkerAngle(withoutAngle, 1.0), 0.0);
    EXPECT_FALSE(withoutAngle.hasDynProperty("Угол1"));
}

// The three lines have four, five and three cells, so the raw table gets five columns from the
// second. The line of column names comes last on purpose: it is no header there but a data line
// that fails. The numbers use a decimal comma, which the semicolon between the cells leaves
// intact.
TEST_F(ExchangeDbTest, DialogImportsNewElementsWithTheDefaultTemplate)
{
    const QString file = writeBytes("ДМ.10;6000100;500100;101,5\r\nДМ.11;6000200;500200;102;90\nИмя;Y;X\n", "elements.csv");
    ImportElementsDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Импорт элементов мониторинга"));
    auto* type = d.findChild<QComboBox*>("ElTypeCombo");
    auto* position = d.findChild<QComboBox*>("PositionsCombo");
    EXPECT_EQ(type->itemText(0), QStringLiteral("Тип элемента"));
    EXPECT_EQ(position->currentData().toInt(), 1);
    EXPECT_EQ(position->itemText(0), QString());  // a separator opens the list
    // The comma is chosen before the file is opened so that the semicolon found checked afterwards
    // can only come from the dialog's look at the file. The file name is queued first, because
    // openFile() takes it from that queue.
    d.findChild<QRadioButton*>("SeparatorComma")->setChecked(true);
    HostFileAnswers::instance().push(file);
    d.openFile();
    // No encoding chosen: a UTF-8 file shows UTF-8.
    EXPECT_TRUE(d.findChild<QRadioButton*>("EncodingUTF8")->isChecked());
    EXPECT_TRUE(d.findChild<QRadioButton*>("SeparatorSemi")->isChecked());
    EXPECT_EQ(d.separator(), QStringLiteral(";"));
    EXPECT_EQ(d.rawModel()->columnCount(), 5);
    EXPECT_EQ(d.rawModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Имя"));
    EXPECT_EQ(d.rawModel()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Y"));
    EXPECT_EQ(d.rawModel()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("4"));

    // The elevation and rotation columns get their roles through the header menu.
    auto* raw = d.findChild<QTableView*>("RawInput");
    // The menu acts on the current column, so the index is set first. The answer must be queued
    // before showColumnMenu() opens the menu that uses it up.
    for (const auto& role : {std::make_pair(3, QStringLiteral("Абсолютная отметка")), std::make_pair(4, QStringLiteral("Поворот маркера"))}) {
        raw->setCurrentIndex(d.rawModel()->index(0, role.first));
        HostDialogDriver::instance().answerNextMenu([&](QMenu* menu) {
            QString error;
            EXPECT_TRUE(HostDialogActions::triggerMenuItem(menu, role.second, &error)) << error.toStdString();
        });
        d.showColumnMenu(QPoint(1, 1));
    }
    auto* preview = d.findChild<QTableView*>("ImportPrewiew");
    // Once the rotation role has column 4, a line that ends before it is no longer accepted: the
    // first line has four cells and fails, the second has five and passes. Taking the role away
    // below makes the first line OK again.
    ASSERT_EQ(preview->model()->rowCount(), 3);
    EXPECT_EQ(previewText(preview, 1, 7), QStringLiteral("90.000000"));
    EXPECT_EQ(previewText(preview, 0, 8), QStringLiteral("Ошибка"));  // no rotation cell in the first line
    EXPECT_EQ(previewText(preview, 2, 8), QStringLiteral("Ошибка"));
    EXPECT_EQ(previewText(preview, 1, 8), QStringLiteral("OK"));
    EXPECT_EQ(previewText(preview, 1, 6), QStringLiteral("P1 (ID:1)"));

    // "Убрать" frees the rotation column again.
    raw->setCurrentIndex(d.rawModel()->index(0, 4));
    HostDialogDriver::instance().answerNextMenu([](QMenu* menu) { HostDialogActions::triggerMenuItem(menu, QStringLiteral("Убрать")); });
    d.showColumnMenu(QPoint(1, 1));
    EXPECT_EQ(d.columns()[RoleRotation], -1);
    EXPECT_EQ(d.rawModel()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("5"));
    EXPECT_EQ(previewText(preview, 0, 8), QStringLiteral("OK"));

    QStringList warnings;
    // The type list still stands on its placeholder, so the button has to end in this message and
    // import nothing. The queued function receives the message box, notes its title and text and
    // closes it, otherwise the click would not return.
    HostDialogDriver::instance().answerNext([&](QWidget* w) {
        warnings << w->windowTitle() + "|" + qobject_cast<QMessageBox*>(w)->text();
        HostDialogActions::accept(w);
    });
    d.findChild<QPushButton*>("ImportBtn")->click();
    EXPECT_EQ(warnings, QStringList{"Внимание|Не выбран тип элемента"});

    type->setCurrentIndex(type->findData(QStringLiteral("dm")));
    HostTranscript out;
    d.findChild<QPushButton*>("ImportBtn")->click();
    // The failed third line is absent from the output and from the table. In the file y comes
    // before x, so 6000100 has to land in y and 500100 in x.
    EXPECT_EQ(out.text(), QStringLiteral("Новый элемент ДМ.10Новый элемент ДМ.11"));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(db().rows("select element_name, type_id, position_id, x, y, z from dm_elements where element_id > 100 order by element_name"),
              (QStringList{"ДМ.10|dm|1|500100|6000100|101.5", "ДМ.11|dm|1|500200|6000200|102"}));
    // Two elements were inserted and each has its own row in dm_dynprops, though the file says
    // nothing about properties.
    EXPECT_EQ(db().scalar("select count(*) from dm_dynprops where element_id > 100"), QStringLiteral("2"));
    // The roles outlive the dialog in projectContext(), where the next dialog finds them. Tests
    // that depend on particular columns therefore set them there first.
    EXPECT_EQ(projectContext().ImportColumns[RoleElevation], 3);
}

// A Windows-1251 file is imported whole whichever comes first, the encoding
// or the file; a line the chosen encoding cannot read is shown with the
// reason and is not imported.
TEST_F(ExchangeDbTest, AWindows1251FileIsImportedWholeInEitherOrder)
{
    QTextCodec* cp1251 = QTextCodec::codecForName("Windows-1251");
    const QString file = writeBytes(cp1251->fromUnicode(QStringLiteral("Марка-А;6000100;500100\r\nМарка-Б;6000200;500200\r\n"
                                                                        "Марка-В;6000300;500300\r\n")),
                                    "cp1251.csv");
    const QString utf8File = writeBytes(QStringLiteral("Марка-Г;6000400;500400\n").toUtf8(), "utf8.csv");
    const QStringList imported{"Марка-А|500100|6000100", "Марка-Б|500200|6000200", "Марка-В|500300|6000300"};
    const ImportColumns columns = columnsOf({{RoleName, 0}, {RoleY, 1}, {RoleX, 2}});
    std::copy(columns.begin(), columns.end(), projectContext().ImportColumns.begin());
    for (const bool encodingFirst : {true, false}) {
        SCOPED_TRACE(encodingFirst ? "encoding first" : "file first");
        // Both passes import the same three names. Left in place, the rows of the first pass would
        // match in the second, and the run would ask instead of inserting.
        db().exec("delete from dm_dynprops; delete from dm_elements where element_name like 'Марка%'");
        ImportElementsDialog d;
        auto* windows = d.findChild<QRadioButton*>("EncodingCP1251");
        auto* utf8 = d.findChild<QRadioButton*>("EncodingUTF8");
        // In the first pass the user picks Windows-1251 before the file is known; in the second
        // the dialog has to find the encoding from the bytes, which are no valid UTF-8. click() is
        // used because it emits clicked as a press by the user does, which setChecked() would not.
        if (encodingFirst)
            windows->click();
        HostFileAnswers::instance().push(file);
        d.openFile();
        EXPECT_TRUE(windows->isChecked());
        auto* preview = d.findChild<QTableView*>("ImportPrewiew");
        ASSERT_EQ(preview->model()->rowCount(), 3);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(previewText(preview, row, 8), QStringLiteral("OK")) << row;

        // The user's choice holds for the next file, which is then read in it too.
        if (!encodingFirst) {
            utf8->click();
            ASSERT_EQ(preview->model()->rowCount(), 3);
            for (int row = 0; row < 3; ++row)
                EXPECT_EQ(previewText(preview, row, 8), QStringLiteral("Ошибка: строка не читается в выбранной кодировке"));
            // The preview still shows three rows while rows() is empty: undecodable lines are
            // displayed with their reason but not handed to the import.
            EXPECT_TRUE(d.rows().isEmpty());
            HostFileAnswers::instance().push(utf8File);
            d.openFile();
            EXPECT_TRUE(utf8->isChecked());
            // This is the same file that was recognised as Windows-1251 when it was first opened.
            // That UTF-8 stays checked now shows that an explicit choice outranks the detection.
            HostFileAnswers::instance().push(file);
            d.openFile();
            EXPECT_TRUE(utf8->isChecked());
            windows->click();
        }
        EXPECT_EQ(d.rows().size(), 3);
        auto* type = d.findChild<QComboBox*>("ElTypeCombo");
        type->setCurrentIndex(type->findData(QStringLiteral("dm")));
        d.findChild<QPushButton*>("ImportBtn")->click();
        EXPECT_EQ(db().rows("select element_name, x, y from dm_elements where element_name like 'Марка%' order by element_name"),
                  imported);
    }
}

// A first line naming the columns, in Russian or Latin words, assigns them;
// a line with a number, a repeated role or without name, X and Y is no header.
TEST(ElementImportHeader, AHeaderNamingTheColumnsAssignsThem)
{
    // The fourth line mixes quotes, a unit after a comma and one in brackets, and writes its axis
    // with the Cyrillic letter У; "Примечание" matches no role and does not spoil the header.
    // Easting is X and Northing is Y. The last two lines fail because X is given twice, and
    // because X and Y are absent.
    const struct {
        const char* line;
        bool header;
        ImportColumns columns;
    } cases[] = {
        {"Имя;X;Y;Отметка", true, columnsOf({{RoleName, 0}, {RoleX, 1}, {RoleY, 2}, {RoleElevation, 3}})},
        {"Имя;Y;X", true, columnsOf({{RoleName, 0}, {RoleY, 1}, {RoleX, 2}})},
        {"name;x;y;z;rotation", true, columnsOf({{RoleName, 0}, {RoleX, 1}, {RoleY, 2}, {RoleElevation, 3}, {RoleRotation, 4}})},
        {"\"Наименование\";Х, м;У, м;Абс. отм. (м);Отм. земли;Высота;Позиция;Примечание", true,
         columnsOf({{RoleName, 0}, {RoleX, 1}, {RoleY, 2}, {RoleElevation, 3}, {RoleGround, 4}, {RoleHeight, 5}, {RolePosition, 6}})},
        {"Point;Easting;Northing;Elevation", true, columnsOf({{RoleName, 0}, {RoleX, 1}, {RoleY, 2}, {RoleElevation, 3}})},
        {"ДМ.1;6000100;500100", false, {}},
        {"Имя;X;Y;Отметка 2024", false, {}},  // a cell with a number: a data line
        {"Имя;X;X", false, {}},
        {"Имя;Отметка", false, {}},
    };
    for (const auto& c : cases) {
        ImportColumns columns;
        // Filled with a value that no expected table contains, so a role the function forgot to
        // reset to -1 would show in the comparison. For a line that is no header the content is
        // not checked.
        columns.fill(7);
        EXPECT_EQ(readImportHeader(QString::fromUtf8(c.line).split(';'), &columns), c.header) << c.line;
        if (c.header)
            EXPECT_EQ(columns, c.columns) << c.line;
    }
    // The second argument is the number of columns in the file. With four columns all three roles
    // are found; with two, X points at index 2, which the file does not have, and is reported as
    // missing. The text counts columns from 1.
    EXPECT_EQ(importColumnsSummary(columnsOf({{RoleName, 0}, {RoleY, 1}, {RoleX, 2}}), 4), QStringLiteral("1 — Имя, 2 — Y, 3 — X"));
    EXPECT_EQ(importColumnsSummary(columnsOf({{RoleName, 0}, {RoleY, 1}, {RoleX, 2}}), 2),
              QStringLiteral("1 — Имя, 2 — Y; нет столбца: X"));
}

// As the user runs the import: a header line of names the import understands (whatever their case,
// quotes or unit) assigns the columns, and the line under it is imported by them.
TEST_F(ExchangeDbTest, TheCommandImportsAFileByTheNamesOfItsHeader)
{
    // The third file puts NORTHING before EASTING, so its first number, 6000300, must arrive in y
    // and its second in x. Each file has its own element name, since the rows stay in the table
    // from one pass to the next.
    const struct {
        const char* text;
        const char* stored;  // name, x, y, z
    } files[] = {
        {"Point;Easting;Northing;Elevation\nДМ.40;500100;6000100;101,5\n", "ДМ.40|500100|6000100|101.5"},
        {"\"Наименование\";Координата X (м);Координата Y, м;Абс. отм.\nДМ.41;500200;6000200;102\n", "ДМ.41|500200|6000200|102"},
        {"марка;NORTHING;EASTING;z\nДМ.42;6000300;500300;103\n", "ДМ.42|500300|6000300|103"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.text);
        const QString file = writeBytes(QString::fromUtf8(f.text).toUtf8(), "header.csv");
        // The command opens its dialog and does not return until it is closed, so everything the
        // user would do is queued beforehand. A failed ASSERT_TRUE inside the function leaves that
        // function alone, not the test.
        HostDialogDriver::instance().answerNext([&](QWidget* window) {
            auto* d = qobject_cast<ImportElementsDialog*>(window);
            ASSERT_TRUE(d);
            HostFileAnswers::instance().push(file);
            d->openFile();
            auto* type = d->findChild<QComboBox*>("ElTypeCombo");
            type->setCurrentIndex(type->findData(QStringLiteral("dm")));
            d->findChild<QPushButton*>("ImportBtn")->click();
            // Closes the window also when the import has not closed it, so that the command
            // returns in either case.
            d->reject();
        });
        cmdImportElements();
        // No answer left over means that the command did open its dialog, and that nothing waits
        // to be handed to the window of the next pass.
        EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
        EXPECT_TRUE(db().rows("select element_name, x, y, z from dm_elements where element_name like 'ДМ.4_'")
                        .contains(QString::fromUtf8(f.stored)));
    }
    EXPECT_EQ(db().scalar("select count(*) from dm_elements where element_name like 'ДМ.4_'"), QStringLiteral("3"));
    // The header lines themselves are no elements.
    EXPECT_EQ(db().scalar("select count(*) from dm_elements where element_name in ('Point', 'Наименование', 'марка')"),
              QStringLiteral("0"));
}

// The file the engineer wrote: "Имя;X;Y;Отметка". The header assigns the
// columns (X to X, the elevation too) and is not taken for an element; a file
// without one says which column is which before the import.
TEST_F(ExchangeDbTest, AHeaderLineAssignsTheColumnsAndAFileWithoutOneIsToldItsColumns)
{
    // The remembered roles have Y before X, the reverse of the file's header. If the dialog kept
    // them instead of following the header, 500100 would be stored as y.
    const ImportColumns fresh = columnsOf({{RoleName, 0}, {RoleY, 1}, {RoleX, 2}});
    std::copy(fresh.begin(), fresh.end(), projectContext().ImportColumns.begin());
    const QString file = writeBytes(QStringLiteral("Имя;X;Y;Отметка\nДМ.20;500100;6000100;101,5\nДМ.21;500200;6000200;102\n").toUtf8(),
                                    "header.csv");
    ImportElementsDialog d;
    HostFileAnswers::instance().push(file);
    d.openFile();
    EXPECT_EQ(d.columns(), columnsOf({{RoleName, 0}, {RoleX, 1}, {RoleY, 2}, {RoleElevation, 3}}));
    EXPECT_EQ(d.rawModel()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("X"));
    EXPECT_EQ(d.rawModel()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Абс. отм."));
    auto* hint = d.findChild<QLabel*>("ColumnsHint");
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text(), QStringLiteral("Столбцы назначены по строке заголовка (она не импортируется): 1 — Имя, "
                                           "2 — X, 3 — Y, 4 — Абс. отм."));
    saveScreenshot(&d, QStringLiteral("ImportElementsDialog-header"), QSize(1280, 800));
    // The file has three lines and the preview two rows: the header is taken out, so row 0 is
    // already ДМ.20.
    auto* preview = d.findChild<QTableView*>("ImportPrewiew");
    ASSERT_EQ(preview->model()->rowCount(), 2);
    EXPECT_EQ(previewText(preview, 0, 0), QStringLiteral("ДМ.20"));
    EXPECT_EQ(previewText(preview, 0, 8), QStringLiteral("OK"));
    EXPECT_EQ(previewText(preview, 0, 3), QStringLiteral("101.500"));
    auto* type = d.findChild<QComboBox*>("ElTypeCombo");
    type->setCurrentIndex(type->findData(QStringLiteral("dm")));
    // A role given by hand holds while the file is read again.
    auto* raw = d.findChild<QTableView*>("RawInput");
    raw->setCurrentIndex(d.rawModel()->index(0, 3));
    HostDialogDriver::instance().answerNextMenu([](QMenu* menu) { HostDialogActions::triggerMenuItem(menu, QStringLiteral("Убрать")); });
    d.showColumnMenu(QPoint(1, 1));
    // Changing the encoding and back reads the file twice, and its header still names column 3 as
    // the elevation. Had the header been applied again, the role removed by hand would be 3 here,
    // not -1.
    d.findChild<QRadioButton*>("EncodingCP1251")->click();
    d.findChild<QRadioButton*>("EncodingUTF8")->click();
    EXPECT_EQ(d.columns()[RoleElevation], -1);
    raw->setCurrentIndex(d.rawModel()->index(0, 3));
    HostDialogDriver::instance().answerNextMenu([](QMenu* menu) {
        HostDialogActions::triggerMenuItem(menu, QStringLiteral("Абсолютная отметка"));
    });
    d.showColumnMenu(QPoint(1, 1));
    d.findChild<QPushButton*>("ImportBtn")->click();
    EXPECT_EQ(db().rows("select element_name, x, y, z from dm_elements where element_name like 'ДМ.2_' order by element_name"),
              (QStringList{"ДМ.20|500100|6000100|101.5", "ДМ.21|500200|6000200|102"}));
    EXPECT_EQ(db().scalar("select count(*) from dm_elements where element_name = 'Имя'"), QStringLiteral("0"));

    // Without a header: the columns as remembered, said in words with the way to change them.
    const QString bare = writeBytes(QStringLiteral("ДМ.30;6000100;500100;99\n").toUtf8(), "bare.csv");
    // The import above left the header's roles behind, so the fresh ones are put back before the
    // second dialog is built. The bare file has a fourth column with the value 99; no role points
    // at it, and the hint does not mention it.
    std::copy(fresh.begin(), fresh.end(), projectContext().ImportColumns.begin());
    ImportElementsDialog again;
    HostFileAnswers::instance().push(bare);
    again.openFile();
    EXPECT_EQ(again.findChild<QLabel*>("ColumnsHint")->text(),
              QStringLiteral("Строки заголовка в файле нет; столбцы: 1 — Имя, 2 — Y, 3 — X (назначить столбец — "
                             "правой кнопкой мыши по его заголовку в таблице выше)"));
    EXPECT_EQ(again.findChild<QTableView*>("ImportPrewiew")->model()->rowCount(), 1);
    saveScreenshot(&again, QStringLiteral("ImportElementsDialog-no-header"), QSize(1280, 800));
}

TEST_F(ExchangeDbTest, RunAsksPerStateAndRemembersTheAnswers)
{
    db().exec("update dm_elements set position_id = 1");  // ДМ.1 (500000,6000000,100), ДМ.2 (500010,6000010,100), ДМ.3 (500020,6000020,100)
    QVector<ImportRow> rows = {rowAt("ДМ.1", 1, 1, 1),                  // same name: "Нет (все)"
                               rowAt("X", 500010, 6000010, 100),        // same place: "Да (все)"
                               rowAt("ДМ.3", 7, 7, 7),                  // same name, skipped without a question
                               rowAt("ДМ.2", 500010, 6000010, 100),     // same name and place... now named X: same place, updated
                               rowAt("Y", 500020, 6000020, 100),        // the place of ДМ.3: updated without a question
                               rowAt("Новый", 5, 5, 5)};
    for (ImportRow& r : rows)
        r.positionId = 1;
    QStringList asked;
    // Two answers suffice because two questions are expected: one for the first equal name, one
    // for the first equal place. Each is a "for all" answer and must settle the later rows in the
    // same state without asking.
    const ElementImportRun::Answer answers[] = {ElementImportRun::NoToAll, ElementImportRun::YesToAll};
    ElementImportRun run(conn(), {"dm", "dm_elements", false, 0, 1}, [&](MatchState state, const QString& text) {
        asked << QString::number(state) + ":" + text;
        return answers[asked.size() - 1];
    });
    HostTranscript out;
    ASSERT_TRUE(run.run(rows));
    EXPECT_EQ(asked, (QStringList{"1:Имена элементов совпадают  с бд ДМ.1 ID 11.                \n Выполнить замену?",
                                  "2:Координаты элемента X  совпадают с бд  x=500010.0000 y=6000010.0000 ID 12. \n Выполнить обновление атрибутов?"}));
    // Each row is compared with the elements as this run has left them. The row X renames element
    // 12, so the later row ДМ.2 finds it by place alone and gives it its old name back. Element 13
    // is skipped under its own name, then taken over by Y through its place. The last row matches
    // nothing and becomes element 101.
    EXPECT_EQ(out.text(), QStringLiteral("Пропускаем элемент ДМ.1  ID 11Обновление  элемента X  ID 12Пропускаем элемент ДМ.3  ID 13"
                                         "Обновление  элемента ДМ.2  ID 12Обновление  элемента Y  ID 13Новый элемент Новый"));
    EXPECT_EQ(db().rows("select element_id, element_name from dm_elements where position_id = 1 order by element_id"),
              (QStringList{"11|ДМ.1", "12|ДМ.2", "13|Y", "101|Новый"}));
}

// Names at the length limit and past it, Latin and Cyrillic: a line whose
// name is longer than 100 characters is refused in the preview and by the run
// with the limit named, the other lines of the file go in.
TEST_F(ExchangeDbTest, ALineWithANameOverTheLimitIsRefusedWithTheLimitNamed)
{
    ImportPreviewSettings s;
    s.columns = columnsOf({{RoleName, 0}, {RoleY, 1}, {RoleX, 2}});
    s.separator = QStringLiteral(";");
    s.listPositionId = 1;
    PositionNames positions(nullptr);
    // 0x0416 is the letter Ж, which takes two bytes in UTF-8. A hundred of them pass, so the limit
    // counts characters and not bytes.
    const struct
    {
        QString name;
        const char* status;
    } cases[] = {
        {QString(100, QLatin1Char('a')), "OK"},
        {QString(100, QChar(0x0416)), "OK"},
        {QString(101, QLatin1Char('b')), "Имя элемента длиннее 100 символов (в нем 101)"},
        {QString(10000, QChar(0x0416)), "Имя элемента длиннее 100 символов (в нем 10000)"},
    };
    QVector<ImportRow> rows;
    int y = 0;
    for (const auto& c : cases) {
        // The lines get y from 1 to 4, which keeps them from matching each other by place and lets
        // the final query find them without their names. That query returns two lengths of 100,
        // from y 1 and 2; the two longer names left no row. arg() works on the literal alone, so
        // the name is not scanned for markers.
        const ImportPreviewLine line = parseImportLine({c.name + QStringLiteral(";%1;7").arg(++y), true}, s, positions);
        EXPECT_EQ(importPreviewTexts(line, s.tsgMode).last(), QString::fromUtf8(c.status)) << c.name.size();
        EXPECT_LE(importPreviewTexts(line, s.tsgMode).first().size(), 100);
        rows << line.row;
    }
    ElementImportRun run(conn(), {"dm", "dm_elements", false, 0, 1}, [](MatchState, const QString&) { return ElementImportRun::YesToAll; });
    HostTranscript out;
    ASSERT_TRUE(run.run(rows));
    // The message shows the first 40 characters of the name and an ellipsis. Together with the
    // bound of 1000 on the whole text this keeps a name of 10000 characters from flooding the
    // command line.
    EXPECT_TRUE(out.text().contains(QStringLiteral("Пропускаем строку %1…: Имя элемента длиннее 100 символов (в нем 101)")
                                        .arg(QString(40, QLatin1Char('b')))))
        << out.text().toStdString();
    EXPECT_TRUE(out.text().contains(QStringLiteral("(в нем 10000)")));
    EXPECT_LT(out.text().size(), 1000);
    EXPECT_EQ(db().rows("select length(element_name) from dm_elements where position_id = 1 and y in (1, 2, 3, 4) order by y"),
              (QStringList{"100", "100"}));
}

// A server gone before the run commits: one line says so, not a failure per row.
TEST_F(ExchangeDbTest, RunOnALostServerSaysSoOnce)
{
    QVector<ImportRow> rows = {rowAt("A", 1, 1, 1), rowAt("B", 2, 2, 2), rowAt("C", 3, 3, 3)};
    for (ImportRow& r : rows)
        r.positionId = 1;
    // Made while the server is there, as the import dialog makes it.
    ElementImportRun run(conn(), {"dm", "dm_elements", false, 0, 1}, [](MatchState, const QString&) { return ElementImportRun::YesToAll; });
    // The process id is read while the session is alive. pg_terminate_backend only sends a signal
    // and may return before the backend has ended, so without the wait below the run could still
    // find a working server. db() has a session of its own and stays usable for the last check.
    const int backend = PQbackendPID(conn());
    db().exec(QStringLiteral("select pg_terminate_backend(%1)").arg(backend));
    // Gone once the server no longer lists it.
    ASSERT_TRUE(sessionGone(db(), backend)) << "the server never ended the terminated session";
    HostTranscript out;
    EXPECT_FALSE(run.run(rows));
    const QString text = out.text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("\nСоединение с сервером базы данных потеряно: "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Импорт не выполнен, ничего из него не записано в базу данных. Когда сервер "
                                             "будет доступен, загрузите проект снова (VELKA_LOADPROJECT) и повторите импорт.")))
        << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("потеряно")), 1) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Новый элемент"))) << text.toStdString();
    EXPECT_EQ(db().scalar("select count(*) from dm_elements where element_name in ('A', 'B', 'C')"), QStringLiteral("0"));
}

TEST_F(ExchangeDbTest, UpdatesReadThePositionOnceAndSeeTheRunsOwnChanges)
{
    db().exec("update dm_elements set position_id = 1;"
              "insert into dm_dynprops (element_id, props) values (11, 'Угол1:0.1'), (12, 'Угол1:0.2'), (13, 'Угол1:0.3');");
    // Returns how many statements one run sends. The run is built before the counter is read, so
    // whatever its construction asks the server for is left out of the difference.
    auto runOver = [&](QVector<ImportRow> rows) {
        for (ImportRow& r : rows)
            r.positionId = 1;
        ElementImportRun run(conn(), {"dm", "dm_elements", false, 0, 1}, [](MatchState, const QString&) { return ElementImportRun::YesToAll; });
        HostTranscript out;
        const long long before = sql::statementsSent();
        EXPECT_TRUE(run.run(rows));
        return sql::statementsSent() - before;
    };
    const long long one = runOver({rowAt("ДМ.1", 1, 1, 1)});
    const long long three = runOver({rowAt("ДМ.1", 2, 2, 2), rowAt("ДМ.2", 3, 3, 3), rowAt("ДМ.3", 4, 4, 4)});
    EXPECT_EQ(three, one);  // the updates go together: no statement and no read per element
    EXPECT_EQ(db().rows("select element_id, element_name, x, substring(props from 'Угол1:[^|]*') from dm_elements"
                        " left join dm_dynprops using (element_id) order by 1"),
              (QStringList{"11|ДМ.1|2|Угол1:0.1", "12|ДМ.2|3|Угол1:0.2", "13|ДМ.3|4|Угол1:0.3"}));

    // The second row finds ДМ.2 at its new place: it must start from the angle the first row wrote.
    ImportRow turned = rowAt("ДМ.2", 5, 5, 5);
    turned.rotation = 0.5;
    runOver({turned, rowAt("Z", 5, 5, 5)});
    EXPECT_EQ(db().rows("select element_name, substring(props from 'Угол1:[^|]*') from dm_elements join dm_dynprops using (element_id)"
                        " where element_id = 12"),
              QStringList{"Z|Угол1:0.500000"});
}

// Rows written by one statement, one element left as stored and one turned:
// each props row gets its own element's props, the element left as stored
// keeps its row version.
TEST_F(ExchangeDbTest, UpdatesTogetherWriteEachElementItsOwnProps)
{
    db().exec("insert into dm_dynprops (element_id, props) values (11, 'Угол1:0.1'), (12, 'Угол1:0.2');");
    const auto runOver = [&](double rotation) {
        // Name and place repeat what is stored, so the rotation is the one thing that can differ.
        // ДМ.1 is given no rotation at all.
        ImportRow turned = rowAt("ДМ.2", 500010, 6000010, 100);
        turned.rotation = rotation;
        QVector<ImportRow> rows{rowAt("ДМ.1", 500000, 6000000, 100), turned};
        for (ImportRow& r : rows)
            r.positionId = 1;
        ElementImportRun run(conn(), {"dm", "dm_elements", false, 0, 1},
                             [](MatchState, const QString&) { return ElementImportRun::YesToAll; });
        HostTranscript out;
        return run.run(rows);
    };
    // The first run writes the rows as the run writes them; the second meets them as stored.
    ASSERT_TRUE(runOver(0.2));
    // The pairs of id and version are joined in id order, so entry 0 belongs to element 11 and
    // entry 1 to element 12. Comparing them shows which rows were written, even if a write had
    // stored equal values.
    const QString versions = "select string_agg(element_id || ':' || row_version, ' ' order by element_id) from dm_elements";
    const QStringList was = db().scalar(versions).split(' ');
    ASSERT_TRUE(runOver(0.5));
    EXPECT_EQ(db().rows("select element_id, substring(props from 'Угол1:[^|]*') from dm_dynprops order by 1"),
              (QStringList{"11|Угол1:0.1", "12|Угол1:0.500000"}));
    const QStringList now = db().scalar(versions).split(' ');
    ASSERT_EQ(now.size(), was.size());
    EXPECT_EQ(now[0], was[0]);
    EXPECT_NE(now[1], was[1]);
}

// Two rows name a position that does not exist yet; it must be created once and take both
// elements. Its name holds a quote, a semicolon and the mark of an SQL comment, so it comes
// through unchanged only if it reaches the server as a value and not as part of a statement.
TEST_F(ExchangeDbTest, PositionsNamedInTheFileAreCreatedOnce)
{
    ImportRow a = rowAt("A", 1, 1, 1), b = rowAt("B", 2, 2, 2), c = rowAt("C", 3, 3, 3);
    a.positionName = b.positionName = QStringLiteral("O'Brien; --");
    c.positionName = QStringLiteral("Без подобъекта");
    QVector<ImportRow> rows = {a, b};
    HostTranscript out;
    ElementImportRun run(conn(), {"dm", "dm_elements", false, 0, 1}, [](MatchState, const QString&) { return ElementImportRun::NoAnswer; });
    ASSERT_TRUE(run.run(rows));
    EXPECT_EQ(db().rows("select position, subobject_id, appearence from positions where position_id > 100"),
              QStringList{"O'Brien; --|1|3"});
    EXPECT_EQ(db().rows("select element_name from dm_elements e join positions p using(position_id) where p.position = 'O''Brien; --' order by 1"),
              (QStringList{"A", "B"}));

    // The last setting is the subobject a new position is put under: 1 in the run above, -1 here,
    // so the position cannot be created. The failure is reported once although two rows name it,
    // but both elements are reported as skipped, because neither has a position to go to.
    QVector<ImportRow> orphan = {c, c};
    ElementImportRun nowhere(conn(), {"dm", "dm_elements", false, 0, -1}, [](MatchState, const QString&) { return ElementImportRun::NoAnswer; });
    out.clear();
    ASSERT_TRUE(nowhere.run(orphan));
    EXPECT_EQ(out.text().count(QStringLiteral("\n Позиция Без подобъекта не создана: ")), 1);
    EXPECT_EQ(out.text().count(QStringLiteral("Пропускаем элемент C")), 2);
    EXPECT_EQ(db().scalar("select count(*) from dm_elements where element_name = 'C'"), QStringLiteral("0"));
}

TEST_F(ExchangeDbTest, TsgRowsTakeTheCatalogueOfThePreviewAndUpdatesThatOfTheRun)
{
    db().exec("insert into tsg_catalog (catalog_id, name, note) overriding system value values (1, 'ТС-1', 'a'), (2, 'ТС-2', 'b')");
    ImportRow row = rowAt("ТСГ.1", 1, 2, 3);
    row.positionId = 2;
    row.height = 1.5;
    row.e = 4;
    // The row carries catalogue 2 and the run's settings catalogue 1, so the stored number tells
    // which of them was used. The insert keeps 2; the second run finds the element under the same
    // name and place, updates it and writes 1, though the row still says 2.
    row.catalogId = 2;
    QVector<ImportRow> rows = {row};
    HostTranscript out;
    ElementImportRun run(conn(), {"tsg", "tsg_elements", true, 1, 1}, [](MatchState, const QString&) { return ElementImportRun::YesToAll; });
    ASSERT_TRUE(run.run(rows));
    EXPECT_EQ(db().rows("select element_name, position_id, h, e, catalog_id from tsg_elements"), QStringList{"ТСГ.1|2|1.5|4|2"});
    EXPECT_TRUE(out.text().contains(QStringLiteral("Новый элемент ТСГ.1")));
    // The statement itself is not shown: the command line is the user's, not the database's.
    EXPECT_FALSE(out.text().contains(QStringLiteral("insert"), Qt::CaseInsensitive));

    rows[0].e = 5;
    ElementImportRun again(conn(), {"tsg", "tsg_elements", true, 1, 1}, [](MatchState, const QString&) { return ElementImportRun::YesToAll; });
    ASSERT_TRUE(again.run(rows));
    EXPECT_EQ(db().rows("select element_name, e, catalog_id from tsg_elements"), QStringList{"ТСГ.1|5|1"});
}

namespace {

// The dialog in attribute-update mode on a file of name, y, x, position and marker angle.
void openAttributeUpdate(ImportElementsDialog& d, const QString& file)
{
    // The mode is switched on before the file is opened. Name, y and x use the roles the dialog
    // starts with, so the menu has to assign just columns 3 and 4; the files passed here need five
    // columns for that.
    d.findChild<QCheckBox*>("AttribUpdate")->setChecked(true);
    HostFileAnswers::instance().push(file);
    d.openFile();
    auto* raw = d.findChild<QTableView*>("RawInput");
    for (const auto& role : {std::make_pair(3, QStringLiteral("Позиция")), std::make_pair(4, QStringLiteral("Поворот маркера"))}) {
        raw->setCurrentIndex(d.rawModel()->index(0, role.first));
        HostDialogDriver::instance().answerNextMenu([&](QMenu* menu) { HostDialogActions::triggerMenuItem(menu, role.second); });
        d.showColumnMenu(QPoint(1, 1));
    }
}

} // namespace

TEST_F(ExchangeDbTest, AttributeUpdatePreviewStatusesAndColours)
{
    // The name Дубль is stored once as a mark and once in rp_elements. Names are looked up across
    // the tables of the kinds, so this makes the name ambiguous although neither table holds it
    // twice.
    db().exec("insert into rp_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h) overriding system value values"
              " (31, 'rp_gl', 'Дубль', 'exist', 1, 0, 0, 0, 0);"
              "insert into dm_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h) overriding system value values"
              " (14, 'dm', 'Дубль', 'exist', 1, 0, 0, 0, 0);"
              "insert into dm_dynprops (element_id, props) values (11, 'Угол1:0.1');");
    // One line for each outcome: a good one, an unknown name, an ambiguous name, an x that is no
    // number, an empty position cell, and a line that ends before the columns with roles. The last
    // names ДМ.2, which exists, and fails for its length.
    const QString file = writeBytes("ДМ.1;6000001;500001;P2;45\nНет такого;1;2;P1;0\nДубль;1;2;P1;0\nДМ.2;1;нет;P1;0\nДМ.3;1;2;;0\nДМ.2;1;2\n",
                                    "update.csv");
    ImportElementsDialog d;
    openAttributeUpdate(d, file);
    auto* preview = d.findChild<QTableView*>("ImportPrewiew");
    ASSERT_EQ(preview->model()->columnCount(), 11);
    ASSERT_EQ(preview->model()->rowCount(), 6);
    auto status = [&](int row) { return previewText(preview, row, 10); };
    EXPECT_EQ(status(0), QStringLiteral("OK"));
    EXPECT_EQ(status(1), QStringLiteral("Имя не найдено"));
    EXPECT_EQ(status(2), QStringLiteral("Дубликат имени"));
    EXPECT_EQ(status(3), QStringLiteral("Ошибка"));
    EXPECT_EQ(status(4), QStringLiteral("Нет позиции"));
    EXPECT_EQ(status(5), QStringLiteral("Ошибка"));
    EXPECT_EQ(previewColor(preview, 1, 1), QColor(255, 0, 0));
    EXPECT_EQ(previewColor(preview, 3, 3), QColor(255, 0, 0));
    EXPECT_EQ(previewText(preview, 0, 3), QStringLiteral("500000.00<-500001.00"));
    EXPECT_EQ(previewColor(preview, 0, 3), QColor(0, 255, 0));
    EXPECT_EQ(previewText(preview, 0, 8), QStringLiteral("P1 (1) <- P2 (2)"));
    // The stored angle of 0.1 radian is shown as 0.1 * 180 / pi = 5.7296 degrees beside the file's
    // 45. When the line is written, 45 degrees go back to radians, 0.785398.
    EXPECT_EQ(previewText(preview, 0, 9), QStringLiteral("%1 <- 45.0000").arg(QString::number(0.1 * 180 / M_PI, 'f', 4)));
    EXPECT_EQ(previewText(preview, 0, 2), QStringLiteral("Деформационная марка"));
    // Of six lines one is taken. Rows and records must have the same length, because the update
    // pairs them by index.
    ASSERT_EQ(d.rows().size(), 1);
    ASSERT_EQ(d.records().size(), 1);

    HostTranscript out;
    d.findChild<QPushButton*>("ImportBtn")->click();
    EXPECT_EQ(out.text(), QStringLiteral("Обновлен элемент ДМ.1  (ID 11)"));
    EXPECT_EQ(db().rows("select position_id, x, y from dm_elements where element_id = 11"), QStringList{"2|500001|6000001"});
    EXPECT_EQ(db().scalar("select props from dm_dynprops where element_id = 11").contains(QStringLiteral("Угол1:0.785398")), true);
}

// The update reads coordinates in metres, converting centimetres and
// millimetres, and refuses a temperature's unit there; an angle takes no unit.
TEST_F(ExchangeDbTest, AttributeUpdateReadsLengthsInMetresAndAnAngleBare)
{
    // 500001000 millimetres are 500001 metres, the same x as a bare 500001. In the second line the
    // y cell is refused for its unit, in the third the angle is, so a single line remains to be
    // written.
    const QString file =
        writeBytes("ДМ.1;6000001 м;500001000 мм;P1;45\nДМ.2;1 °C;2;P1;0\nДМ.3;1;2;P1;45 мм\n", "units.csv");
    ImportElementsDialog d;
    openAttributeUpdate(d, file);
    auto* preview = d.findChild<QTableView*>("ImportPrewiew");
    ASSERT_EQ(preview->model()->rowCount(), 3);
    EXPECT_EQ(previewText(preview, 0, 10), QStringLiteral("OK"));
    EXPECT_EQ(previewText(preview, 0, 3), QStringLiteral("500000.00<-500001.00"));
    EXPECT_EQ(previewText(preview, 1, 10), QStringLiteral("Ошибка"));
    EXPECT_EQ(previewColor(preview, 1, 4), QColor(255, 0, 0));
    EXPECT_EQ(previewText(preview, 2, 10), QStringLiteral("Ошибка"));
    ASSERT_EQ(d.rows().size(), 1);
}

// Another session (a drawing's store, a deletion) holds ДМ.1's row, as such
// writers do, in id order. The update of a file that lists ДМ.2 before ДМ.1
// waits for it holding nothing: the other session takes ДМ.2 as well and
// commits, then the update writes both rows. Holding ДМ.2 while it waited,
// the two would deadlock.
TEST_F(ExchangeDbTest, AttributeUpdateWaitsForRowsHeldElsewhereHoldingNone)
{
    const QString file = writeBytes("ДМ.2;200;100;P1;0\nДМ.1;400;300;P1;0\n", "order.csv");
    ImportElementsDialog d;
    openAttributeUpdate(d, file);
    ASSERT_EQ(d.rows().size(), 2);

    PGconn* other = db().conn();
    ASSERT_TRUE(sql::exec(other, "BEGIN").commandOk());
    ASSERT_TRUE(sql::exec(other, "SELECT element_id FROM dm_elements WHERE element_id = 11 FOR UPDATE").tuplesOk());
    // The lock wait is looked for under this process id, so a wait of some other session cannot
    // pass for that of the update.
    const int updating = PQbackendPID(conn());
    bool waited = false;
    // Lets the helper thread stop polling once the click has returned without any wait; the join
    // below could otherwise hang.
    std::atomic<bool> clicked{false};
    QString second;
    // A second thread is needed because click() blocks this one until the row is released. waited
    // and second are ordinary variables: the thread writes them and this one reads them after
    // join(), which puts the accesses in order.
    std::thread elsewhere([&] {
        waited = sessionsWaitForLocks(db(), 1, QStringLiteral("pid = %1").arg(updating), [&] { return clicked.load(); });
        if (waited) {
            // NOWAIT makes the attempt fail at once if the update already holds ДМ.2. The error
            // text then lands in second and fails the comparison, instead of both sessions waiting
            // for each other.
            const sql::Result r =
                sql::exec(other, "SELECT element_id FROM dm_elements WHERE element_id = 12 FOR UPDATE NOWAIT");
            second = r.tuplesOk() ? QStringLiteral("held") : r.error();
        }
        // Sent in either case, whether a wait was seen or not: the commit releases ДМ.1, and the
        // click on the other thread cannot finish before that.
        sql::exec(other, "COMMIT");
    });
    HostTranscript out;
    d.findChild<QPushButton*>("ImportBtn")->click();
    clicked = true;
    elsewhere.join();
    ASSERT_TRUE(waited) << "the update never waited for the row held elsewhere";
    EXPECT_EQ(second, "held");
    // The lines are printed in the order of the file, ДМ.2 first, although the update had to wait
    // for ДМ.1.
    EXPECT_EQ(out.text(), QStringLiteral("Обновлен элемент ДМ.2  (ID 12)Обновлен элемент ДМ.1  (ID 11)"));
    EXPECT_EQ(db().rows("select element_id, x, y from dm_elements where element_id in (11, 12) order by 1"),
              (QStringList{"11|300|400", "12|100|200"}));
}

// The lines of one element table are written many to a statement: the
// statements sent do not grow with the lines. A line naming an element that
// an earlier line of the file updated meets that line's write, as row by row:
// it is refused as changed since read, and the others are written.
TEST_F(ExchangeDbTest, AttributeUpdateWritesManyLinesAStatementAndALineRepeatedAfterTheFirst)
{
    // Creates the elements М.1 to М.40 with the ids 41 to 80, so the number in a name is the id
    // minus 40; the final count relies on that.
    db().exec("insert into dm_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h) "
              "overriding system value select 40 + i, 'dm', 'М.' || i, 'exist', 1, 0, 0, 0, 0 from generate_series(1, 40) i");
    // The counter is read after the file has been opened, so the statements of the preview are not
    // counted, just those of the click.
    const auto statementsOf = [&](const QByteArray& text, QString* printed) {
        ImportElementsDialog d;
        openAttributeUpdate(d, writeBytes(text, "many.csv"));
        HostTranscript out;
        const long long before = sql::statementsSent();
        d.findChild<QPushButton*>("ImportBtn")->click();
        *printed = out.text();
        return sql::statementsSent() - before;
    };
    // The first four lines go to one file and the other 36 to a second. Both must cost the same
    // number of statements, and since they name different elements, the second update does not
    // meet rows written by the first.
    QByteArray few, many;
    for (int i = 1; i <= 40; ++i)
        (i <= 4 ? few : many) += QStringLiteral("М.%1;%2;%3;P2;0\n").arg(i).arg(6000000 + i).arg(500000 + i).toUtf8();
    QString printed;
    const long long fewStatements = statementsOf(few, &printed);
    EXPECT_TRUE(printed.startsWith(QStringLiteral("Обновлен элемент М.1  (ID 41)"))) << printed.toStdString();
    EXPECT_EQ(statementsOf(many, &printed), fewStatements);
    EXPECT_EQ(printed.count(QStringLiteral("Обновлен элемент")), 36);
    // The filter recomputes the expected place from the id: element 41 must stand at x 500001 and
    // y 6000001. A result of 40 and 40 shows that no line got the values of another one in the
    // shared statement.
    EXPECT_EQ(db().rows("select count(*), count(*) filter (where position_id = 2 and x = 500000 + element_id - 40 "
                        "and y = 6000000 + element_id - 40) from dm_elements where element_id > 40"),
              QStringList{"40|40"});

    ImportElementsDialog d;
    // The preview reads the records of all four lines before anything is written, so the second
    // ДМ.1 line still holds the row as it was before the first. The line for ТС.1 brings a second
    // table into the same file. Afterwards element 11 must keep the first line's place, 500001,
    // and not 500004.
    openAttributeUpdate(d, writeBytes("ДМ.1;6000001;500001;P1;0\nТС.1;6000003;500003;P1;0\nДМ.2;6000002;500002;P2;0\n"
                                      "ДМ.1;6000004;500004;P2;0\n",
                                      "again.csv"));
    ASSERT_EQ(d.rows().size(), 4);
    HostTranscript out;
    d.findChild<QPushButton*>("ImportBtn")->click();
    EXPECT_TRUE(out.text().startsWith(QStringLiteral("\n Элемент ДМ.1 не записан в базу данных: ")))
        << out.text().toStdString();
    EXPECT_TRUE(out.text().endsWith(QStringLiteral("Обновлен элемент ДМ.1  (ID 11)Обновлен элемент ТС.1  (ID 21)"
                                                   "Обновлен элемент ДМ.2  (ID 12)")))
        << out.text().toStdString();
    EXPECT_EQ(db().rows("select element_id, position_id, x, y from dm_elements where element_id in (11, 12) order by 1"),
              (QStringList{"11|1|500001|6000001", "12|2|500002|6000002"}));
    EXPECT_EQ(db().scalar("select x from ts_elements where element_id = 21"), "500003");
}

// A line that leaves its element as stored writes nothing for it: no new row
// version, nothing in the audit log, yet the element is said to be updated;
// one whose element another user changed since the preview read it is
// refused alone all the same.
TEST_F(ExchangeDbTest, AttributeUpdateWritesNothingForAnElementLeftAsStored)
{
    const QByteArray settled = "ДМ.1;400;300;P1;0\nДМ.2;200;100;P1;0\nДМ.3;600;500;P1;0\n";
    // The function meanwhile runs between the preview and the write, which is where another user's
    // change would fall. The audit log is emptied after it, so the log later holds what the click
    // wrote and not what meanwhile did.
    const auto update = [&](const QByteArray& text, const std::function<void()>& meanwhile) {
        ImportElementsDialog d;
        openAttributeUpdate(d, writeBytes(text, "same.csv"));
        meanwhile();
        db().exec("delete from audit_log");
        HostTranscript out;
        d.findChild<QPushButton*>("ImportBtn")->click();
        return out.text();
    };
    // A first pass brings the three elements to exactly the values of the file; without it the
    // next pass would have real changes to write for all of them.
    update(settled, [] {});
    const QString versions = "select string_agg(element_id || ':' || row_version, ' ' order by element_id) from dm_elements";
    const QString before = db().scalar(versions);

    // Compared with the settled text, ДМ.2 alone has a new x, 101 for 100. ДМ.3 has nothing to
    // write either, but its state changes after the preview, so it tests that an unchanged line is
    // still compared with the row as it now stands.
    const QString printed = update("ДМ.1;400;300;P1;0\nДМ.2;200;101;P1;0\nДМ.3;600;500;P1;0\n", [&] {
        db().exec("insert into states (state_id, note) values ('gone', 'Утрачен');"
                  "update dm_elements set state_id = 'gone' where element_id = 13");
    });
    EXPECT_TRUE(printed.startsWith(QStringLiteral("\n Элемент ДМ.3 не записан в базу данных: "))) << printed.toStdString();
    EXPECT_TRUE(printed.endsWith(QStringLiteral("Обновлен элемент ДМ.1  (ID 11)Обновлен элемент ДМ.2  (ID 12)")))
        << printed.toStdString();
    const QStringList was = before.split(' ');
    const QStringList now = db().scalar(versions).split(' ');
    ASSERT_EQ(now.size(), 3);
    // Element 11 keeps its version, element 12 gets a new one. Element 13 is left out here,
    // because the other user's update may have changed its version by itself.
    EXPECT_EQ(now[0], was[0]);
    EXPECT_NE(now[1], was[1]);
    // One entry in the whole log: the write of element 12. A rewritten property row, or an update
    // of element 11 with equal values, would show up as a further line.
    EXPECT_EQ(db().rows("select table_name, operation, new_data->>'element_id', new_data->>'x' from audit_log "
                        "order by audit_id"),
              QStringList{"dm_elements|UPDATE|12|101"});
    EXPECT_EQ(db().rows("select element_id, x, y, state_id from dm_elements order by 1"),
              (QStringList{"11|300|400|exist", "12|101|200|exist", "13|500|600|gone"}));
}

TEST_F(ExchangeDbTest, AttributeUpdatePreviewReadsTheStoredRecordsTogether)
{
    AttributePreviewSettings settings;
    settings.columns = columnsOf({{RoleName, 0}, {RoleX, 1}, {RoleY, 2}});
    settings.separator = QStringLiteral(";");
    PositionNames positions(conn());
    // Returns the preview and, through the pointer, the number of statements it needed.
    // PositionNames is made once outside, so all the previews share it.
    auto preview = [&](const QStringList& texts, long long* statements) {
        QVector<ImportLine> lines;
        for (const QString& text : texts)
            lines.append(ImportLine{text, true});
        const long long before = sql::statementsSent();
        const QVector<AttributePreviewLine> out = *attributePreview(conn(), lines, settings, positions);
        *statements = sql::statementsSent() - before;
        return out;
    };
    long long one = 0, three = 0, mixed = 0;
    preview({"ДМ.1;1;2"}, &one);
    preview({"ДМ.1;1;2", "ДМ.2;3;4", "ДМ.3;5;6"}, &three);
    EXPECT_EQ(three, one);  // no statement per line

    // Elements of two kinds, a name given twice and one not stored: each line shows its own record.
    const QVector<AttributePreviewLine> out = preview({"ДМ.2;1;2", "ТС.1;3;4", "Нет такого;5;6", "ДМ.2;7;8"}, &mixed);
    EXPECT_LE(mixed, 2 * one);  // the reads of one kind again for the second
    ASSERT_EQ(out.size(), 4);
    // ДМ.2 is named twice, and both lines show the stored 500010 on the left: the preview does not
    // apply the first line before it shows the second. The unknown name has no id and is the one
    // line that is not listed.
    const QStringList ids = {"12", "21", "", "12"};
    const QStringList xs = {"500010.00<-1.00", "", "", "500010.00<-7.00"};
    // Elevation, ground and height as stored: each line's own, alike or not the line's before.
    const QStringList heights = {"100.0000|100.0000|0.0000", "100.0000|99.0000|1.0000", "", "100.0000|100.0000|0.0000"};
    AttributePreviewCells cellsOf(settings);
    for (int i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        const QVector<AttributeCell> cells = cellsOf.of(out[i]);
        EXPECT_EQ(cells[0].text, ids[i]);
        EXPECT_EQ(out[i].listed, i != 2);
        if (!xs[i].isEmpty()) {
            EXPECT_EQ(cells[3].text, xs[i]);
            EXPECT_EQ(QStringList({cells[5].text, cells[6].text, cells[7].text}).join('|'), heights[i]);
            EXPECT_EQ(cells[9].text, QStringLiteral("0.0000"));
        }
        if (i == 2)
            EXPECT_EQ(cells.last().text, QStringLiteral("Имя не найдено"));
    }
    EXPECT_EQ(out[1].record.kind, kindIndexOfCode(QStringLiteral("ts")));
    EXPECT_EQ(out[1].record.attributes.value(QStringLiteral("name")), QStringLiteral("ТС.1"));
    EXPECT_EQ(out[1].row.height, 1.0);
}

// Each line's record holds its element's props as stored, whether the text is
// its kind's defaults (which the server leaves unsent), another text, another
// kind's defaults or no props row at all; the write keeps them so.
TEST_F(ExchangeDbTest, AttributeUpdatePreviewReadsEachPropsTextAsStored)
{
    // The expected records below are built with these kind indexes, so that each text is parsed
    // against the property list of its own kind.
    const int dm = kindIndexOfCode(QStringLiteral("dm"));
    const int ts = kindIndexOfCode(QStringLiteral("ts"));
    ElementRecord turned(dm);
    ASSERT_TRUE(turned.setDynProperty(QStringLiteral("Угол1"), QStringLiteral("0.5")));
    // On a block turned itself: its turn and the marker's, added and taken apart again, differ
    // from the stored angle in the last bit.
    ElementRecord onTurnedBlock(dm);
    ASSERT_TRUE(onTurnedBlock.setDynProperty(QStringLiteral("Угол1"), QStringLiteral("0.2")));
    // The cases differ in how the stored text relates to the defaults of the element's kind. ДМ.4
    // is a mark that holds the default text of the other kind, so a shortcut that recognises
    // defaults without regard to the kind would give it the wrong properties.
    struct Case {
        QString name;
        int kind;
        QVariant props;  // null: no props row
    };
    const Case cases[] = {{"ДМ.1", dm, ElementRecord(dm).dynPropsText()},
                          {"ДМ.2", dm, turned.dynPropsText()},
                          {"ДМ.3", dm, QVariant()},
                          {"ДМ.4", dm, ElementRecord(ts).dynPropsText()},
                          {"ТС.1", ts, ElementRecord(ts).dynPropsText()},
                          {"ДМ.5", dm, onTurnedBlock.dynPropsText()}};
    db().exec("insert into dm_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h) "
              "overriding system value values (14, 'dm', 'ДМ.4', 'exist', 1, 0, 0, 0, 0)");
    // The block's own turn of 0.1 goes with the marker angle of 0.2 stored for ДМ.5. It is set on
    // this element alone, so the others go without the addition and subtraction of angles.
    db().exec("insert into dm_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h, block_rotation) "
              "overriding system value values (15, 'dm', 'ДМ.5', 'exist', 1, 0, 0, 0, 0, 0.1)");
    QVector<ImportLine> lines;
    for (const Case& c : cases) {
        if (!c.props.isNull()) {
            // The table name cannot be a parameter of a statement and is put in by arg(); the name
            // and the text are passed as $1 and $2. The insert selects the id by name, so the
            // cases need not know the ids.
            sql::execParams(db().conn(),
                            QStringLiteral("insert into %1_dynprops (element_id, props) select element_id, $2 from %1_elements "
                                           "where element_name = $1")
                                .arg(kindCode(c.kind)),
                            {c.name, c.props.toString()});
        }
        lines.append(ImportLine{c.name + QStringLiteral(";1;2"), true});
    }
    AttributePreviewSettings settings;
    settings.columns = columnsOf({{RoleName, 0}, {RoleX, 1}, {RoleY, 2}});
    settings.separator = QStringLiteral(";");
    PositionNames positions(conn());
    const QVector<AttributePreviewLine> out = *attributePreview(conn(), lines, settings, positions);
    ASSERT_EQ(out.size(), int(std::size(cases)));
    QVector<ImportRow> rows;
    QVector<ElementRecord> records;
    for (int i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(cases[i].name.toStdString());
        // The expected record is parsed straight from the text that was stored. For ДМ.3 the value
        // is null, toString() gives an empty text, and the record is what parsing nothing leaves
        // behind.
        ElementRecord stored(cases[i].kind);
        stored.parseDynProps(cases[i].props.toString());
        EXPECT_TRUE(out[i].listed);
        EXPECT_EQ(out[i].record.dynProperties, stored.dynProperties);
        rows << out[i].row;
        records << out[i].record;
    }
    // The line gives no angle: the write keeps the marker angle as stored, its
    // text too, so that a props row is written (and logged) only where the
    // record could not hold the stored text.
    db().exec("delete from audit_log");
    ASSERT_TRUE(runAttributeUpdate(conn(), rows, records, false, -1));
    QStringList written, props, rewritten;
    for (int i = 0; i < records.size(); ++i) {
        // Works out beforehand which property rows the update has to rewrite: those whose stored
        // text differs from the one their record produces. A case without a property row is noted
        // as "-" and expected to get none.
        written << (cases[i].props.isNull() ? QStringLiteral("-") : records[i].dynPropsText());
        if (!cases[i].props.isNull() && written.last() != cases[i].props.toString())
            rewritten << kindCode(cases[i].kind) + QStringLiteral("_dynprops|") +
                             records[i].attributes.value(QStringLiteral("element_id"));
    }
    EXPECT_EQ(written[1], turned.dynPropsText());
    EXPECT_EQ(written[5], onTurnedBlock.dynPropsText());
    // The log is compared with the prediction, entry by entry and in the order of the cases. A
    // property row written back unchanged would appear here as an extra entry, though its text
    // would look right.
    EXPECT_EQ(db().rows("select table_name, new_data->>'element_id' from audit_log "
                        "where table_name like '%dynprops' and operation = 'UPDATE' order by audit_id"),
              rewritten);
    // The condition x = 1 ties the check to the write: a line that was not written would not be
    // found. The left join gives "-" where no property row exists, which shows that ДМ.3 did not
    // get one.
    for (const Case& c : cases)
        props << sql::execParams(db().conn(),
                                 QStringLiteral("select coalesce(p.props, '-') from %1_elements t left join %1_dynprops p "
                                                "using (element_id) where t.element_name = $1 and t.x = 1")
                                     .arg(kindCode(c.kind)),
                                 {c.name})
                     .text(0, 0);
    EXPECT_EQ(props, written);
}

// A place, height or burial the line does not give stays as stored, a NULL
// included: never written as 0, and shown empty beside what the file gives;
// a value made from a missing one (ground as z - h, z as ground + h) stays
// missing. A cell that holds no number refuses the line (nothing written).
TEST_F(ExchangeDbTest, AttributeUpdateKeepsAMissingValueTheLineDoesNotGive)
{
    struct Case {
        const char* what;
        ImportColumns columns;
        QString line;
        QString stored;  // x|y|z|h|e after the run
        QStringList cells;  // X, Y, elevation, ground, h, burial
        bool listed;
    };
    // What an element of these cases holds at the start, and after a line that gives nothing
    // usable.
    const QString none = "NULL|NULL|NULL|NULL|NULL";
    // Among the cells, an empty text means that the file does not touch the value, and "<-" that
    // it is touched but missing before and after. Elevation, ground and height show together, as
    // they depend on each other: 10 and 2 give ground 8. Ground 9 alone becomes elevation 9 while
    // the height stays NULL. An empty elevation or ground keeps the stored value, but an empty x
    // or burial depth refuses the line.
    const Case cases[] = {
        {"no column", columnsOf({{RoleName, 0}}), "ТСГ.1", none, {"", "", "", "", "", ""}, true},
        {"empty elevation", columnsOf({{RoleName, 0}, {RoleElevation, 1}}), "ТСГ.1;", none,
         {"", "", "<-", "<-", "<-", ""}, true},
        {"elevation", columnsOf({{RoleName, 0}, {RoleElevation, 1}}), "ТСГ.1;101.5", "NULL|NULL|101.5|NULL|NULL",
         {"", "", "<-101.5000", "<-", "<-", ""}, true},
        // An unreadable height cell is a height of 0, as in the element import.
        {"empty height", columnsOf({{RoleName, 0}, {RoleHeight, 1}}), "ТСГ.1;", "NULL|NULL|NULL|0|NULL",
         {"", "", "<-", "<-", "<-0.0000", ""}, true},
        {"height", columnsOf({{RoleName, 0}, {RoleHeight, 1}}), "ТСГ.1;2", "NULL|NULL|NULL|2|NULL",
         {"", "", "<-", "<-", "<-2.0000", ""}, true},
        {"empty ground", columnsOf({{RoleName, 0}, {RoleGround, 1}}), "ТСГ.1;", none, {"", "", "<-", "<-", "<-", ""}, true},
        {"ground", columnsOf({{RoleName, 0}, {RoleGround, 1}}), "ТСГ.1;9", "NULL|NULL|9|NULL|NULL",
         {"", "", "<-9.0000", "<-9.0000", "<-", ""}, true},
        {"ground, empty height", columnsOf({{RoleName, 0}, {RoleGround, 1}, {RoleHeight, 2}}), "ТСГ.1;9;",
         "NULL|NULL|9|0|NULL", {"", "", "<-9.0000", "<-9.0000", "<-0.0000", ""}, true},
        {"elevation and height", columnsOf({{RoleName, 0}, {RoleElevation, 1}, {RoleHeight, 2}}), "ТСГ.1;10;2",
         "NULL|NULL|10|2|NULL", {"", "", "<-10.0000", "<-8.0000", "<-2.0000", ""}, true},
        {"x", columnsOf({{RoleName, 0}, {RoleX, 1}}), "ТСГ.1;500001", "500001|NULL|NULL|NULL|NULL",
         {"<-500001.00", "", "", "", "", ""}, true},
        {"empty x", columnsOf({{RoleName, 0}, {RoleX, 1}}), "ТСГ.1;", none, {"<-inf", "", "", "", "", ""}, false},
        {"burial", columnsOf({{RoleName, 0}, {RoleBurial, 1}}), "ТСГ.1;1.5", "NULL|NULL|NULL|NULL|1.5",
         {"", "", "", "", "", "<-1.50"}, true},
        {"empty burial", columnsOf({{RoleName, 0}, {RoleBurial, 1}}), "ТСГ.1;", none, {"", "", "", "", "", "<-inf"}, false},
    };
    // Each NULL is turned into a word first, because concat_ws leaves NULL arguments out and the
    // remaining values would move into the wrong fields.
    const QString stored = "select concat_ws('|', coalesce(x::text, 'NULL'), coalesce(y::text, 'NULL'), "
                           "coalesce(z::text, 'NULL'), coalesce(h::text, 'NULL'), coalesce(e::text, 'NULL')) "
                           "from tsg_elements where element_id = 61";
    PositionNames positions(conn());
    // The mode with the burial depth is switched on for all cases, since that value belongs to
    // tsg_elements, the table under test.
    const auto settingsOf = [](const ImportColumns& columns) {
        AttributePreviewSettings settings;
        settings.columns = columns;
        settings.separator = QStringLiteral(";");
        settings.tsgMode = true;
        settings.catalogId = 1;
        return settings;
    };
    const auto preview = [&](const ImportColumns& columns, const QString& line) {
        return *attributePreview(conn(), {ImportLine{line, true}}, settingsOf(columns), positions);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new element with the fixed id 61. The insert names no
        // coordinate, height or burial depth, so all five are NULL.
        db().exec("delete from tsg_elements; insert into tsg_elements (element_id, type_id, element_name, state_id, "
                  "position_id) overriding system value values (61, 'tsg', 'ТСГ.1', 'exist', 1)");
        const QVector<AttributePreviewLine> out = preview(c.columns, c.line);
        ASSERT_EQ(out.size(), 1);
        EXPECT_EQ(out[0].listed, c.listed);
        const AttributePreviewSettings settings = settingsOf(c.columns);
        const QVector<AttributeCell> shown = AttributePreviewCells(settings).of(out[0]);
        QStringList cells;
        // Columns 3 to 8 hold x, y, elevation, ground, height and burial depth, in the order of
        // the expected cells.
        for (int column = 3; column <= 8; ++column)
            cells << shown[column].text;
        EXPECT_EQ(cells, c.cells);
        // A line that is not listed is not passed to the update. The check after this block then
        // has to find the row as it was inserted.
        if (c.listed) {
            QVector<ElementRecord> records{out[0].record};
            HostTranscript printed;
            ASSERT_TRUE(runAttributeUpdate(conn(), {out[0].row}, records, true, 1));
            EXPECT_EQ(printed.text(), QStringLiteral("Обновлен элемент ТСГ.1  (ID 61)"));
        }
        EXPECT_EQ(db().scalar(stored), c.stored);
    }
    // Written alone (a batch's row the server refused with others), a missing value is NULL as well.
    db().exec("delete from tsg_elements; insert into tsg_elements (element_id, type_id, element_name, state_id, "
              "position_id, x, y) overriding system value values (61, 'tsg', 'ТСГ.1', 'exist', 1, 1, 2)");
    const QVector<AttributePreviewLine> out = preview(columnsOf({{RoleName, 0}, {RoleX, 1}}), "ТСГ.1;5");
    ASSERT_EQ(out.size(), 1);
    ElementRecord alone = out[0].record;
    // The record comes from the preview with the stored y of 2 and the rest missing; only x is
    // replaced, by the 5 of the line. The write must leave y alone and store the three missing
    // values as NULL, not as 0.
    alone.x = out[0].row.x;
    QString error;
    ASSERT_TRUE(alone.updateInDbWithPosition(&error)) << error.toStdString();
    EXPECT_EQ(db().scalar(stored), "5|2|NULL|NULL|NULL");
}

// What the dialog shows of each line, every cell with its colour ("+" taken,
// "!" refused, "-" no cell), for files whose header assigns the roles: with
// the heights, position and marker angle given and with only the place given.
TEST_F(ExchangeDbTest, AttributeUpdateDialogShowsEachLinesCells)
{
    // ДМ.5 has neither x nor elevation, but y 1 and height 2, so a single element shows stored and
    // missing values side by side. Дубль is stored in two tables, which makes the name ambiguous.
    db().exec("insert into rp_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h) overriding system value values"
              " (31, 'rp_gl', 'Дубль', 'exist', 1, 0, 0, 0, 0);"
              "insert into dm_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h) overriding system value values"
              " (14, 'dm', 'Дубль', 'exist', 1, 0, 0, 0, 0), (15, 'dm', 'ДМ.5', 'exist', 1, null, 1, null, 2);"
              "insert into dm_dynprops (element_id, props) values (11, 'Угол1:0.1');");
    const auto shown = [&](const QByteArray& text) {
        ImportElementsDialog d;
        // No menu is needed here: the files begin with a header that names the columns.
        d.findChild<QCheckBox*>("AttribUpdate")->setChecked(true);
        HostFileAnswers::instance().push(writeBytes(text, "cells.csv"));
        d.openFile();
        const auto* preview = d.findChild<QTableView*>("ImportPrewiew");
        QStringList rows;
        for (int row = 0; row < preview->model()->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < preview->model()->columnCount(); ++column) {
                const QModelIndex cell = preview->model()->index(row, column);
                const QVariant foreground = cell.data(Qt::ForegroundRole);
                const QBrush brush = foreground.value<QBrush>();
                const QString text = cell.data().toString();
                // The tests run from top to bottom. A cell with neither text nor colour becomes
                // "-", so it differs from a cell that shows an empty text. A brush without a style
                // adds no mark, and "?" stands for any colour other than the two known ones, which
                // then fails the comparison.
                cells << (!cell.data().isValid() && !foreground.isValid() ? QStringLiteral("-")
                          : brush.style() == Qt::NoBrush                  ? text
                          : brush.color() == QColor(0, 255, 0)            ? text + QLatin1Char('+')
                          : brush.color() == QColor(255, 0, 0)            ? text + QLatin1Char('!')
                                                                          : text + QLatin1Char('?'));
            }
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    };
    const QStringList given = shown("Имя;X;Y;Абс. отм.;Высота;Позиция;Поворот маркера\n"
                                    "ДМ.1;500001;6000001;101;0,5;P2;45\n"
                                    "\"ТС.1\";500002;6000002;;;P1;0\n"
                                    "Нет такого;1;2;3;4;P1;0\n"
                                    "Дубль;1;2;3;4;P1;0\n"
                                    "ДМ.2;нет;2;3;4;P1;0\n"
                                    "ДМ.3;1;2;3;4;Нет такой;0\n"
                                    "ДМ.3;1;2;3 °C;4;P1;45 мм\n"
                                    "ДМ.5;1;2\n"
                                    "ДМ.5;;;;;P1;\n");
    // In the first row 101 - 0.5 gives the ground 100.5. ТС.1 has both cells empty: its elevation
    // stays at 100 and its height becomes 0, so the ground moves from 99 to 100. The unit in "3
    // °C" turns elevation, ground and height red together, since each depends on the refused cell.
    // The line with three cells is too short for seven roles and shows nothing but its status.
    const QStringList expectedGiven = {
        "11|ДМ.1|Деформационная марка|500000.00<-500001.00+|6000000.00<-6000001.00+|100.0000<-101.0000+|100.0000<-100.5000+|"
        "0.0000<-0.5000+|P1 (1) <- P2 (2)+|5.7296 <- 45.0000+|OK",
        "21|ТС.1|Термометрическая скважина|500030.00<-500002.00+|6000030.00<-6000002.00+|100.0000<-100.0000+|99.0000<-100.0000+|"
        "1.0000<-0.0000+|P1 (1) <- P1 (1)+|0.0000 <- 0.0000+|OK",
        "-|Нет такого!|-|-|-|-|-|-|-|-|Имя не найдено!",
        "-|Дубль!|-|-|-|-|-|-|-|-|Дубликат имени!",
        "12|ДМ.2|Деформационная марка|500010.00<-inf!|6000010.00<-2.00+|100.0000<-3.0000+|100.0000<--1.0000+|0.0000<-4.0000+|"
        "P1 (1) <- P1 (1)+|0.0000 <- 0.0000+|Ошибка!",
        "13|ДМ.3|Деформационная марка|500020.00<-1.00+|6000020.00<-2.00+|100.0000<-3.0000+|100.0000<--1.0000+|0.0000<-4.0000+|"
        "Нет такой!|0.0000 <- 0.0000+|Нет позиции!",
        "13|ДМ.3|Деформационная марка|500020.00<-1.00+|6000020.00<-2.00+|100.0000<-100.0000!|100.0000<-96.0000!|0.0000<-4.0000!|"
        "P2 (2) <- P1 (1)+|0.0000 <- inf!|Ошибка!",
        "-|-|-|-|-|-|-|-|-|-|Ошибка!",
        "15|ДМ.5|Деформационная марка|<-inf!|1.00<-inf!|<-+|<-+|2.0000<-0.0000+|P1 (1) <- P1 (1)+|0.0000 <- inf!|Ошибка!"};
    EXPECT_EQ(given, expectedGiven) << given.join(QLatin1Char('\n')).toStdString();
    // With just the place in the file, the other cells show the stored value alone, without an
    // arrow or a mark. ДМ.5 has no elevation, hence no ground either, so both cells are "-", while
    // its height of 2 is shown. The last line lacks its Y cell.
    const QStringList stored = shown("Имя;X;Y\nДМ.1;500001;6000001\nТС.1;500002;6000002\nДМ.5;3;4\nДМ.5;3\n");
    const QStringList expectedStored = {
        "11|ДМ.1|Деформационная марка|500000.00<-500001.00+|6000000.00<-6000001.00+|100.0000|100.0000|0.0000|P1 (1)|5.7296|OK",
        "21|ТС.1|Термометрическая скважина|500030.00<-500002.00+|6000030.00<-6000002.00+|100.0000|99.0000|1.0000|P1 (1)|0.0000|OK",
        "15|ДМ.5|Деформационная марка|<-3.00+|1.00<-4.00+|-|-|2.0000|P1 (1)|0.0000|OK",
        "-|-|-|-|-|-|-|-|-|-|Ошибка!"};
    EXPECT_EQ(stored, expectedStored) << stored.join(QLatin1Char('\n')).toStdString();
}

// The file is opened once; the mode alone changes. In the update mode Новый drops out because no
// such element is stored, and records() is filled. Going back must bring the second row in again
// and empty records(), or the import would find records that belong to no row.
TEST_F(ExchangeDbTest, TogglingTheAttributeUpdateRefreshesThePreview)
{
    const QString file = writeBytes("ДМ.1;1;2\nНовый;3;4\n", "toggle.csv");
    ImportElementsDialog d;
    HostFileAnswers::instance().push(file);
    d.openFile();
    EXPECT_EQ(d.rows().size(), 2);
    EXPECT_TRUE(d.records().isEmpty());
    d.findChild<QCheckBox*>("AttribUpdate")->setChecked(true);
    EXPECT_EQ(d.rows().size(), 1);
    EXPECT_EQ(d.records().size(), 1);
    d.findChild<QCheckBox*>("AttribUpdate")->setChecked(false);
    EXPECT_EQ(d.rows().size(), 2);
    EXPECT_TRUE(d.records().isEmpty());
}

// The current catalogue is set before the dialog is built, and the list shows it once a type with
// a catalogue is chosen. isHidden() is asked instead of isVisible(), because the dialog is not
// shown here and isVisible() would be false for every child.
TEST_F(ExchangeDbTest, TsgTypesShowTheCatalogueAndTheBurialDepthRole)
{
    db().exec("insert into tsg_catalog (catalog_id, name, note) overriding system value values (1, 'ТС-1', 'a'), (2, 'ТС-2', 'b')");
    projectContext().CurrentTsgCatalogID = 2;
    const QString file = writeBytes("ТСГ.1;1;2;3\n", "tsg.csv");
    ImportElementsDialog d;
    auto* catalog = d.findChild<QComboBox*>("CatalogCombo");
    EXPECT_TRUE(catalog->isHidden());
    HostFileAnswers::instance().push(file);
    d.openFile();
    auto* type = d.findChild<QComboBox*>("ElTypeCombo");
    type->setCurrentIndex(type->findData(QStringLiteral("tsg_g")));
    EXPECT_TRUE(d.tsgMode());
    EXPECT_FALSE(catalog->isHidden());
    EXPECT_EQ(catalog->currentText(), QStringLiteral("ТС-2 - b"));
    EXPECT_EQ(d.findChild<QTableView*>("ImportPrewiew")->model()->columnCount(), 10);
    EXPECT_EQ(d.rows().value(0).catalogId, 2);

    QStringList items;
    // The line has four cells, and the last has no role yet; it gets the burial depth through the
    // menu, which offers that role for this type. The empty entry in the expected list is the
    // separator above "Убрать".
    d.findChild<QTableView*>("RawInput")->setCurrentIndex(d.rawModel()->index(0, 3));
    HostDialogDriver::instance().answerNextMenu([&](QMenu* menu) {
        for (QAction* a : menu->actions())
            items << a->text();
        HostDialogActions::triggerMenuItem(menu, QStringLiteral("Заглубление"));
    });
    d.showColumnMenu(QPoint(1, 1));
    EXPECT_EQ(items, (QStringList{"Имя", "Координата X", "Координата Y", "Абсолютная отметка", "Отметка земли", "Заглубление",
                                  "Высота", "Позиция", "Поворот маркера", "", "Убрать"}));
    EXPECT_EQ(d.rows().value(0).e, 3);

    // Back to the placeholder: the catalogue stays and so does the mode.
    type->setCurrentIndex(0);
    EXPECT_TRUE(d.tsgMode());
    EXPECT_FALSE(catalog->isHidden());
}

TEST_F(ExchangeDbTest, WithoutAConnectionTheDialogOpensEmpty)
{
    // The host is emptied before reconnecting and the flag cleared by hand, so the dialog starts
    // unconnected whatever reconnect() left in it. The transcript is made before the dialog,
    // because the message is printed while the dialog is being built.
    projectContext().SQLHost.clear();
    projectContext().reconnect();
    projectContext().Connected = false;
    HostTranscript out;
    ImportElementsDialog d;
    // Said once for all the lists, not once a list.
    EXPECT_EQ(withoutNoConnectionAdvice(out.text()), QStringLiteral("\n Не установлено соединение с базой данных"));
    // The type list keeps its placeholder alone, and the list of positions is empty.
    EXPECT_EQ(d.findChild<QComboBox*>("ElTypeCombo")->count(), 1);
    EXPECT_EQ(d.findChild<QComboBox*>("PositionsCombo")->count(), 0);
}

namespace {

// A run over position 1 whose answers are given per state, in turn.
struct ScriptedRun {
    QStringList asked;
    QString printed;
    bool committed = false;
};

// Rows and answers are taken by value, because both are changed here: the rows get position 1 and
// the answers are used up. whileAsking is called during a question, when the run has compared the
// row with what it read but has not finished writing; tests change the database from another
// session at that point. Its argument counts the questions from 1.
ScriptedRun runScripted(PGconn* conn, QVector<ImportRow> rows, int batchSize,
                        QHash<int, QList<ElementImportRun::Answer>> answers,
                        std::function<void(int asked)> whileAsking = {})
{
    for (ImportRow& r : rows)
        r.positionId = 1;
    ScriptedRun result;
    ElementImportRun run(
        conn, {"dm", "dm_elements", false, 0, 1},
        [&](MatchState state, const QString& text) {
            result.asked << QString::number(state) + ":" + text;
            if (whileAsking)
                whileAsking(result.asked.size());
            // Answers for a state are taken in turn until one is left, and that one is then
            // repeated. With Yes, No and NoToAll the third question gets NoToAll, as would a
            // fourth. A state without any answer gives NoAnswer.
            return answers[state].size() > 1 ? answers[state].takeFirst() : answers[state].value(0, ElementImportRun::NoAnswer);
        },
        batchSize);
    HostTranscript out;
    result.committed = run.run(rows);
    result.printed = out.text();
    return result;
}

} // namespace

// However many rows go to a statement, a run asks, prints and stores what a
// run writing each row before the next does: rows that match rows written
// earlier in the same run (by name, by place, renamed, moved) included.
TEST_F(ExchangeDbTest, RowsWrittenTogetherGiveWhatRowByRowWritingGives)
{
    const QVector<ImportRow> rows = {
        rowAt("A", 1, 1, 1),                     // new
        rowAt("A", 2, 2, 2),                     // the new A by name: "Да (все)"
        rowAt("B", 2, 2, 2),                     // the moved A by place: "Да", renamed
        rowAt("ДМ.1", 3, 3, 3),                  // by name, no question
        rowAt("C", 3, 3, 3),                     // the moved ДМ.1 by place: "Нет"
        rowAt("ДМ.2", 500000, 6000000, 100),     // by name, onto the place ДМ.1 left
        rowAt("D", 500000, 6000000, 100),        // ДМ.2 there by place: "Нет (все)"
        rowAt("E", 9, 9, 9),                     // new
        rowAt("E", 9, 9, 9),                     // the new E, same name and place: "Да"
        rowAt("F", 10, 10, 10),                  // new
        rowAt("F", 11, 11, 11),                  // the new F by name, no question: its id is printed
    };
    const QHash<int, QList<ElementImportRun::Answer>> answers = {
        {SameName, {ElementImportRun::YesToAll}},
        {SamePlace, {ElementImportRun::Yes, ElementImportRun::No, ElementImportRun::NoToAll}},
        {SameNameAndPlace, {ElementImportRun::Yes}}};
    QList<ScriptedRun> runs;
    // A size of 1 writes row by row and is the reference. 2 and 3 cut the eleven rows at different
    // points, so rows that depend on each other fall now into one statement, now into two; 1000
    // puts them all together.
    for (const int batchSize : {1, 2, 3, 1000}) {
        // Puts the three marks back, element 12 for example to x 500010 and the name ДМ.2, and
        // sets the sequence to 100 so that the next id is 101 again. The ids are printed and
        // compared, and a sequence does not go back when its rows are deleted.
        db().exec("delete from dm_elements where element_id > 100;"
                  "update dm_elements set position_id = 1, x = 500000 + (element_id - 11) * 10, y = 6000000 + (element_id - 11) * 10,"
                  " z = 100, element_name = 'ДМ.' || (element_id - 10);"
                  "select setval(pg_get_serial_sequence('dm_elements', 'element_id'), 100)");
        runs << runScripted(conn(), rows, batchSize, answers);
        // The content of the table is added to the printed text, so one comparison of the strings
        // covers both the output and the stored result.
        runs.last().printed += "|" + db().rows("select element_id, element_name, x, y, z, props from dm_elements"
                                               " left join dm_dynprops using (element_id) order by 1").join(";");
    }
    const ScriptedRun& first = runs.first();
    EXPECT_TRUE(first.committed);
    EXPECT_EQ(first.asked, (QStringList{"1:Имена элементов совпадают  с бд A ID 101.                \n Выполнить замену?",
                                        "2:Координаты элемента B  совпадают с бд  x=2.0000 y=2.0000 ID 101. \n Выполнить обновление атрибутов?",
                                        "2:Координаты элемента C  совпадают с бд  x=3.0000 y=3.0000 ID 11. \n Выполнить обновление атрибутов?",
                                        "2:Координаты элемента D  совпадают с бд  x=500000.0000 y=6000000.0000 ID 12. \n Выполнить обновление атрибутов?",
                                        "3:Элемент  E  уже есть в БД                                  \nВыполнить обновление атрибутов?"}));
    // New ids follow the order of the inserts: A is 101, E 102, F 103. The last line prints 103
    // for an element inserted by the row just before, so its id has to be known by then even when
    // both rows wait for the same statement. Matches by name alone print "Замена", those that
    // include the place "Обновление".
    EXPECT_TRUE(first.printed.startsWith(
        "Новый элемент AЗамена элемента A  ID 101Обновление  элемента B  ID 101Замена элемента ДМ.1  ID 11"
        "Пропускаем элемент C  ID 11Замена элемента ДМ.2  ID 12Пропускаем элемент D  ID 12Новый элемент E"
        "Обновление  элемента E  ID 102Новый элемент FЗамена элемента F  ID 103|"))
        << first.printed.toStdString();
    // Reads what the last pass, with 1000 rows to a statement, left in the table. The tables of
    // the earlier passes are compared below through their printed text.
    EXPECT_EQ(db().rows("select element_id, element_name, x, y, z from dm_elements order by 1"),
              (QStringList{"11|ДМ.1|3|3|3", "12|ДМ.2|500000|6000000|100", "13|ДМ.3|500020|6000020|100", "101|B|2|2|2",
                           "102|E|9|9|9", "103|F|11|11|11"}));
    EXPECT_EQ(db().scalar("select count(*) from dm_dynprops where element_id > 100"), QStringLiteral("3"));
    for (int i = 1; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].asked, first.asked);
        EXPECT_EQ(runs[i].printed, first.printed);
    }
}

// A row the server refuses in the middle of a statement of many (a name
// another user took meanwhile): neither of its rows is written, it is
// reported with the server's message, and the rows around it land.
TEST_F(ExchangeDbTest, ARowRefusedAmongOthersIsLeftOutAlone)
{
    QString theirs;
    // The first row exists to raise a question. During it another session inserts Чужой, after the
    // run has read the position, so the run still takes its own Чужой for new and announces it;
    // the refusal can only come from the server.
    const ScriptedRun result = runScripted(
        conn(), {rowAt("ДМ.1", 1, 1, 1), rowAt("A", 20, 20, 20), rowAt("Чужой", 21, 21, 21), rowAt("B", 22, 22, 22)}, 1000,
        {{SameName, {ElementImportRun::No}}}, [&](int) {
            theirs = db().scalar("insert into dm_elements (type_id, element_name, state_id, position_id, x, y, z)"
                                 " values ('dm', 'Чужой', 'exist', 1, 0, 0, 0) returning element_id");
        });
    ASSERT_TRUE(result.committed);
    ASSERT_FALSE(theirs.isEmpty());
    EXPECT_TRUE(result.printed.startsWith("Пропускаем элемент ДМ.1  ID 11Новый элемент AНовый элемент Чужой"
                                          "\n Элемент Чужой не записан в базу данных: "))
        << result.printed.toStdString();
    // Four rows went in, but the total is three: ДМ.1 was skipped by the user's answer and counts
    // neither as written nor as failed.
    EXPECT_TRUE(result.printed.endsWith("\nНовый элемент B\nИмпорт элементов завершен: записано элементов - 2 из 3; не записано - 1\n")) << result.printed.toStdString();
    // The x of 0 shows that Чужой is the other session's row; the refused one would have 21. The
    // query after it finds properties for A and B alone, so nothing of the refused row was left in
    // dm_dynprops.
    EXPECT_EQ(db().rows("select element_name, x from dm_elements where element_id > 100 order by 1"),
              (QStringList{"A|20", "B|22", "Чужой|0"}));
    EXPECT_EQ(db().rows("select e.element_name from dm_dynprops join dm_elements e using (element_id) where element_id > 100"
                        " order by 1"),
              (QStringList{"A", "B"}));
}

// An update of a row another user changed after the run read it is refused
// alone; the updates and the new element written with it land.
TEST_F(ExchangeDbTest, AnUpdateOfARowChangedMeanwhileIsRefusedAlone)
{
    // ДМ.3 is seeded in another position. It is moved so that all three marks stand in the
    // position the run works on and appear in the final list.
    db().exec("update dm_elements set position_id = 1");
    const ScriptedRun result = runScripted(
        conn(), {rowAt("ДМ.1", 1, 1, 1), rowAt("Y", 500010, 6000010, 100), rowAt("Новый", 7, 7, 7), rowAt("ДМ.1", 8, 8, 8)},
        1000, {{SameName, {ElementImportRun::YesToAll}}, {SamePlace, {ElementImportRun::Yes}}}, [&](int asked) {
            // The second question is about Y, which has matched element 12 by its place. Changing
            // the element at that moment makes the record held by the run out of date before it is
            // written.
            if (asked == 2)
                db().exec("update dm_elements set z = 55 where element_id = 12");
        });
    ASSERT_TRUE(result.committed);
    EXPECT_EQ(result.asked.size(), 2);
    EXPECT_TRUE(result.printed.contains("Обновление  элемента Y  ID 12\n Элемент Y не записан в базу данных: "))
        << result.printed.toStdString();
    // Both rows for ДМ.1 count as written, so the total is three of four. The answer for all names
    // covers the second of them, which is why two questions were enough, and its values, 8 and 8,
    // are the ones that remain.
    EXPECT_TRUE(result.printed.endsWith("Новый элемент НовыйЗамена элемента ДМ.1  ID 11\nИмпорт элементов завершен: записано элементов - 3 из 4; не записано - 1\n")) << result.printed.toStdString();
    EXPECT_EQ(db().rows("select element_id, element_name, x, z from dm_elements where position_id = 1 order by 1"),
              (QStringList{"11|ДМ.1|8|8", "12|ДМ.2|500010|55", "13|ДМ.3|500020|100", "101|Новый|7|7"}));
}

// A rename onto a name another element of the position holds is refused, as
// written alone, even when a later row of the run frees that name.
TEST_F(ExchangeDbTest, ARenameOntoATakenNameIsRefusedThoughALaterRowFreesIt)
{
    // The first row stands at the place of element 11, which comes before element 12 in the
    // search, so it asks to rename 11 to ДМ.2, a name that 12 still holds. The second row renames
    // 12 to Z. Judged together at the end, the names would not collide; judged in turn, the first
    // rename has to fail.
    const ScriptedRun result = runScripted(conn(), {rowAt("ДМ.2", 500000, 6000000, 100), rowAt("Z", 500010, 6000010, 100)},
                                           1000, {{SamePlace, {ElementImportRun::YesToAll}}});
    ASSERT_TRUE(result.committed);
    EXPECT_TRUE(result.printed.startsWith("Обновление  элемента ДМ.2  ID 11\n Элемент ДМ.2 не записан в базу данных: "))
        << result.printed.toStdString();
    EXPECT_TRUE(result.printed.endsWith("Обновление  элемента Z  ID 12\nИмпорт элементов завершен: записано элементов - 1 из 2; не записано - 1\n")) << result.printed.toStdString();
    // Element 11 keeps its old name although ДМ.2 is free by the end of the run: the refused row
    // is not tried again after the later one has gone in.
    EXPECT_EQ(db().rows("select element_id, element_name from dm_elements where position_id = 1 order by 1"),
              (QStringList{"11|ДМ.1", "12|Z"}));
}
