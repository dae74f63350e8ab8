// Drawings of other programs saved without edits: each record nobody touched is written back with
// the file's own text of it (the escapes of its names, its numbers as written, its groups in the
// order read, none added), and the file's byte-order mark stays. Over a corpus of other writers'
// files (records_as_written.py), every record comes back byte for byte, and a second save and a
// save of the save give the same file.

#include "NrxDbGate.h"
#include "support/OutsideProgramWait.h"
#include "support/RequiredTools.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A drawing of the version and code page given, with the sections given (each "" for none).
QByteArray drawing(const QByteArray& tables, const QByteArray& blocks, const QByteArray& entities,
                   const QByteArray& objects = {})
{
    // The handle seed 400 is hexadecimal, like all handles here, and lies above those the records
    // passed in carry (the highest is 10B). Keep it so when adding records, or a handle given out
    // from the seed could meet one already in the file.
    QByteArray text = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$DWGCODEPAGE\n  3\nANSI_1251\n"
                      "  9\n$HANDSEED\n  5\n400\n  0\nENDSEC\n";
    // The first entry spells out std::pair because the list's element type is deduced from it; the
    // bare braces after it cannot supply one. The order of the list is the order of the sections
    // in the file. An empty body leaves out its section altogether, so drawing({}, {}, lines)
    // holds just HEADER and ENTITIES.
    for (const auto& [name, body] : {std::pair{"TABLES", tables}, {"BLOCKS", blocks}, {"ENTITIES", entities}, {"OBJECTS", objects}})
        if (!body.isEmpty())
            text += QByteArray("  0\nSECTION\n  2\n") + name + "\n" + body + "  0\nENDSEC\n";
    return text + "  0\nEOF\n";
}

using Pairs = std::vector<std::pair<int, QByteArray>>;

// The groups of the record of the type and handle given, as the text holds them; none where it
// holds no such record.
Pairs record(const QByteArray& text, const QByteArray& type, const QByteArray& handle)
{
    // A DXF text alternates a line with a group code and a line with its value, hence the steps of
    // two below. The newline at the end of the text leaves one last empty piece, which the
    // condition i + 1 < size passes over. Values are compared untrimmed, so a text with CR LF line
    // ends would match no type.
    QList<QByteArray> lines = text.split('\n');
    Pairs now;
    // inType says that the record being collected is of the wanted type, found that its handle
    // matched as well. Groups are collected before the handle is known, and are dropped at the
    // next group 0 if it was another one.
    bool inType = false, found = false;
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        // Trimming makes "  5", " 5" and "5" the same code, so a comparison of Pairs does not see
        // how the codes are padded. The tests of the codes' own text use recordsByKey, which keeps
        // the lines whole.
        const int code = lines[i].trimmed().toInt();
        const QByteArray& value = lines[i + 1];
        if (code == 0) {
            // The group 0 of the following record ends the one looked for. The 0 itself is not
            // part of the result, which begins with the handle, as in {5, "30"}.
            if (found)
                return now;
            inType = value == type;
            now.clear();
        } else if (inType) {
            // A 5 counts as the handle only as the first group after the record's type. A
            // SORTENTSTABLE has further groups 5 among its entries, and one of those must not pass
            // for the record's own handle. A record that gives some other group before its handle
            // is not found.
            if (code == 5 && now.empty())
                found = value == handle;
            now.emplace_back(code, value);
        }
    }
    // Reached when the text ends inside a record, as when a bare piece such as kExponentFirst is
    // searched for its second line, which no group 0 follows. An empty text, the result of a
    // failed save, gives no groups and so fails a comparison with the record read.
    return found ? now : Pairs();
}

// One line for each group, its code without padding and its value: {20, "5."} becomes "20 5.".
// Comparing these texts instead of the pairs makes a failed expectation print readable groups, and
// lets a test search for a run of groups in their order.
std::string shown(const Pairs& pairs)
{
    std::string s;
    for (const auto& [code, value] : pairs)
        s += std::to_string(code) + " " + value.toStdString() + "\n";
    return s;
}

