// A file may give an object the handle of a record the host writes anew (the root and group
// dictionaries, a table, a block's start or end) or of a record kept with an entity or an
// application: a save gives every record a handle of its own, so the drawing read again holds
// every object, and references still lead where they led.

#include "NrxDbGate.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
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
        if (code == 0)
            all.push_back({value, {}, section, {}});
        else if (all.empty())
            continue;
        else if (code == 2 && all.back().type == "SECTION")
            section = value;
        else if (code == (all.back().type == "DIMSTYLE" && section == "TABLES" ? 105 : 5) && all.back().own.isEmpty())
            all.back().own = value;
        else
            all.back().pairs.emplace_back(code, value);
    }
    return all;
}

bool has(const WrittenRecord& r, int code, const QByteArray& value)
{
    return std::find(r.pairs.begin(), r.pairs.end(), std::pair{code, value}) != r.pairs.end();
}

} // namespace

// The handle a record of the file repeats: of a record written anew, of one kept with an entity or
// an application, or of an object.
TEST(DxfHandles, EveryObjectIsWrittenWithAHandleOfItsOwnAndReadBack)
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
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("read.dxf"));
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::WriteOnly));
        in.write(drawing(c.handle, c.moreEntities, c.moreObjects));
        in.close();
        NcDbDatabase read(false, true);
        ASSERT_EQ(Nc::eOk, read.readDwgFile(path.toStdWString().c_str())) << QString::fromStdWString(read.lastFileError()).toStdString();

        const QString saved = QDir(dir.path()).filePath(QStringLiteral("saved.dxf"));
        ASSERT_EQ(Nc::eOk, read.saveAs(saved.toStdWString().c_str()));
        NcDbDatabase again(false, true);
        ASSERT_EQ(Nc::eOk, again.readDwgFile(saved.toStdWString().c_str())) << QString::fromStdWString(again.lastFileError()).toStdString();
        EXPECT_EQ(read.objectCount(), again.objectCount());

        QFile out(saved);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        const std::vector<WrittenRecord> written = records(out.readAll());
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
