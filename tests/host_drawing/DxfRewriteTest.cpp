// Files other programs or damage give, written again: a save gives every record a handle of its
// own, so the drawing read again holds every object and references still lead where they led, and
// it writes the sections and records the host does not know as read.

#include "NrxDbGate.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

namespace {

// A style table, an application, a block, a 3D polyline (kept as read, with its vertex and its
// end), the root dictionary naming a group dictionary the file lacks, then a record kept as read
// with the handle given ("1 note") and one that points at that handle; more entities and a further
// OBJECTS section as given.
QByteArray drawing(const QByteArray& handle, const QByteArray& moreEntities, const QByteArray& moreObjects)
{
    return "  0\nSECTION\n  2\nTABLES\n"
           "  0\nTABLE\n  2\nSTYLE\n  5\nA0\n 70\n0\n  0\nENDTAB\n"
           "  0\nTABLE\n  2\nAPPID\n  5\nA1\n 70\n1\n"
           "  0\nAPPID\n  5\nA2\n100\nAcDbSymbolTableRecord\n100\nAcDbRegAppTableRecord\n  2\nNOTES\n 70\n0\n"
           "  0\nENDTAB\n  0\nENDSEC\n"
           "  0\nSECTION\n  2\nBLOCKS\n"
           "  0\nBLOCK\n  5\nB0\n  8\n0\n  2\nnote\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
           "  0\nENDBLK\n  5\nB1\n  8\n0\n  0\nENDSEC\n"
           "  0\nSECTION\n  2\nENTITIES\n"
           "  0\nPOLYLINE\n  5\nC0\n  8\n0\n 66\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n8\n"
           "  0\nVERTEX\n  5\nC1\n  8\n0\n 10\n1.0\n 20\n2.0\n 30\n3.0\n 70\n32\n"
           "  0\nSEQEND\n  5\nC2\n  8\n0\n" + moreEntities + "  0\nENDSEC\n"
           "  0\nSECTION\n  2\nOBJECTS\n"
           "  0\nDICTIONARY\n  5\nD0\n330\n0\n100\nAcDbDictionary\n281\n1\n  3\nACAD_GROUP\n350\nD1\n"
           "  0\nXRECORD\n  5\n" + handle + "\n330\nD0\n100\nAcDbXrecord\n  1\nnote\n"
           "  0\nXRECORD\n  5\nF0\n330\nD0\n100\nAcDbXrecord\n340\n" + handle + "\n"
           "  0\nENDSEC\n" + moreObjects + "  0\nEOF\n";
}

struct WrittenRecord {
    QByteArray type, own, section;
    std::vector<std::pair<int, QByteArray>> pairs;
};

// The records of a written file, each with its own handle (its first group 5, a dimension style's
// 105 in the tables).
std::vector<WrittenRecord> records(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    std::vector<WrittenRecord> all;
    QByteArray section;
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        const int code = lines[i].trimmed().toInt();
        const QByteArray& value = lines[i + 1];
        if (code == 0) {
            all.push_back({value, {}, section, {}});
        } else if (all.empty()) {
            continue;
        } else if (all.back().type == "SECTION" && all.back().pairs.empty()) {   // its name
            section = code == 2 ? value : QByteArray();
            all.back().pairs.emplace_back(code, value);
        } else if (code == (all.back().type == "DIMSTYLE" && section == "TABLES" ? 105 : 5) && all.back().own.isEmpty()) {
            all.back().own = value;
        } else {
            all.back().pairs.emplace_back(code, value);
        }
    }
    return all;
}

bool has(const WrittenRecord& r, int code, const QByteArray& value)
{
    return std::find(r.pairs.begin(), r.pairs.end(), std::pair{code, value}) != r.pairs.end();
}

// Reads the text through a file, as the host opens drawings, saves the drawing and reads the saved
// file again: the saved text, none when a step failed (a failure of the test).
std::optional<QByteArray> readSaveRead(const QByteArray& text, NcDbDatabase& read, NcDbDatabase& again)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("read.dxf"));
    const QString saved = QDir(dir.path()).filePath(QStringLiteral("saved.dxf"));
    QFile in(path);
    if (!in.open(QIODevice::WriteOnly) || in.write(text) != text.size()) {
        ADD_FAILURE() << "the file to read was not written";
        return std::nullopt;
    }
    in.close();
    auto failed = [](Nc::ErrorStatus es, const NcDbDatabase& db, const char* step) {
        if (es != Nc::eOk)
            ADD_FAILURE() << step << ": " << QString::fromStdWString(db.lastFileError()).toStdString();
        return es != Nc::eOk;
    };
    if (failed(read.readDwgFile(path.toStdWString().c_str()), read, "read") || failed(read.saveAs(saved.toStdWString().c_str()), read, "save")
        || failed(again.readDwgFile(saved.toStdWString().c_str()), again, "read again"))
        return std::nullopt;
    QFile out(saved);
    if (!out.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "the saved file does not open";
        return std::nullopt;
    }
    return out.readAll();
}