// The text opened as a file and saved (after `change`, where given), saved again after it is read
// back: the first save's text, none where a step failed (which is then reported).
QByteArray savedTwice(const QByteArray& text, QByteArray& second, const std::function<void(NcDbDatabase&)>& change = {})
{
    // The three files live in a directory of this call and go when it returns, so the results are
    // handed back as bytes, not as paths.
    QTemporaryDir dir;
    const auto file = [&](const char* name) { return QDir(dir.path()).filePath(QString::fromLatin1(name)).toStdWString(); };
    QFile in(QString::fromStdWString(file("read.dxf")));
    // The number of bytes is compared too, since a short write would leave a damaged drawing and
    // blame the reader for it.
    if (!in.open(QIODevice::WriteOnly) || in.write(text) != text.size()) {
        ADD_FAILURE() << "the file to read was not written";
        return {};
    }
    // QFile buffers what is written. The reader opens the file by its path and could find it
    // incomplete if it were not closed first.
    in.close();
    // Reports the step that failed with the database's own message and says whether to go on.
    // ADD_FAILURE is used because the ASSERT macros return without a value, which a function with
    // a result does not allow.
    const auto ok = [](Nc::ErrorStatus es, const NcDbDatabase& db, const char* step) {
        if (es != Nc::eOk)
            ADD_FAILURE() << step << ": " << QString::fromStdWString(db.lastFileError()).toStdString();
        return es == Nc::eOk;
    };
    // Two separate databases: the second save is made from what saved.dxf says alone, so anything
    // the first database kept in memory but did not write shows as a difference between the two
    // saves.
    NcDbDatabase read, again;
    if (!ok(read.readDwgFile(file("read.dxf").c_str()), read, "read"))
        return {};
    // Runs on the drawing as read, before anything is saved, so it serves for edits and also for
    // checks of what was read. An ASSERT that fails inside it leaves just the callback: the saves
    // below still run and the test is marked as failed.
    if (change)
        change(read);
    // The order matters, as each step reads or writes the file of the one before, and || stops at
    // the first that fails. On such a return `second` keeps what the caller had in it, which
    // matters where a test uses one variable for several calls.
    if (!ok(read.saveAs(file("saved.dxf").c_str()), read, "save")
        || !ok(again.readDwgFile(file("saved.dxf").c_str()), again, "read again")
        || !ok(again.saveAs(file("again.dxf").c_str()), again, "save again"))
        return {};
    // A file that cannot be opened gives an empty text, which the callers' comparisons with the
    // text expected then turn into a failure.
    const auto contents = [&](const char* name) {
        QFile f(QString::fromStdWString(file(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    second = contents("again.dxf");
    return contents("saved.dxf");
}

// One file and one record in it to compare. Several cases may share a text and look at different
// records of it, as the two of kExponentFirst do. The handle is written as the text writes it
// ("3c" in lower case), since record() compares it byte for byte.
struct Case {
    const char* name;
    QByteArray text;
    QByteArray type, handle;   // the record looked at
};

// A line up to its points, so that a case spells out only the groups it is about. It names no
// owner and sits on layer 0. The codes are right-aligned to three places, the style of most texts
// here.
const QByteArray kLineHead = "  0\nLINE\n  5\n30\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n";
// The same line under handle 31, so that both can stand in one ENTITIES section and be looked up
// apart.
const QByteArray kSecondLineHead = "  0\nLINE\n  5\n31\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n";
// Two lines starting at x = 10, the first writing it with an exponent, the second as the host
// writes it (or the other way round).
const QByteArray kExponentFirst = kLineHead + " 10\n1.0E+01\n 20\n5.\n 30\n0.0\n 11\n1.0E+01\n 21\n0.0\n 31\n0.0\n"
                                + kSecondLineHead + " 10\n10.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n";
const QByteArray kPlainFirst = kLineHead + " 10\n10.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n"
                             + kSecondLineHead + " 10\n1.0E+01\n 20\n0.0\n 30\n0.0\n 11\n10.\n 21\n0.0\n 31\n0.0\n";
// A light polyline with widths at its first vertex, none at its second, an end width at its third.
const QByteArray kPartlyWide = "  0\nLWPOLYLINE\n  5\n30\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n3\n 70\n0\n"
                               " 10\n0.0\n 20\n0.0\n 40\n1.0\n 41\n2.0\n 10\n5.0\n 20\n0.0\n 10\n9.0\n 20\n0.0\n 41\n0.0\n";
// The names and the handles 1F, 1B and 40 are relied on elsewhere: the blocks below repeat the
// names, and dictionaries and entities name 1F as their owner. The doubled backslash puts the
// escape itself into the file. The header's code page ANSI_1251 has a byte for U+0416, so the
// escape comes back only if the file's own text is kept.
const QByteArray kBlockRecords = "  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n1\n 70\n3\n"
                                 "  0\nBLOCK_RECORD\n  5\n1F\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n  2\n*Model_Space\n"
                                 "  0\nBLOCK_RECORD\n  5\n1B\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n  2\n*Paper_Space\n"
                                 "  0\nBLOCK_RECORD\n  5\n40\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n  2\nB\\U+0416\n"
                                 "  0\nENDTAB\n";
// Empty definitions of the two spaces, the paper's marked by group 67. Model space has to stay
// first: a test puts records into it by inserting them before the first ENDBLK of this text, and
// looks for them between the model space's name and that ENDBLK.
const QByteArray kSpaces = "  0\nBLOCK\n  5\n20\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockBegin\n  2\n*Model_Space\n 70\n0\n"
                           " 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\n*Model_Space\n  1\n\n"
                           "  0\nENDBLK\n  5\n21\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockEnd\n"
                           "  0\nBLOCK\n  5\n1C\n100\nAcDbEntity\n 67\n1\n  8\n0\n100\nAcDbBlockBegin\n  2\n*Paper_Space\n 70\n0\n"
                           " 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\n*Paper_Space\n  1\n\n"
                           "  0\nENDBLK\n  5\n1D\n100\nAcDbEntity\n 67\n1\n  8\n0\n100\nAcDbBlockEnd\n";
// A block named with an escape, holding an attribute definition (its groups given).
QByteArray blockWith(const QByteArray& attdef)
{
    // The block's name repeats that of block record 40, and the attribute definition goes between
    // BLOCK and ENDBLK, which makes it an entity of the block. The result is a whole BLOCKS body
    // with both spaces in front, to be used together with kBlockRecords.
    return kSpaces
        + "  0\nBLOCK\n  5\n41\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockBegin\n  2\nB\\U+0416\n 70\n2\n"
          " 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\nB\\U+0416\n  1\n\n"
        + attdef + "  0\nENDBLK\n  5\n42\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockEnd\n";
}
// Its tag is the one the attributes of the block references below carry, escape included.
const QByteArray kAttdef = "  0\nATTDEF\n  5\n43\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                           " 40\n2.5\n  1\nx\n100\nAcDbAttributeDefinition\n  3\nprompt\n  2\nT\\U+0416\n 70\n0\n";

// A layer, a text style and an application whose owner is written as none, as some programs write them.
const QByteArray kOwnedByNone =
    "  0\nTABLE\n  2\nLAYER\n  5\n2\n330\n0\n100\nAcDbSymbolTable\n 70\n1\n"
    "  0\nLAYER\n  5\n10\n330\n0\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n  2\n0\n 70\n0\n 62\n7\n  6\nContinuous\n"
    "  0\nENDTAB\n"
    "  0\nTABLE\n  2\nSTYLE\n  5\n3\n330\n0\n100\nAcDbSymbolTable\n 70\n1\n"
    "  0\nSTYLE\n  5\n60\n330\n0\n100\nAcDbSymbolTableRecord\n100\nAcDbTextStyleTableRecord\n  2\nStandard\n 70\n0\n"
    " 40\n0.0\n 41\n1.0\n 50\n0.0\n 71\n0\n 42\n2.5\n  3\ntxt\n  4\n\n  0\nENDTAB\n"
    "  0\nTABLE\n  2\nAPPID\n  5\n9\n330\n0\n100\nAcDbSymbolTable\n 70\n1\n"
    "  0\nAPPID\n  5\n12\n330\n0\n100\nAcDbSymbolTableRecord\n100\nAcDbRegAppTableRecord\n  2\nMYAPP\n 70\n0\n  0\nENDTAB\n";

// Lines whose colours (integers) are padded to their places, but for one (or the other way round),
// as a file other writers added records to has them.
QByteArray coloured(std::initializer_list<const char*> colours)
{
    QByteArray text;
    int handle = 0x30;
    for (const char* colour : colours)
        text += "  0\nLINE\n  5\n" + QByteArray::number(handle++, 16).toUpper() + "\n100\nAcDbEntity\n  8\n0\n 62\n" + colour
              + "\n100\nAcDbLine\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n";
    return text;
}
const QByteArray kMostlyPadded = coloured({"     1", "2", "     3", "     4"});
const QByteArray kMostlyPlain = coloured({"1", "     2", "3", "4"});

// The text with "<NUL>" made a nul character, as some writers leave one inside a value.
QByteArray withNul(QByteArray text)
{
    // The nul is put in afterwards because a string literal turned into a QByteArray ends at its
    // first nul. For the same reason the replacement is given by length: QByteArray(1, '\0') is
    // one byte long, while "\0" would be taken as empty. The text comes by value, so the caller's
    // is left as it was.
    return text.replace("<NUL>", QByteArray(1, '\0'));
}

// Builds the list anew on each call. The last case has to stay last:
// ATextHoldsWhatFollowsANulCharacter takes it with back() and expects its block reference,
// attribute and prompt. Put new cases before it.
std::vector<Case> cases()
{
    const QByteArray tables = kBlockRecords;
    const QByteArray blocks = blockWith(kAttdef);
    // Each case holds something that is lost when a record is written from its values alone. In
    // the first, 1.0E+01, 5., +0.5 and 90 are read as the numbers 10, 5, 0.5 and 90, from which
    // the exponent, the bare point, the plus and the absent point cannot be told.
    return {
        {"a real with an exponent, one ending in its point, one with a plus, a whole one without a point",
         drawing({}, {}, kLineHead + " 10\n1.0E+01\n 20\n5.\n 30\n+0.5\n 11\n90\n 21\n0.0\n 31\n0.0\n"), "LINE", "30"},
        {"a line's layer given twice",
         drawing({}, {}, "  0\nLINE\n  5\n30\n100\nAcDbEntity\n  8\n0\n  8\nOTHER\n100\nAcDbLine\n"
                         " 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n"),
         "LINE", "30"},
        {"a line's thickness after its points",
         drawing({}, {}, kLineHead + " 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n10.0\n 21\n0.0\n 31\n0.0\n 39\n2.0\n"), "LINE", "30"},
        {"a text's width after its alignment",
         drawing({}, {}, "  0\nTEXT\n  5\n30\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n2.5\n"
                         "  1\nhello\n 72\n1\n 11\n5.0\n 21\n0.0\n 31\n0.0\n 41\n0.8\n100\nAcDbText\n"),
         "TEXT", "30"},
        {"an attribute definition's alignment in its own subclass",
         drawing(tables, blockWith("  0\nATTDEF\n  5\n43\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                                   " 40\n2.5\n  1\nx\n 11\n1.0\n 21\n0.0\n 31\n0.0\n100\nAcDbAttributeDefinition\n  3\np\n  2\nTAG\n"
                                   " 70\n0\n 72\n1\n"),
                 {}),
         "ATTDEF", "43"},
        {"an attribute definition aligned without its alignment point",
         drawing(tables, blockWith("  0\nATTDEF\n  5\n43\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                                   " 40\n2.5\n  1\nx\n 72\n1\n100\nAcDbAttributeDefinition\n  3\np\n  2\nTAG\n 70\n0\n 74\n2\n"),
                 {}),
         "ATTDEF", "43"},
        {"an attribute's alignment in its own subclass",
         drawing(tables, blocks,
                 "  0\nINSERT\n  5\n50\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n 66\n1\n  2\nB\\U+0416\n"
                 " 10\n5.0\n 20\n5.0\n 30\n0.0\n"
                 "  0\nATTRIB\n  5\n51\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n5.0\n 20\n5.0\n 30\n0.0\n 40\n2.5\n"
                 "  1\nval\n 11\n6.0\n 21\n5.0\n 31\n0.0\n100\nAcDbAttribute\n  2\nT\\U+0416\n 70\n0\n 72\n1\n"
                 "  0\nSEQEND\n  5\n52\n100\nAcDbEntity\n  8\n0\n"),
         "ATTRIB", "51"},
        {"a multi-line attribute's tag with an escape, before its embedded text",
         drawing(tables, blocks,
                 "  0\nINSERT\n  5\n50\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n 66\n1\n  2\nB\\U+0416\n"
                 " 10\n5.0\n 20\n5.0\n 30\n0.0\n"
                 "  0\nATTRIB\n  5\n51\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n5.0\n 20\n5.0\n 30\n0.0\n 40\n2.5\n"
                 "  1\none\n 11\n5.0\n 21\n5.0\n 31\n0.0\n100\nAcDbAttribute\n280\n0\n  2\nT\\U+0416\n 70\n0\n 74\n3\n"
                 " 71\n2\n 11\n5.0\n 21\n5.0\n 31\n0.0\n101\nEmbedded Object\n 10\n5.0\n 20\n5.0\n 30\n0.0\n"
                 " 40\n2.5\n 41\n0.0\n 46\n0.0\n 71\n1\n 72\n5\n  1\none\\Ptwo\\Pthree\n"
                 "  0\nSEQEND\n  5\n52\n100\nAcDbEntity\n  8\n0\n"),
         "ATTRIB", "51"},
        {"a block reference naming a block with an escape",
         drawing(tables, blocks, "  0\nINSERT\n  5\n50\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n  2\nB\\U+0416\n"
                                 " 10\n5.0\n 20\n5.0\n 30\n0.0\n"),
         "INSERT", "50"},
        {"a block record named with an escape", drawing(tables, blocks, {}), "BLOCK_RECORD", "40"},
        {"a block named with an escape", drawing(tables, blocks, {}), "BLOCK", "41"},
        {"an attribute definition's tag with an escape", drawing(tables, blocks, {}), "ATTDEF", "43"},
        {"a text style named with an escape",
         drawing("  0\nTABLE\n  2\nSTYLE\n  5\n3\n 70\n1\n  0\nSTYLE\n  5\n60\n100\nAcDbSymbolTableRecord\n100\nAcDbTextStyleTableRecord\n"
                 "  2\nST\\U+0416\n 70\n0\n 40\n0.0\n 41\n1.0\n 50\n0.0\n 71\n0\n 42\n2.5\n  3\ntxt\n  4\n\n  0\nENDTAB\n",
                 {},
                 "  0\nTEXT\n  5\n30\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n2.5\n"
                 "  1\nhello\n  7\nST\\U+0416\n100\nAcDbText\n"),
         "STYLE", "60"},
        {"a layer owned by none", drawing(kOwnedByNone, {}, {}), "LAYER", "10"},
        {"a text style owned by none", drawing(kOwnedByNone, {}, {}), "STYLE", "60"},
        {"an application owned by none", drawing(kOwnedByNone, {}, {}), "APPID", "12"},
        {"a hatch's seed count before its gradient's groups",
         drawing({}, {}, "  0\nHATCH\n  5\n30\n100\nAcDbEntity\n  8\n0\n 62\n5\n100\nAcDbHatch\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                         "210\n0.0\n220\n0.0\n230\n1.0\n  2\nSOLID\n 70\n1\n 71\n0\n 91\n1\n 92\n2\n 72\n0\n 73\n1\n 93\n3\n"
                         " 10\n0.0\n 20\n0.0\n 10\n4.0\n 20\n0.0\n 10\n4.0\n 20\n4.0\n 97\n0\n 75\n1\n 76\n1\n 98\n0\n"
                         "450\n0\n451\n0\n460\n0.0\n461\n0.0\n452\n0\n462\n1.0\n453\n2\n463\n0.0\n 63\n5\n421\n255\n"
                         "463\n1.0\n 63\n2\n421\n16776960\n470\nLINEAR\n"),
         "HATCH", "30"},
        {"a light polyline of a true colour without its palette index",
         drawing({}, {}, "  0\nLWPOLYLINE\n  5\n30\n100\nAcDbEntity\n  8\n0\n420\n16711680\n100\nAcDbPolyline\n 90\n2\n 70\n0\n"
                         " 10\n0.0\n 20\n0.0\n 10\n5.0\n 20\n0.0\n"),
         "LWPOLYLINE", "30"},
        {"a value written with an exponent, then as the host writes it: the first record",
         drawing({}, {}, kExponentFirst), "LINE", "30"},
        {"a value written with an exponent, then as the host writes it: the second record",
         drawing({}, {}, kExponentFirst), "LINE", "31"},
        {"a value written as the host writes it, then in two other forms: the first record",
         drawing({}, {}, kPlainFirst), "LINE", "30"},
        {"a value written as the host writes it, then in two other forms: the second record",
         drawing({}, {}, kPlainFirst), "LINE", "31"},
        {"the model space's record, whose draw order's dictionary names it as owner, without the reference back",
         drawing(tables, blocks, kExponentFirst,
                 "  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n281\n1\n"
                 "  0\nDICTIONARY\n  5\n60\n330\n1F\n100\nAcDbDictionary\n281\n1\n  3\nACAD_SORTENTS\n360\n61\n"
                 "  0\nSORTENTSTABLE\n  5\n61\n330\n60\n100\nAcDbSortentsTable\n330\n1F\n331\n31\n  5\n30\n331\n30\n  5\n31\n"),
         "BLOCK_RECORD", "1F"},
        {"a viewport giving its lens length twice, the second after its front clip",
         drawing("  0\nTABLE\n  2\nVPORT\n  5\n104\n330\n0\n100\nAcDbSymbolTable\n 70\n1\n  0\nVPORT\n  5\n10B\n"
                 "330\n104\n100\nAcDbSymbolTableRecord\n100\nAcDbViewportTableRecord\n  2\n*Active\n 70\n0\n"
                 " 10\n0.0\n 20\n0.0\n 11\n1.0\n 21\n1.0\n 12\n0.0\n 22\n0.0\n 13\n0.0\n 23\n0.0\n 14\n10.0\n"
                 " 24\n10.0\n 15\n10.0\n 25\n10.0\n 16\n0.0\n 26\n0.0\n 36\n1.0\n 17\n0.0\n 27\n0.0\n 37\n0.0\n"
                 " 40\n100.0\n 41\n1.0\n 42\n50.0\n 43\n0.0\n 42\n0.0\n 50\n0.0\n 51\n0.0\n 71\n0\n 72\n100\n"
                 " 73\n1\n 74\n3\n 75\n0\n 76\n0\n 77\n0\n 78\n0\n110\n0.0\n120\n0.0\n130\n0.0\n111\n1.0\n"
                 "121\n0.0\n131\n0.0\n112\n0.0\n122\n1.0\n132\n0.0\n 79\n0\n146\n0.0\n  0\nENDTAB\n",
                 {}, {}),
         "VPORT", "10B"},
        {"integers padded in a file of plain ones", drawing({}, {}, kMostlyPlain), "LINE", "31"},
        {"integers plain in a file of padded ones", drawing({}, {}, kMostlyPadded), "LINE", "31"},
        {"integers padded as the file's others", drawing({}, {}, kMostlyPadded), "LINE", "30"},
        {"a handle in lower case in a file of upper case",
         drawing({}, {}, kLineHead + " 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n"
                         "  0\nLINE\n  5\n3c\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                         " 11\n1.0\n 21\n0.0\n 31\n0.0\n"),
         "LINE", "3c"},
        {"a light polyline with widths at some vertices only", drawing({}, {}, kPartlyWide), "LWPOLYLINE", "30"},
        {"a light polyline of a width of its own and widths at one vertex",
         drawing({}, {}, "  0\nLWPOLYLINE\n  5\n30\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n3\n 70\n0\n 43\n0.5\n"
                         " 10\n0.0\n 20\n0.0\n 10\n5.0\n 20\n0.0\n 40\n1.0\n 41\n2.0\n 10\n9.0\n 20\n0.0\n"),
         "LWPOLYLINE", "30"},
        {"a multi-line text of a direction and an angle",
         drawing({}, {}, "  0\nMTEXT\n  5\n30\n100\nAcDbEntity\n  8\n0\n100\nAcDbMText\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n2.5\n"
                         " 41\n0.0\n 71\n1\n 72\n5\n  1\nturned\n 11\n0.8660254037844387\n 21\n0.5\n 31\n0.0\n 50\n30.0\n"),
         "MTEXT", "30"},
        {"a 2D polyline read without \"66\", its vertices without an owner or a z",
         drawing({}, {}, "  0\nPOLYLINE\n  5\n30\n100\nAcDbEntity\n  8\n0\n100\nAcDb2dPolyline\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n0\n"
                         "  0\nVERTEX\n  5\n31\n100\nAcDbEntity\n  8\n0\n100\nAcDbVertex\n100\nAcDb2dVertex\n 10\n1.0\n 20\n2.0\n 70\n0\n"
                         "  0\nVERTEX\n  5\n32\n100\nAcDbEntity\n  8\n0\n100\nAcDbVertex\n100\nAcDb2dVertex\n 10\n3.0\n 20\n4.0\n 70\n0\n"
                         "  0\nSEQEND\n  5\n33\n100\nAcDbEntity\n  8\n0\n"),
         "VERTEX", "31"},
        {"a light polyline of widths of its vertices, without a width of its own",
         drawing({}, {}, "  0\nLWPOLYLINE\n  5\n30\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n2\n 70\n0\n"
                         " 10\n0.0\n 20\n0.0\n 40\n1.0\n 41\n2.0\n 10\n5.0\n 20\n0.0\n 40\n2.0\n 41\n1.0\n"),
         "LWPOLYLINE", "30"},
        {"a group named with an escape",
         drawing({}, {}, kLineHead + " 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n",
                 "  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n281\n1\n  3\nACAD_GROUP\n350\nD\n"
                 "  0\nDICTIONARY\n  5\nD\n330\nC\n100\nAcDbDictionary\n281\n1\n  3\nG\\U+0416\n350\n70\n"
                 "  0\nGROUP\n  5\n70\n330\nD\n100\nAcDbGroup\n300\n\n 70\n0\n 71\n1\n340\n30\n"),
         "DICTIONARY", "D"},
        {"a draw order named as a dictionary's entry of another owner",
         drawing("  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n1\n 70\n2\n"
                 "  0\nBLOCK_RECORD\n  5\n1F\n102\n{ACAD_XDICTIONARY\n360\n80\n102\n}\n100\nAcDbSymbolTableRecord\n"
                 "100\nAcDbBlockTableRecord\n  2\n*Model_Space\n"
                 "  0\nBLOCK_RECORD\n  5\n1B\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n  2\n*Paper_Space\n"
                 "  0\nENDTAB\n",
                 kSpaces,
                 "  0\nLINE\n  5\n30\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                 " 11\n1.0\n 21\n0.0\n 31\n0.0\n"
                 "  0\nLINE\n  5\n31\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n0.0\n 20\n1.0\n 30\n0.0\n"
                 " 11\n1.0\n 21\n1.0\n 31\n0.0\n",
                 "  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n281\n1\n"
                 "  0\nDICTIONARY\n  5\n80\n330\n1F\n100\nAcDbDictionary\n280\n1\n281\n1\n  3\nACAD_SORTENTS\n350\n81\n"
                 "  0\nSORTENTSTABLE\n  5\n81\n330\n80\n100\nAcDbSortentsTable\n330\n1F\n331\n30\n  5\n32\n331\n31\n  5\n33\n"),
         "DICTIONARY", "80"},
        {"extended data writing one value in two forms",
         drawing("  0\nTABLE\n  2\nAPPID\n  5\n9\n 70\n1\n  0\nAPPID\n  5\n12\n100\nAcDbSymbolTableRecord\n"
                 "100\nAcDbRegAppTableRecord\n  2\nMYAPP\n 70\n0\n  0\nENDTAB\n",
                 {},
                 kLineHead + " 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n"
                             "1001\nMYAPP\n1040\n0\n1040\n2.5\n1040\n0.0\n1040\n0\n1040\n0.0\n"),
         "LINE", "30"},
        {"a text holding a nul character",
         withNul(drawing({}, {}, "  0\nTEXT\n  5\n30\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                                 " 40\n2.5\n  1\nbefore<NUL>after\n100\nAcDbText\n")),
         "TEXT", "30"},
        {"a multi-line text holding nul characters in its chunks",
         withNul(drawing({}, {}, "  0\nMTEXT\n  5\n30\n100\nAcDbEntity\n  8\n0\n100\nAcDbMText\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                                 " 40\n2.5\n 41\n0.0\n 71\n1\n 72\n5\n  3\n" + QByteArray(120, 'a') + "<NUL>" + QByteArray(129, 'b')
                                 + "\n  1\nlast<NUL>\\Pline\n")),
         "MTEXT", "30"},
        {"an attribute definition of damaged subclass markers, without a layer, a prompt, a tag or flags",
         drawing({}, {}, "  0\nATTDEF\n  5\n30\n100\nAcDbEnti\xff\xfe\x80\n100\nAcDbText\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                         " 40\n1.0\n  1\nvalue\n100\nAcDbAttributeDefinitio$ACADVER\n  1\nAC1009\n"),
         "ATTDEF", "30"},
        {"a text giving its value and its height twice",
         drawing({}, {}, "  0\nTEXT\n  5\n30\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                         " 40\n2.5\n  1\nfirst\n 40\n3.5\n  1\nsecond\n100\nAcDbText\n"),
         "TEXT", "30"},
        {"an attribute and its definition's prompt holding a nul character",
         withNul(drawing(tables, blockWith("  0\nATTDEF\n  5\n43\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0.0\n 20\n0.0\n"
                                           " 30\n0.0\n 40\n2.5\n  1\nx\n100\nAcDbAttributeDefinition\n  3\npro<NUL>mpt\n"
                                           "  2\nT\\U+0416\n 70\n0\n"),
                         "  0\nINSERT\n  5\n50\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n 66\n1\n  2\nB\\U+0416\n"
                         " 10\n5.0\n 20\n5.0\n 30\n0.0\n"
                         "  0\nATTRIB\n  5\n51\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n5.0\n 20\n5.0\n 30\n0.0\n"
                         " 40\n2.5\n  1\n<NUL>value\n100\nAcDbAttribute\n  2\nT\\U+0416\n 70\n0\n"
                         "  0\nSEQEND\n  5\n52\n100\nAcDbEntity\n  8\n0\n")),
         "ATTRIB", "51"},
    };
}

// Looks closely at one record of each case, and at the whole file for the save of the save. The
// first comparison shows what changed in that record; the second finds anything in the file that
// settles only after another round.
TEST(UntouchedRecords, KeepTheirTextThroughASave)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // Taken from the text of the case, not from the drawing read, so a mistake shared by the
        // reader and the writer does not hide.
        const Pairs read = record(c.text, c.type, c.handle);
        // Guards the case itself. With a type or handle mistyped, record() would find nothing
        // before or after the save and two empty results would compare equal. A failure here ends
        // the whole test, not just this case.
        ASSERT_FALSE(read.empty());
        QByteArray again;
        const QByteArray saved = savedTwice(c.text, again);
        EXPECT_EQ(shown(record(saved, c.type, c.handle)), shown(read));
        // toStdString goes by length, so the cases that hold nul characters are compared to their
        // end.
        EXPECT_EQ(again.toStdString(), saved.toStdString());
    }
}

// A nul character inside a text (a text's, a multi-line text's, an attribute's value, a prompt) is
// part of the text read: what follows it is not lost.
TEST(UntouchedRecords, ATextHoldsWhatFollowsANulCharacter)
{
    // Made by count, since a literal L"\0" would give an empty string.
    const std::wstring nul(1, L'\0');
    // Takes a std::wstring, which carries its length, and gives UTF-8 that a failed comparison can
    // print. Both sides pass through it, so a value cut at its nul differs from the expected one.
    const auto whole = [](const std::wstring& text) { return QString::fromStdWString(text).toStdString(); };
    QByteArray again;
    // The saved text is not used: the checks are in the callback, which sees the drawing after the
    // read and before the save. The two saves still have to succeed, or savedTwice reports them.
    savedTwice(withNul(drawing({}, {}, "  0\nTEXT\n  5\n30\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0.0\n 20\n0.0\n"
                                        " 30\n0.0\n 40\n2.5\n  1\nbefore<NUL>after\n100\nAcDbText\n"
                                        "  0\nMTEXT\n  5\n31\n100\nAcDbEntity\n  8\n0\n100\nAcDbMText\n 10\n0.0\n 20\n0.0\n"
                                        " 30\n0.0\n 40\n2.5\n 41\n0.0\n 71\n1\n 72\n5\n  3\nfirst<NUL>\n  1\nlast<NUL>\\Pline\n")),
               again, [&](NcDbDatabase& db) {
                   NcDbObjectPointer<NcDbBlockTableRecord> model(db.modelSpaceId(), NcDb::kForRead);
                   // The entities are taken by their place, the text first and the multi-line text
                   // second as in the file, so the count is asserted before indexing.
                   ASSERT_EQ(model->entityIds().size(), 2u);
                   NcDbObjectPointer<NcDbText> text(model->entityIds()[0], NcDb::kForRead);
                   ASSERT_EQ(text.openStatus(), Nc::eOk);
                   EXPECT_EQ(whole(text->textString()), whole(L"before" + nul + L"after"));
                   NcDbObjectPointer<NcDbMText> mtext(model->entityIds()[1], NcDb::kForRead);
                   ASSERT_EQ(mtext.openStatus(), Nc::eOk);
                   // The value joins both chunks: group 3 gives "first" and a nul, group 1 gives
                   // "last", a nul and "\Pline". The \P is read as a line break, hence the newline
                   // before "line".
                   EXPECT_EQ(whole(mtext->contents()), whole(L"first" + nul + L"last" + nul + L"\nline"));
               });
    // The case of an attribute and a prompt that hold nul characters, found by being the last of
    // the list.
    const Case attributes = cases().back();
    // Goes from the block reference to its attribute, and from the reference to the block it shows
    // and the definition in it, so both texts are reached through the links the reader made, not
    // by searching the file.
    savedTwice(attributes.text, again, [&](NcDbDatabase& db) {
        NcDbObjectPointer<NcDbBlockTableRecord> model(db.modelSpaceId(), NcDb::kForRead);
        ASSERT_EQ(model->entityIds().size(), 1u);
        NcDbObjectPointer<NcDbBlockReference> ref(model->entityIds()[0], NcDb::kForRead);
        ASSERT_EQ(ref.openStatus(), Nc::eOk);
        // The iterator belongs to the caller, so it is held by a unique_ptr.
        std::unique_ptr<NcDbObjectIterator> it(ref->attributeIterator());
        it->start();
        ASSERT_FALSE(it->done());
        NcDbObjectPointer<NcDbAttribute> attribute(it->objectId(), NcDb::kForRead);
        ASSERT_EQ(attribute.openStatus(), Nc::eOk);
        // The nul comes first in this value, so a reader that stopped at it would leave nothing at
        // all, not a shortened text.
        EXPECT_EQ(whole(attribute->textString()), whole(nul + L"value"));
        NcDbObjectPointer<NcDbBlockTableRecord> block(ref->blockTableRecord(), NcDb::kForRead);
        ASSERT_EQ(block.openStatus(), Nc::eOk);
        // blockWith puts the attribute definition alone into the block, so it is the entity at
        // place 0. at() throws if the block was read as empty, which the test run reports as a
        // failure instead of reading past the end.
        NcDbObjectPointer<NcDbAttributeDefinition> definition(block->entityIds().at(0), NcDb::kForRead);
        ASSERT_EQ(definition.openStatus(), Nc::eOk);
        EXPECT_EQ(whole(definition->prompt()), whole(L"pro" + nul + L"mpt"));
    });
}

// A record changed is written with its new values, in the file's style; what it kept of its own
// values stays as read, and the records beside it stay untouched.
TEST(UntouchedRecords, AnEditedRecordIsWrittenWithItsNewValues)
{
    // Gives the id, not an open entity: the block record opened here for reading is closed on
    // return, and the caller opens the entity by itself for writing. It needs a drawing with at
    // least one entity, since front() of an empty list is undefined.
    const auto firstEntity = [](NcDbDatabase& db) {
        NcDbObjectPointer<NcDbBlockTableRecord> model(db.modelSpaceId(), NcDb::kForRead);
        return model->entityIds().front();
    };
    QByteArray again;
    const QByteArray lines = savedTwice(drawing({}, {}, kExponentFirst), again, [&](NcDbDatabase& db) {
        // The line is closed when the callback ends, and so before savedTwice goes on to save the
        // drawing.
        NcDbObjectPointer<NcDbLine> line(firstEntity(db), NcDb::kForWrite);
        ASSERT_EQ(line.openStatus(), Nc::eOk);
        line->setStartPoint(NcGePoint3d(20, 5, 0));
    });
    // The start goes from (10, 5, 0) to (20, 5, 0). Its x is new and is written as 20.0. Its y was
    // set too, but to the value it had, so it keeps the file's "5.". The end was not touched and
    // keeps 1.0E+01.
    EXPECT_EQ(shown(record(lines, "LINE", "30")), shown({{5, "30"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbLine"}, {10, "20.0"}, {20, "5."},
                                                        {30, "0.0"}, {11, "1.0E+01"}, {21, "0.0"}, {31, "0.0"}}));
    // The line beside it is compared with the text given, whose numbers are written as the host
    // writes them. The exponent in the edited record must not spread to it.
    EXPECT_EQ(shown(record(lines, "LINE", "31")), shown(record(kExponentFirst, "LINE", "31")));
    // A line moved onto the value another record wrote in another form takes the file's style.
    const QByteArray moved = savedTwice(drawing({}, {}, kPlainFirst), again, [&](NcDbDatabase& db) {
        NcDbObjectPointer<NcDbLine> line(firstEntity(db), NcDb::kForWrite);
        ASSERT_EQ(line.openStatus(), Nc::eOk);
        line->setEndPoint(NcGePoint3d(10, 0, 0));
    });
    const Pairs movedLine = record(moved, "LINE", "30");
    EXPECT_NE(std::find(movedLine.begin(), movedLine.end(), std::pair<int, QByteArray>(11, "10.0")), movedLine.end()) << shown(movedLine);

    const QByteArray widened = savedTwice(drawing({}, {}, kPartlyWide), again, [&](NcDbDatabase& db) {
        NcDbObjectPointer<NcDbPolyline> pl(firstEntity(db), NcDb::kForWrite);
        ASSERT_EQ(pl.openStatus(), Nc::eOk);
        // The second vertex (index 1) had no width groups in the file, so this edit has to add
        // some in the middle of the record.
        pl->setWidthsAt(1, 0.5, 0.5);
    });
    const std::string vertices = shown(record(widened, "LWPOLYLINE", "30"));
    // The new 40 and 41 stand behind the second vertex's point. The third vertex keeps its end
    // width alone: no 40 is added to it just because the polyline was edited. The search runs over
    // three vertices' worth of order, so groups written at the wrong vertex are caught.
    EXPECT_NE(vertices.find("10 5.0\n20 0.0\n40 0.5\n41 0.5\n10 9.0\n20 0.0\n41 0.0\n"), std::string::npos) << vertices;

    // A line whose layer the file gave twice, put on another layer: the layer given once, the new.
    const QByteArray layers = "  0\nTABLE\n  2\nLAYER\n  5\n2\n100\nAcDbSymbolTable\n 70\n2\n"
                              "  0\nLAYER\n  5\n10\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n  2\n0\n 70\n0\n 62\n7\n"
                              "  0\nLAYER\n  5\n11\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n  2\nB\n 70\n0\n 62\n7\n"
                              "  0\nENDTAB\n";
    // The layer table above has 0 and B. B has to be there for setLayer to succeed, while OTHER,
    // the second layer the line names, has no record of its own.
    const QByteArray twice = drawing(layers, {}, "  0\nLINE\n  5\n30\n100\nAcDbEntity\n  8\n0\n  8\nOTHER\n100\nAcDbLine\n"
                                                  " 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n");
    const QByteArray relayered = savedTwice(twice, again, [&](NcDbDatabase& db) {
        NcDbObjectPointer<NcDbLine> line(firstEntity(db), NcDb::kForWrite);
        ASSERT_EQ(line.openStatus(), Nc::eOk);
        ASSERT_EQ(line->setLayer(L"B"), Nc::eOk);
    });
    const Pairs relayeredLine = record(relayered, "LINE", "30");
    // Exactly one group 8: neither the 0 nor the OTHER read may stay beside the new layer. The
    // next expectation then says which one it is.
    EXPECT_EQ(std::count_if(relayeredLine.begin(), relayeredLine.end(), [](const auto& p) { return p.first == 8; }), 1) << shown(relayeredLine);
    EXPECT_NE(std::find(relayeredLine.begin(), relayeredLine.end(), std::pair<int, QByteArray>(8, "B")), relayeredLine.end()) << shown(relayeredLine);
}

TEST(UntouchedRecords, AByteOrderMarkStays)
{
    // The three bytes stand directly before the first group code, so a reader that did not step
    // over them would not see a number on the first line.
    const QByteArray text = "\xEF\xBB\xBF" + drawing({}, {}, kLineHead + " 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n");
    QByteArray again;
    const QByteArray saved = savedTwice(text, again);
    // The expected start takes in the first group as well, which shows that the mark is written
    // once and that nothing comes between it and the code.
    EXPECT_TRUE(saved.startsWith("\xEF\xBB\xBF  0\nSECTION\n")) << saved.left(40).toStdString();
    // The second save is made from a file that has the mark, so this also covers writing the mark
    // once more from what was saved.
    EXPECT_EQ(again.toStdString(), saved.toStdString());
    // A file without one is saved without.
    const QByteArray own = savedTwice(drawing({}, {}, kLineHead + " 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n"), again);
    // The counterpart: a save that put a mark on every file would pass the expectations above and
    // fail here.
    EXPECT_TRUE(own.startsWith("  0\nSECTION\n")) << own.left(40).toStdString();
}

// A drawing read without handles (R12 allows a file without) is saved without them, a line drawn
// since too, and without a seed of handles or an OBJECTS section of its own; once a group names
// its entities, it is saved with handles for the group to point at.
TEST(UntouchedRecords, ADrawingReadWithoutHandlesIsSavedWithoutThemWhileNothingPointsAtOne)
{
    // The smallest such file: the version as its one header variable, and one line without a group
    // 5. It has no tables and no blocks.
    const auto without = [](const char* version) {
        return QByteArray("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\n") + version
             + "\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
               "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n  0\nENDSEC\n  0\nEOF\n";
    };
    // Draws into model space by hand. A line just appended is still open and is closed here; the
    // block record is closed by its pointer when the callback ends.
    const auto drawLine = [](NcDbDatabase& db) {
        NcDbObjectPointer<NcDbBlockTableRecord> model(db.modelSpaceId(), NcDb::kForWrite);
        ASSERT_EQ(model.openStatus(), Nc::eOk);
        auto* line = new NcDbLine(NcGePoint3d(0, 5, 0), NcGePoint3d(5, 5, 0));
        ASSERT_EQ(model->appendNcDbEntity(line), Nc::eOk);
        line->close();
    };
    // Both versions are tried, as leaving handles out is usual in R12 but not in the later one.
    for (const char* version : {"AC1009", "AC1015"}) {
        SCOPED_TRACE(version);
        QByteArray again;
        const QByteArray drawn = savedTwice(without(version), again, drawLine);
        // The line read and the line drawn. Without this count, a save that lost the lines would
        // also have no handles and pass the expectations below.
        EXPECT_EQ(drawn.count("\n  0\nLINE\n"), 2) << drawn.toStdString();
        // The codes are matched as whole lines, with the line breaks around them, so a 5 inside a
        // coordinate of the drawn line is not taken for a handle. 330 would name an owner, which
        // needs a handle to point at.
        for (const char* pointing : {"\n  5\n", "\n330\n", "$HANDSEED", "$HANDLING", "OBJECTS"})
            EXPECT_FALSE(drawn.contains(pointing)) << pointing << "\n" << drawn.toStdString();
        EXPECT_EQ(again.toStdString(), drawn.toStdString());
    }
    QByteArray again;
    // A group lists its entities by their handles, so the same file that was saved without handles
    // above now needs them.
    const QByteArray grouped = savedTwice(without("AC1015"), again, [](NcDbDatabase& db) {
        NcDbObjectPointer<NcDbBlockTableRecord> model(db.modelSpaceId(), NcDb::kForRead);
        ASSERT_EQ(model->entityIds().size(), 1u);
        // The dictionary and the new group are raw pointers and have to be closed by hand before
        // the save. The model space's record is closed by its pointer.
        NcDbDictionary* groups = nullptr;
        ASSERT_EQ(db.getGroupDictionary(groups, NcDb::kForWrite), Nc::eOk);
        auto* group = new NcDbGroup;
        NcDbObjectId groupId;
        ASSERT_EQ(groups->setAt(L"LINES", group, groupId), Nc::eOk);
        group->append(model->entityIds().front());
        group->close();
        groups->close();
    });
    EXPECT_TRUE(grouped.contains("\n  0\nGROUP\n")) << grouped.toStdString();
    // Group 340 is the group's reference to the line and group 5 a handle for it to name. The
    // equality of the two saves below shows that the handles given in the first one are kept after
    // reading.
    EXPECT_TRUE(grouped.contains("\n  5\n") && grouped.contains("\n340\n")) << grouped.toStdString();
    EXPECT_EQ(again.toStdString(), grouped.toStdString());
}

// A file of entities alone (as small libraries write one) reads as a whole, and is saved as it came:
// without a header or blocks the drawing does not need. Given a block, it is saved with its blocks;
// given a current layer, with a header to name it.
TEST(UntouchedRecords, AFileOfEntitiesAloneIsSavedWithoutTheSectionsItLacked)
{
    // No header, tables or blocks. The circle is on a layer A that nothing in the file defines;
    // one of the changes below looks that layer up after the read.
    const QByteArray entities = "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n0.0\n"
                                "  0\nCIRCLE\n  8\nA\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n2.0\n  0\nENDSEC\n  0\nEOF\n";
    QByteArray again;
    // Here the whole file is compared, not single records, so any section, group or handle added
    // by the save shows.
    EXPECT_EQ(savedTwice(entities, again).toStdString(), entities.toStdString());
    EXPECT_EQ(again.toStdString(), entities.toStdString());
    // One edit and the section it makes necessary. The function is passed to savedTwice as its
    // change, so it runs between the read and the first save.
    struct Change {
        const char* name;
        std::function<void(NcDbDatabase&)> change;
        const char* section;   // the section the change needs
    };
    const Change changes[] = {
        {"a block defined",
         [](NcDbDatabase& db) {
             // The order counts: the record is named before it is added to the table, which finds
             // records by name, and the circle is appended once the record belongs to the drawing.
             // Table, circle and record are raw pointers, each closed here before the save.
             NcDbBlockTable* blocks = nullptr;
             ASSERT_EQ(db.getBlockTable(blocks, NcDb::kForWrite), Nc::eOk);
             auto* btr = new NcDbBlockTableRecord;
             btr->setName(L"MARK");
             NcDbObjectId id;
             ASSERT_EQ(blocks->add(id, btr), Nc::eOk);
             blocks->close();
             auto* circle = new NcDbCircle(NcGePoint3d(0, 0, 0), NcGeVector3d::kZAxis, 1.0);
             btr->appendNcDbEntity(circle);
             circle->close();
             btr->close();
         },
         "BLOCKS"},
        {"another layer made current",
         [](NcDbDatabase& db) {
             NcDbLayerTable* layers = nullptr;
             ASSERT_EQ(db.getLayerTable(layers), Nc::eOk);
             NcDbObjectId layer;
             // The file has no layer table, so A is found only because reading the circle made a
             // layer of the name it gives.
             ASSERT_EQ(layers->getAt(L"A", layer), Nc::eOk);
             layers->close();
             // The current layer is a setting of the drawing and is written as a header variable,
             // so this edit needs a HEADER section where the file had none.
             ASSERT_EQ(db.setClayer(layer), Nc::eOk);
         },
         "HEADER"},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        const QByteArray saved = savedTwice(entities, again, c.change);
        // Looks for the head of the section, its SECTION group and its name together, since the
        // name alone could also occur as a value.
        EXPECT_TRUE(saved.contains(QByteArray("  0\nSECTION\n  2\n") + c.section + "\n")) << saved.toStdString();
        EXPECT_EQ(again.toStdString(), saved.toStdString());
    }
}

// The records of a file's sections but its header (by section, each record's lines as written,
// from its group 0 on), keyed by their handle (group 5; a dimension style's 105), else by their
// section and place. The handles two records give as their own go to `repeated`, where given.
std::map<std::string, QByteArray> recordsByKey(const QByteArray& text, std::vector<std::string>* repeated = nullptr)
{
    // Unlike record(), this keeps every line with its padding, so comparing two entries also
    // compares how the group codes are written.
    std::map<std::string, QByteArray> records;
    const QList<QByteArray> lines = text.split('\n');
    std::string section, key;
    QByteArray record;
    int place = 0;
    // Files the record collected so far and makes ready for the next. It runs at each group 0,
    // where a record is known to have ended, and once more after the loop. With nothing collected
    // it just clears.
    const auto close = [&] {
        if (!record.isEmpty() && section != "HEADER" && section != "CLASSES") {
            // A second record of the same handle is noted and then takes the first one's place in
            // the map. Records without a handle are not checked, as their section and place tell
            // them apart.
            if (repeated && !key.empty() && records.count(key))
                repeated->push_back(key);
            records[key.empty() ? section + " #" + std::to_string(place) : key] = record;
        }
        record.clear();
        key.clear();
    };
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        const int code = lines[i].trimmed().toInt();
        // The trimmed value serves for comparisons and for the key; what goes into the record is
        // the raw line.
        const QByteArray value = lines[i + 1].trimmed();
        if (code == 0) {
            close();
            // Counts the groups 0 since the section's name, so the first record of ENTITIES is
            // "ENTITIES #1". Records with handles and closing ones such as ENDBLK or SEQEND are
            // counted as well, which matters when a key is written by hand.
            ++place;
            // These frame the file and are no records. The record stays empty after them, so the
            // groups that follow are passed over until the next group 0.
            if (value == "SECTION" || value == "ENDSEC" || value == "EOF")
                continue;
            record = lines[i] + "\n" + lines[i + 1] + "\n";
            continue;
        }
        // A section's name is the group 2 directly after SECTION. Other groups 2 are names inside
        // records, and the empty record shows that none has begun. The place starts again at 0, so
        // the count does not depend on the sections before.
        if (code == 2 && record.isEmpty() && i >= 2 && lines[i - 1].trimmed() == "SECTION") {
            section = value.toStdString();
            place = 0;
            continue;
        }
        if (record.isEmpty())
            continue;
        // Just the first such group is the handle: a draw order's table repeats group 5 for its
        // entries. Upper case makes 3c and 3C one key, as they are the same number.
        if ((code == 5 || code == 105) && key.empty())
            key = value.toUpper().toStdString();
        record += lines[i] + "\n" + lines[i + 1] + "\n";
    }
    // Files a record that the end of the text cuts off. After EOF there is nothing collected and
    // the call has no effect.
    close();
    return records;
}

// Group codes written otherwise than the rest of the file ("10" or " 8" in a file of " 10", "  8",
// or the other way round), as files other writers added records to have them: each record keeps the
// text of its codes, whether one of its groups or all of them are written so.
TEST(UntouchedRecords, CodesWrittenOtherwiseKeepTheirText)
{
    // The points of a line in right-aligned codes, shared by the cases so that what stands out in
    // each is the part written otherwise.
    const QByteArray line = " 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n";
    struct CodeCase {
        const char* name;
        QByteArray text;
    };
    // The cases mix flush-left and right-aligned codes within one record, between records, and
    // between a file's beginning and its main part, so neither one style for the file nor one for
    // each record gives them all back. Codes of three digits look the same in both styles and tell
    // nothing.
    const CodeCase codeCases[] = {
        {"one code flush left in a file of right-aligned ones",
         drawing({}, {}, kLineHead + "10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n" + kSecondLineHead + line)},
        {"codes of one blank and of four places",
         drawing({}, {}, "  0\nLINE\n  5\n30\n100\nAcDbEntity\n 8\n0\n100\nAcDbLine\n   10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n"
                         " 21\n0.0\n 31\n0.0\n" + kSecondLineHead + line)},
        {"a record of codes flush left, its type's too, but for one, in a file of right-aligned ones",
         drawing({}, {}, "0\nLINE\n5\n30\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n0.0\n20\n0.0\n 30\n0.0\n11\n1.0\n21\n0.0\n"
                         "31\n0.0\n" + kSecondLineHead + line + QByteArray(kSecondLineHead).replace("  5\n31\n", "  5\n32\n") + line)},
        {"a record right-aligned in a file of codes flush left, and one code right-aligned in another",
         "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\n400\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
         + kLineHead + line
         + "0\nLINE\n5\n31\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n0.0\n20\n0.0\n 30\n0.0\n11\n1.0\n21\n0.0\n31\n0.0\n"
           "0\nLINE\n5\n32\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n0.0\n20\n0.0\n30\n0.0\n11\n1.0\n21\n0.0\n31\n0.0\n"
           "0\nENDSEC\n0\nEOF\n"},
        {"records right-aligned before the first code flush left, in a file of codes flush left",
         "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$HANDSEED\n  5\n400\n  0\nENDSEC\n"
         "  0\nSECTION\n  2\nENTITIES\n" + kLineHead + line + kSecondLineHead + line
         + [] {
               // Six records flush left against two right-aligned ones before them: the file's
               // main style is flush left although its beginning says otherwise.
               QByteArray lines;
               for (const char* handle : {"32", "33", "34", "35", "36", "37"})
                   lines += QByteArray("0\nLINE\n5\n") + handle
                          + "\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n0.0\n20\n0.0\n30\n0.0\n11\n1.0\n21\n0.0\n31\n0.0\n";
               return lines;
           }()
         + "0\nENDSEC\n0\nEOF\n"},
        {"an R12 block's start and end written otherwise, the start without a handle, flags, base point or names",
         "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n  0\nSECTION\n  2\nBLOCKS\n"
         "  0\nBLOCK\n  5\n20\n  8\n0\n  2\n$MODEL_SPACE\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\n$MODEL_SPACE\n  1\n\n"
         "  0\nENDBLK\n  5\n21\n  8\n0\n"
         "  0\nBLOCK\n  5\n1C\n 67\n1\n  8\n0\n  2\n$PAPER_SPACE\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\n$PAPER_SPACE\n  1\n\n"
         "  0\nENDBLK\n  5\n1D\n 67\n1\n  8\n0\n"
         "0\nBLOCK\n 2\nMARK\n  0\nCIRCLE\n  5\n40\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n 0\nENDBLK\n"
         "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nINSERT\n  5\n50\n  8\n0\n  2\nMARK\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
         "  0\nENDSEC\n  0\nEOF\n"},
    };
    for (const CodeCase& c : codeCases) {
        SCOPED_TRACE(c.name);
        QByteArray again;
        const QByteArray saved = savedTwice(c.text, again);
        EXPECT_EQ(again.toStdString(), saved.toStdString());
        // A record without a handle is keyed by its place, so the save has to keep it at the same
        // place in its section to be found at all.
        const std::map<std::string, QByteArray> before = recordsByKey(c.text), after = recordsByKey(saved);
        // Goes through the records of the file given and not those of the save, so records that
        // the save adds are no failure here.
        for (const auto& [key, record] : before) {
            const auto found = after.find(key);
            // Has to stop the test, as the next line reads through the iterator.
            ASSERT_NE(found, after.end()) << key << "\n" << saved.toStdString();
            EXPECT_EQ(found->second.toStdString(), record.toStdString()) << key;
        }
    }
}

// Header variables, class declarations and the heads of tables keep the text of their group codes
// as read too, whether the file writes its codes right-aligned or flush left.
TEST(UntouchedRecords, HeaderVariablesClassesAndTableHeadsKeepTheTextOfTheirCodes)
{
    // $INSUNITS is flush left beside a right-aligned $LUNITS, and the head of the LAYER table
    // beside that of APPID, whose 70 alone is flush left. One style taken for the whole section
    // would get one of each pair wrong.
    const QByteArray aligned =
        "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n9\n$INSUNITS\n70\n4\n  9\n$LUNITS\n 70\n2\n"
        "  9\n$HANDSEED\n  5\n400\n  0\nENDSEC\n  0\nSECTION\n  2\nCLASSES\n"
        "0\nCLASS\n1\nXRECORD\n2\nAcDbXrecord\n3\nObjectDBX Classes\n90\n0\n91\n0\n280\n0\n281\n0\n"
        "  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n"
        "0\nTABLE\n2\nLAYER\n5\n2\n100\nAcDbSymbolTable\n70\n1\n"
        "  0\nLAYER\n  5\n10\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n  2\n0\n 70\n0\n 62\n7\n  6\nContinuous\n"
        "  0\nENDTAB\n"
        "  0\nTABLE\n  2\nAPPID\n  5\n9\n100\nAcDbSymbolTable\n70\n1\n"
        "  0\nAPPID\n  5\n12\n100\nAcDbSymbolTableRecord\n100\nAcDbRegAppTableRecord\n  2\nACAD\n 70\n0\n  0\nENDTAB\n"
        "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n" + kLineHead + " 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n"
        "  0\nENDSEC\n  0\nEOF\n";
    // Pieces of text are compared here because recordsByKey leaves out the HEADER and CLASSES
    // sections.
    struct CodeCase {
        const char* name;
        QByteArray text;
        std::vector<QByteArray> asRead;   // pieces of the file the save gives back
    };
    // Each piece begins with the line break before its first code, so a blank added in front of a
    // flush-left 9 or 0 breaks the match. Some go on into the next group for the same reason at
    // their end.
    const CodeCase codeCases[] = {
        {"codes flush left in a file of right-aligned ones",
         aligned,
         {"\n9\n$INSUNITS\n70\n4\n  9\n$LUNITS\n 70\n2\n",
          "\n0\nCLASS\n1\nXRECORD\n2\nAcDbXrecord\n3\nObjectDBX Classes\n90\n0\n91\n0\n280\n0\n281\n0\n",
          "\n0\nTABLE\n2\nLAYER\n5\n2\n100\nAcDbSymbolTable\n70\n1\n", "\n  0\nTABLE\n  2\nAPPID\n  5\n9\n100\nAcDbSymbolTable\n70\n1\n"}},
        {"codes right-aligned in a file of flush-left ones",
         "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n  9\n$INSUNITS\n 70\n4\n9\n$HANDSEED\n5\n400\n0\nENDSEC\n"
         "0\nSECTION\n2\nCLASSES\n  0\nCLASS\n  1\nXRECORD\n  2\nAcDbXrecord\n  3\nObjectDBX Classes\n 90\n0\n 91\n0\n280\n0\n281\n0\n"
         "0\nENDSEC\n0\nSECTION\n2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  5\n2\n100\nAcDbSymbolTable\n 70\n1\n"
         "0\nLAYER\n5\n10\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n2\n0\n70\n0\n62\n7\n6\nContinuous\n"
         "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
         "0\nLINE\n5\n30\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n0.0\n20\n0.0\n30\n0.0\n11\n1.0\n21\n0.0\n31\n0.0\n"
         "0\nENDSEC\n0\nEOF\n",
         {"\n  9\n$INSUNITS\n 70\n4\n9\n",
          "\n  0\nCLASS\n  1\nXRECORD\n  2\nAcDbXrecord\n  3\nObjectDBX Classes\n 90\n0\n 91\n0\n280\n0\n281\n0\n",
          "\n  0\nTABLE\n  2\nLAYER\n  5\n2\n100\nAcDbSymbolTable\n 70\n1\n0\nLAYER\n"}},
        {"a header right-aligned before the first code flush left, the handle seed's given anew",
         "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$HANDSEED\n  5\n400\n  9\n$LUNITS\n 70\n2\n"
         "  0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
             + [] {
                   // Five flush-left lines outweigh the right-aligned header in front. The first
                   // piece expected for this file stops behind the code of $HANDSEED, since the
                   // value of the seed is given anew by the save and need not be 400.
                   QByteArray lines;
                   for (const char* handle : {"30", "31", "32", "33", "34"})
                       lines += QByteArray("0\nLINE\n5\n") + handle
                              + "\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n0.0\n20\n0.0\n30\n0.0\n11\n1.0\n21\n0.0\n31\n0.0\n";
                   return lines;
               }()
             + "0\nENDSEC\n0\nEOF\n",
         {"\n  9\n$ACADVER\n  1\nAC1015\n  9\n$HANDSEED\n  5\n", "\n  9\n$LUNITS\n 70\n2\n"}},
    };
    for (const CodeCase& c : codeCases) {
        SCOPED_TRACE(c.name);
        QByteArray again;
        const QByteArray saved = savedTwice(c.text, again);
        EXPECT_EQ(again.toStdString(), saved.toStdString());
        for (const QByteArray& piece : c.asRead) {
            // Checks the expectation itself: a piece mistyped in the list is not in the file read
            // either, and is told apart here from one that the save changed.
            ASSERT_TRUE(c.text.contains(piece)) << piece.toStdString();
            EXPECT_TRUE(saved.contains(piece)) << piece.toStdString() << "\n" << saved.toStdString();
        }
    }
}

// Nothing points at a record of an R12 file: one the drawing does not interpret, read without a
// handle in a file of handles, is saved without one, in a block's definition and among the entities.
TEST(UntouchedRecords, AnUninterpretedRecordOfAnR12FileReadWithoutAHandleGetsNone)
{
    // The two SHAPE records have no handle, while the circle in the block and the block reference
    // do. So the file as a whole is one with handles, and leaving them out has to be decided for
    // each record.
    const QByteArray text =
        "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  9\n$HANDLING\n 70\n1\n  9\n$HANDSEED\n  5\n100\n"
        "  0\nENDSEC\n  0\nSECTION\n  2\nBLOCKS\n"
        "  0\nBLOCK\n  8\n0\n  2\nMARK\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
        "  0\nSHAPE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n  2\nMARKER\n"
        "  0\nCIRCLE\n  5\n40\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n"
        "  0\nENDBLK\n  8\n0\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
        "  0\nSHAPE\n  8\n0\n 10\n5.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n  2\nMARKER\n"
        "  0\nINSERT\n  5\n50\n  8\n0\n  2\nMARK\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
        "  0\nENDSEC\n  0\nEOF\n";
    QByteArray again;
    const QByteArray saved = savedTwice(text, again);
    EXPECT_EQ(again.toStdString(), saved.toStdString());
    const std::map<std::string, QByteArray> before = recordsByKey(text), after = recordsByKey(saved);
    // The keys count records from the section's name: in BLOCKS the BLOCK is 1 and the SHAPE 2, in
    // ENTITIES the SHAPE is 1. A SHAPE that had been given a handle would be filed under it, so
    // the count of the key would be 0.
    for (const char* key : {"BLOCKS #2", "ENTITIES #1"}) {
        ASSERT_EQ(before.count(key), 1u) << key;
        ASSERT_EQ(after.count(key), 1u) << key << "\n" << saved.toStdString();
        EXPECT_EQ(after.at(key).toStdString(), before.at(key).toStdString()) << key;
    }
}

// Records kept as read in the model space's block (a type the host does not know, a damaged text)
// keep their own handles; one whose handle an object of the drawing has too is given one of its
// own, the same by a save of the save, and no handle is given twice.
TEST(UntouchedRecords, RecordsKeptInASpacesBlockKeepTheirOwnHandles)
{
    // An ordinary entity in the ENTITIES section, with the handle 30 that one of the cases gives
    // to an unknown record as well.
    const QByteArray line = "  0\nLINE\n  5\n30\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n"
                            " 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n";
    // All that follows the handle in an unknown record. It is kept apart so that a record given a
    // new handle can still be compared in every other group.
    const QByteArray markGroups = "330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcmeMark\n 10\n1.0\n 20\n2.0\n 30\n0.0\n";
    const auto unknown = [&](const char* handle) { return "  0\nACME_MARK\n  5\n" + QByteArray(handle) + "\n" + markGroups; };
    // Its height given twice.
    const QByteArray damagedText = "  0\nTEXT\n  5\n51\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n"
                                   " 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n2.5\n 40\n3.5\n  1\nx\n";
    // Inserts before the first ENDBLK, which is the model space's because kSpaces puts that block
    // first. The line goes into ENTITIES as usual, so the drawing has entities of model space in
    // both sections.
    const auto inModelSpace = [&](const QByteArray& records) {
        QByteArray blocks = kSpaces;
        blocks.insert(blocks.indexOf("  0\nENDBLK\n"), records);
        return drawing(kBlockRecords, blocks, line);
    };
    // asRead is compared record by record through its handle. `given` is null where no record
    // needs a new handle, and then the search for it is left out.
    struct SpaceCase {
        const char* name;
        QByteArray text;
        std::vector<QByteArray> asRead;   // the handles of the records saved as read
        const char* given;                // the type of one given a new handle, where any
    };
    // In the second case the line and the mark both claim 30: the line keeps it and the mark gets
    // another. In the third, two equal marks claim 50: one keeps it and the other gets another.
    // The damaged text stays under 51 wherever it occurs.
    const std::vector<SpaceCase> spaceCases = {
        {"an unknown record and a damaged text", inModelSpace(unknown("50") + damagedText), {"50", "51"}, nullptr},
        {"a record of a handle the line has", inModelSpace(unknown("30") + damagedText), {"51"}, "ACME_MARK"},
        {"two records of one handle", inModelSpace(unknown("50") + unknown("50")), {"50"}, "ACME_MARK"},
    };
    for (const SpaceCase& c : spaceCases) {
        SCOPED_TRACE(c.name);
        QByteArray again;
        const QByteArray saved = savedTwice(c.text, again);
        // The lookups with at() further down would throw on an empty save; savedTwice has already
        // reported the step that failed.
        ASSERT_FALSE(saved.isEmpty());
        EXPECT_EQ(again.toStdString(), saved.toStdString()) << "the save saved again";
        std::vector<std::string> repeated;
        // In the file with two marks of handle 50 the later one replaces the first in `before`.
        // Their texts are equal, so the comparison is the same with either.
        const std::map<std::string, QByteArray> before = recordsByKey(c.text), after = recordsByKey(saved, &repeated);
        // The message is made only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(repeated.empty()) << repeated.front() << " given twice:\n" << saved.toStdString();
        for (const QByteArray& handle : c.asRead) {
            ASSERT_EQ(after.count(handle.toStdString()), 1u) << handle.toStdString() << "\n" << saved.toStdString();
            EXPECT_EQ(after.at(handle.toStdString()).toStdString(), before.at(handle.toStdString()).toStdString());
        }
        // The line is an object of the drawing and keeps its handle in each of the cases, also
        // where a kept record came with the same one.
        EXPECT_EQ(after.at("30").toStdString(), before.at("30").toStdString()) << "the line";
        EXPECT_FALSE(saved.contains("\n  5\n0\n")) << "a record of handle 0:\n" << saved.toStdString();
        if (c.given) {
            // In the space's block where it was read, every group as read but its handle.
            const int at = saved.indexOf(QByteArray("  0\n") + c.given + "\n", saved.indexOf("*Model_Space\n  1\n"));
            // indexOf gives -1 where the mark is not found after the model space's name, and the
            // positions taken from it below would then mean nothing.
            ASSERT_GE(at, 0) << saved.toStdString();
            // The first ENDBLK of the file closes the model space's block, so a mark before it was
            // not moved to ENTITIES or to another block.
            EXPECT_LT(at, saved.indexOf("ENDBLK")) << saved.toStdString();
            // Starts at the owner's group 330 and so steps over the type and the handle, the one
            // group allowed to differ. With two marks this looks at the first one saved, whose
            // other groups are the same as the second's.
            EXPECT_EQ(saved.mid(saved.indexOf("330\n", at), markGroups.size()).toStdString(), markGroups.toStdString());
        }
    }
}

TEST(UntouchedRecords, OtherWritersFilesComeBackAsWritten)
{
    QTemporaryDir dir;
    QProcess python;
    // The script writes its files into the directory given and prints their names, one to a line
    // and without the extension, which is added again below.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELKA_SOURCE_DIR "/tests/host_drawing/records_as_written.py"), dir.path()});
    ASSERT_TRUE(python.waitForFinished(kOutsideProgramMs));
    const QString error = QString::fromUtf8(python.readAllStandardError());
    // Only a Python module not installed excuses the run. Any other error of the script falls
    // through to the check of its exit code and fails the test.
    if (error.contains(QLatin1String("No module named")))
        VELKA_SKIP_OR_FAIL("ezdxf (python3-ezdxf) is not installed");
    ASSERT_EQ(python.exitCode(), 0) << error.toStdString();
    const QStringList names = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Keeps the test from passing on little or nothing: with a script that printed no names, the
    // loop below would not run once.
    ASSERT_GT(names.size(), 80);
    const auto contents = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString original = dir.filePath(name + ".dxf");
        const auto path = [&](const char* step) { return dir.filePath(name + "." + step + ".dxf").toStdWString(); };
        NcDbDatabase db(false, true);
        ASSERT_EQ(db.readDwgFile(original.toStdWString().c_str()), Nc::eOk) << QString::fromStdWString(db.lastFileError()).toStdString();
        // Saved twice in one session, then the save opened and saved.
        ASSERT_EQ(db.saveAs(path("first").c_str()), Nc::eOk);
        // From the same database as the first save, with no read between them, so it shows whether
        // saving alters what the database holds.
        ASSERT_EQ(db.saveAs(path("second").c_str()), Nc::eOk);
        NcDbDatabase again(false, true);
        ASSERT_EQ(again.readDwgFile(path("first").c_str()), Nc::eOk);
        // Made from the first save read into another database, so it shows whether that file says
        // all that is needed to write it again.
        ASSERT_EQ(again.saveAs(path("again").c_str()), Nc::eOk);
        const QByteArray read = contents(original), first = contents(QString::fromStdWString(path("first")));
        EXPECT_EQ(contents(QString::fromStdWString(path("second"))).toStdString(), first.toStdString()) << "a second save in the session";
        EXPECT_EQ(contents(QString::fromStdWString(path("again"))).toStdString(), first.toStdString()) << "the save saved again";
        // Every record as written, its groups in their order.
        QByteArray lf = read;
        // Line ends are made the same on both sides, so that a difference in them alone is not
        // reported for every record. The comparisons of the saves with each other above take the
        // bytes as they are.
        lf.replace("\r\n", "\n");
        QByteArray savedLf = first;
        savedLf.replace("\r\n", "\n");
        const std::map<std::string, QByteArray> before = recordsByKey(lf), after = recordsByKey(savedLf);
        for (const auto& [key, record] : before) {
            const auto found = after.find(key);
            // Reports the record and goes on, so that one run lists every record of the file that
            // was lost or changed, not just the first.
            if (found == after.end()) {
                ADD_FAILURE() << "no record " << key << " saved:\n" << record.toStdString();
                continue;
            }
            EXPECT_EQ(found->second.toStdString(), record.toStdString()) << "the record " << key;
        }
    }
}

// A file of another writer's style, one of its entities moved: that record is written with its new
// values in the file's style (no group the file left out added), every other record as read, and a
// save of the save gives the same file.
TEST(UntouchedRecords, AMovedEntityOfAnotherWritersFileKeepsTheFilesStyle)
{
    // Gives back the edit to be run later by savedTwice. The place and the vector are captured by
    // value, since both parameters are gone when it runs.
    const auto moveEntity = [](std::size_t place, const NcGeVector3d& by) {
        return [place, by](NcDbDatabase& db) {
            NcDbObjectPointer<NcDbBlockTableRecord> model(db.modelSpaceId(), NcDb::kForRead);
            // Asserted before indexing: a file read with fewer entities than expected fails here
            // and is not read past its end.
            ASSERT_GT(model->entityIds().size(), place);
            NcDbObjectPointer<NcDbEntity> entity(model->entityIds()[place], NcDb::kForWrite);
            ASSERT_EQ(entity.openStatus(), Nc::eOk);
            // Moves the entity as a whole, so for a polyline the vertices move, although they are
            // records of their own in the file.
            ASSERT_EQ(entity->transformBy(NcGeMatrix3d::translation(by)), Nc::eOk);
        };
    };
    // The neighbour that is not moved. It has no handle either, so it is found by its place and
    // has to come back as it was.
    const QByteArray line = "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n1.0\n 30\n0.0\n 11\n5.0\n 21\n1.0\n 31\n0.0\n";
    QFile library(QStringLiteral(VELKA_SOURCE_DIR "/tests/host_files/fixtures/dxflib_r12_with_objects.dxf"));
    ASSERT_TRUE(library.open(QIODevice::ReadOnly));
    // `changed` uses the keys of recordsByKey and holds whole records. A key not listed there
    // means that the record has to stay as read, so each record the move alters must be listed.
    struct Edit {
        const char* name;
        QByteArray text;
        std::function<void(NcDbDatabase&)> change;
        std::map<std::string, QByteArray> changed;   // the records moved, as they are to be written
    };
    // In the polyline's file the POLYLINE is record 1 and its vertices are 2 to 4. Moved by 1
    // along x, the second vertex goes from 4.0 to 5.0 and keeps its group 42. The POLYLINE is not
    // listed, so its own 10, 20 and 30 stay 0.0, and no vertex may gain a group 70 for flags it
    // did not have.
    const Edit edits[] = {
        {"a later version's lines without subclass markers or handles",
         "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
         "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n5.0\n 21\n0.0\n 31\n0.0\n" + line + "  0\nENDSEC\n  0\nEOF\n",
         moveEntity(0, NcGeVector3d(1, 2, 0)),
         {{"ENTITIES #1", "  0\nLINE\n  8\n0\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 11\n6.0\n 21\n2.0\n 31\n0.0\n"}}},
        {"an R12 polyline without handles, its vertices without flags",
         "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n  8\n0\n 66\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n1\n"
         "  0\nVERTEX\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  0\nVERTEX\n  8\n0\n 10\n4.0\n 20\n0.0\n 30\n0.0\n 42\n0.5\n"
         "  0\nVERTEX\n  8\n0\n 10\n4.0\n 20\n3.0\n 30\n0.0\n  0\nSEQEND\n  8\n0\n" + line + "  0\nENDSEC\n  0\nEOF\n",
         moveEntity(0, NcGeVector3d(1, 0, 0)),
         {{"ENTITIES #2", "  0\nVERTEX\n  8\n0\n 10\n1.0\n 20\n0.0\n 30\n0.0\n"},
          {"ENTITIES #3", "  0\nVERTEX\n  8\n0\n 10\n5.0\n 20\n0.0\n 30\n0.0\n 42\n0.5\n"},
          {"ENTITIES #4", "  0\nVERTEX\n  8\n0\n 10\n5.0\n 20\n3.0\n 30\n0.0\n"}}},
        {"a library's R12 file of block records, blocks without layers and a text of its base alignment written out",
         library.readAll(), moveEntity(2, NcGeVector3d(1, 1, 0)),
         {{"ENTITIES #3", "  0\nTEXT\n  8\n0\n  6\nBYLAYER\n 10\n6.0\n 20\n6.0\n 30\n0.0\n 40\n2.5\n  1\ndxflib\n 50\n0.0\n 41\n1.0\n"
                          "  7\nstandard\n 71\n0\n 72\n0\n 11\n1.0\n 21\n1.0\n 31\n0.0\n 73\n0\n"}}},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        QByteArray again;
        const QByteArray saved = savedTwice(edit.text, again, edit.change);
        EXPECT_EQ(again.toStdString(), saved.toStdString());
        const std::map<std::string, QByteArray> before = recordsByKey(edit.text), after = recordsByKey(saved);
        // One loop checks both halves: a record listed in `changed` against its new text, every
        // other against the text read. A move that touched a neighbour fails just as a move that
        // was not written does.
        for (const auto& [key, record] : before) {
            const auto found = after.find(key);
            // Stops the test before the iterator is read. A record without a handle is also not
            // found if records were added or dropped at the end of its section, as its place is
            // then another or none.
            ASSERT_NE(found, after.end()) << key;
            const auto moved = edit.changed.find(key);
            EXPECT_EQ(found->second.toStdString(), (moved != edit.changed.end() ? moved->second : record).toStdString()) << key;
        }
    }
}

} // namespace