// Each block's name with the types of its entities.
std::vector<std::wstring> contents(const NcDbDatabase& db)
{
    std::vector<std::wstring> all;
    NcDbObjectPointer<NcDbBlockTable> blocks(db.blockTableId(), NcDb::kForRead);
    for (const NcDbObjectId& blockId : blocks->recordIds()) {
        NcDbObjectPointer<NcDbBlockTableRecord> block(blockId, NcDb::kForRead);
        std::wstring line = block->getName() + L":";
        for (const NcDbObjectId& id : block->entityIds()) {
            NcDbObjectPointer<NcDbEntity> entity(id, NcDb::kForRead);
            line += L" " + std::wstring(entity->isA()->name());
        }
        all.push_back(line);
    }
    return all;
}

} // namespace

// The handle a record of the file repeats: of a record written anew, of one kept with an entity or
// an application, or of an object.
TEST(DxfRewrite, EveryObjectIsWrittenWithAHandleOfItsOwnAndReadBack)
{
    struct Case {
        const char* what;
        QByteArray handle, moreEntities, moreObjects;
    };
    const Case cases[] = {
        {"the root dictionary's", "D0", {}, {}},
        {"the group dictionary's, which the file lacks", "D1", {}, {}},
        {"a table's", "A0", {}, {}},
        {"an application's", "A2", {}, {}},
        {"a block's start", "B0", {}, {}},
        {"a block's end", "B1", {}, {}},
        {"a vertex of a polyline kept as read", "C1", {}, {}},
        // An entity of a type that names a table record elsewhere: its handle is its group 5, as
        // any entity's, not the dimension style records' 105.
        {"an entity typed as a dimension style", "C3", "  0\nDIMSTYLE\n  5\nC3\n  8\n0\n105\nA0\n", {}},
        // A second OBJECTS section repeating the dictionaries' handles, the root's under a type
        // of record the host does not know.
        {"the dictionaries' in a second objects section", "E0", {},
         "  0\nSECTION\n  2\nOBJECTS\n"
         "  0\nDICARYONIT\n  5\nD0\n330\n0\n100\nAcDbDictionary\n281\n1\n  3\nACAD_GROUP\n350\nD1\n"
         "  0\nDICTIONARY\n  5\nD1\n330\nD0\n100\nAcDbDictionary\n281\n1\n"
         "  0\nENDSEC\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NcDbDatabase read(false, true), again(false, true);
        const auto saved = readSaveRead(drawing(c.handle, c.moreEntities, c.moreObjects), read, again);
        if (!saved)
            continue;
        const std::vector<WrittenRecord> written = records(*saved);
        EXPECT_EQ(read.objectCount(), again.objectCount());
        std::set<QByteArray> owns;
        const WrittenRecord *note = nullptr, *pointer = nullptr, *root = nullptr;
        for (const WrittenRecord& r : written) {
            if (r.section != "HEADER" && !r.own.isEmpty())
                EXPECT_TRUE(owns.insert(r.own).second) << r.type.toStdString() << " " << r.own.toStdString() << " twice";
            if (r.type == "XRECORD" && has(r, 1, "note"))
                note = &r;
            if (r.type == "XRECORD" && std::any_of(r.pairs.begin(), r.pairs.end(), [](const auto& p) { return p.first == 340; }))
                pointer = &r;
            if (r.type == "DICTIONARY" && has(r, 330, "0"))
                root = &r;
        }
        ASSERT_TRUE(note && pointer && root);
        // The root keeps its handle; the reference to the handle leads where it led: to the root
        // when it was the root's, else to the record read with it, whatever handle that has now.
        EXPECT_EQ("D0", root->own);
        EXPECT_TRUE(has(*pointer, 340, c.handle == "D0" ? root->own : note->own));
    }
}

// A section's name or a record's type the host does not know is written as read, a lone carriage
// return in it too: dropped, it could make the name of a section or a record type the host reads.
// (The names of layers and blocks refuse control characters.)
TEST(DxfRewrite, ALoneCarriageReturnKeepsUnknownSectionsAndRecordsUnknown)
{
    const QByteArray end = "  0\nENDSEC\n";
    const QByteArray blocks = "  0\nSECTION\n  2\nBLOCKS\n"
                              "  0\nBLOCK\n  2\nab\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  0\nENDBLK\n" + end;
    const QByteArray line = "  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n0.0\n";
    const std::pair<const char*, QByteArray> cases[] = {
        {"a section's name", blocks + "  0\nSECTION\n  2\nB\rLOCKS\n  0\nBLOCK\n  2\nab\n  0\nENDBLK\n" + end},
        {"an entity's type", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n" + line + "  0\nLI\rNE\n" + line + end},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        NcDbDatabase read(false, true), again(false, true);
        if (!readSaveRead(text + "  0\nEOF\n", read, again))
            continue;
        EXPECT_EQ(read.objectCount(), again.objectCount());
        EXPECT_EQ(contents(read), contents(again));
    }
}
