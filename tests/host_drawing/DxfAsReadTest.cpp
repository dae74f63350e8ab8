// Drawings of other programs saved without edits: what the host does not change comes back as the
// file held it (handles, the version and the code page of its texts, the groups of its records),
// files other readers read open here too, and a drawing saved, opened and saved again gives the
// same bytes.

#include "NrxDbGate.h"
#include "NcDbForeignOutline.h"
#include "cadhost/DrawingRenderer.h"
#include "support/OutsideProgramWait.h"
#include "support/RequiredTools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegExp>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

class DxfAsRead : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    static bool write(const QString& file, const QByteArray& text)
    {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }
    static QByteArray readAll(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Saves the drawing as the file named: the text saved, none when the save failed.
    QByteArray saveAndRead(NcDbDatabase& db, const QString& name)
    {
        if (db.saveAs(path(name).toStdWString().c_str()) != Nc::eOk) {
            ADD_FAILURE() << "not saved: " << QString::fromStdWString(db.lastFileError()).toStdString();
            return QByteArray();
        }
        return readAll(path(name));
    }

    // Opens the text as a file and saves it: the saved text, none when a step failed.
    std::optional<QByteArray> openAndSave(const QByteArray& text, NcDbDatabase& db, const QString& name = "drawing")
    {
        const QString in = path(name + ".dxf"), out = path(name + ".saved.dxf");
        if (!write(in, text)) {
            ADD_FAILURE() << "the file was not written";
            return std::nullopt;
        }
        if (db.readDwgFile(in.toStdWString().c_str()) != Nc::eOk) {
            ADD_FAILURE() << "not read: " << QString::fromStdWString(db.lastFileError()).toStdString();
            return std::nullopt;
        }
        if (db.saveAs(out.toStdWString().c_str()) != Nc::eOk) {
            ADD_FAILURE() << "not saved: " << QString::fromStdWString(db.lastFileError()).toStdString();
            return std::nullopt;
        }
        return readAll(out);
    }

    QTemporaryDir dir;
};

QByteArray section(const char* name, const QByteArray& body)
{
    return QByteArray("  0\nSECTION\n  2\n") + name + "\n" + body + "  0\nENDSEC\n";
}

QByteArray line(const QByteArray& handle, const QByteArray& more = {})
{
    return "  0\nLINE\n  5\n" + handle + "\n100\nAcDbEntity\n  8\n0\n" + more
         + "100\nAcDbLine\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n0.0\n";
}

QByteArray lineOnLayer(const QByteArray& handle, const QByteArray& layer)
{
    return line(handle).replace("  8\n0\n", "  8\n" + layer + "\n");
}

// The value of a header variable's first group in a written text, empty when the variable is not there.
QByteArray variable(const QByteArray& text, const QByteArray& name)
{
    const int at = text.indexOf("\n" + name + "\n");
    if (at < 0)
        return {};
    const QList<QByteArray> lines = text.mid(at + name.size() + 2, 200).split('\n');
    return lines.size() > 1 ? lines[1].trimmed() : QByteArray();
}

// The texts of the model space, in its order.
std::vector<std::wstring> modelSpaceTexts(NcDbDatabase& db)
{
    std::vector<std::wstring> texts;
    NcDbObjectPointer<NcDbBlockTableRecord> model(db.modelSpaceId(), NcDb::kForRead);
    for (const NcDbObjectId& id : model->entityIds()) {
        NcDbObjectPointer<NcDbEntity> entity(id, NcDb::kForRead);
        if (const auto* t = NcDbText::cast(entity.object()))
            texts.push_back(t->textString());
    }
    return texts;
}

} // namespace

// A handle keeps all of its 64 bits, and one equal to another but for the highest bit is another.
TEST_F(DxfAsRead, HandlesKeepTheirHighestBit)
{
    const QByteArray text = section("HEADER", "  9\n$ACADVER\n  1\nAC1024\n")
                          + section("ENTITIES", line("D9B071D01A0ACD22") + line("8000000000000030") + line("30"))
                          + "  0\nEOF\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    for (const char* handle : {"\nLINE\n  5\nD9B071D01A0ACD22\n", "\nLINE\n  5\n8000000000000030\n", "\nLINE\n  5\n30\n"})
        EXPECT_TRUE(saved->contains(handle)) << handle;
}

// A pointer leads to the object of its handle whatever the handle's width: handles equal but for
// the bits above the lowest 32 name other objects.
TEST_F(DxfAsRead, PointersFindHandlesOfEveryWidth)
{
    const QByteArray groups = "  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n  3\nACAD_GROUP\n350\nD\n"
                              "  0\nDICTIONARY\n  5\nD\n330\nC\n100\nAcDbDictionary\n  3\nG\n350\nE\n"
                              "  0\nGROUP\n  5\nE\n330\nD\n100\nAcDbGroup\n300\n\n 70\n0\n 71\n1\n";
    const std::pair<const char*, std::vector<QByteArray>> cases[] = {
        {"above 32 bits", {"100000030", "8000000000000030"}},
        {"of 32 bits", {"30"}},
        {"of both", {"FFFFFFFF", "30", "1FFFFFFFF"}},
    };
    for (const auto& [name, members] : cases) {
        QByteArray lines, listed;
        for (const QByteArray& handle : {QByteArray("30"), QByteArray("100000030"), QByteArray("8000000000000030"),
                                         QByteArray("FFFFFFFF"), QByteArray("1FFFFFFFF")})
            lines += line(handle);
        for (const QByteArray& member : members)
            listed += "340\n" + member + "\n";
        const QByteArray text = section("HEADER", "  9\n$ACADVER\n  1\nAC1024\n") + section("ENTITIES", lines)
                              + section("OBJECTS", groups + listed) + "  0\nEOF\n";
        NcDbDatabase db(false, true);
        const auto saved = openAndSave(text, db);
        ASSERT_TRUE(saved) << name;
        const int group = saved->indexOf("\nGROUP\n");
        ASSERT_GE(group, 0) << name;
        const QByteArray record = saved->mid(group, saved->indexOf("\n  0\n", group + 1) + 1 - group);
        QByteArray written;
        for (int at = record.indexOf("\n340\n"); at >= 0; at = record.indexOf("\n340\n", at + 1))
            written += record.mid(at + 1, record.indexOf('\n', at + 5) - at);
        EXPECT_EQ(written.toStdString(), listed.toStdString()) << name << "\n" << record.toStdString();
    }
}

// Names in the root dictionary that name no object stay names alone: the group dictionary's entry
// is written with its object, the others as read, and the saved drawing reads back the same.
TEST_F(DxfAsRead, RootEntriesWithoutTheirObjectsStayAsRead)
{
    const QByteArray text = section("OBJECTS", "  0\nDICTIONARY\n  3\nACAD_GROUP\n  3\nNAMED\n  3\nALONE\n"
                                               "  3\nKEPT\n350\n70\n"
                                               "  0\nXRECORD\n  5\n70\n100\nAcDbXrecord\n  1\nkept\n")
                          + "  0\nEOF\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    const int root = saved->indexOf("\nDICTIONARY\n");
    ASSERT_GE(root, 0);
    const QByteArray rootRecord = saved->mid(root, saved->indexOf("\n  0\n", root + 1) - root);
    EXPECT_TRUE(QRegExp("\n  3\nACAD_GROUP\n350\n[0-9A-F]+\n").indexIn(QString::fromLatin1(rootRecord)) >= 0)
        << rootRecord.toStdString();
    EXPECT_TRUE(rootRecord.contains("\n  3\nNAMED\n  3\nALONE\n  3\nKEPT\n350\n70")) << rootRecord.toStdString();

    NcDbDatabase again(false, true);
    const auto savedAgain = openAndSave(*saved, again, "again");
    ASSERT_TRUE(savedAgain);
    EXPECT_EQ(again.objectCount(), db.objectCount());
    EXPECT_EQ(*savedAgain, *saved);
}

// A hatch bounded by a whole circle (an arc edge from 0 to 360°) opens, filled as two half
// circles, and is saved with that boundary.
TEST_F(DxfAsRead, AHatchOfAWholeCircleIsFilled)
{
    const QByteArray loop = " 91\n1\n 92\n0\n 93\n1\n 72\n2\n 10\n0.0\n 20\n32.316666667\n 40\n1.5\n 50\n0.0\n 51\n360.0\n"
                            " 73\n1\n 97\n0\n";
    const QByteArray text = section("ENTITIES", "  0\nHATCH\n  5\n46\n100\nAcDbEntity\n  8\n0\n100\nAcDbHatch\n"
                                                " 10\n0.0\n 20\n0.0\n 30\n0.0\n210\n0.0\n220\n0.0\n230\n1.0\n"
                                                "  2\nSOLID\n 70\n1\n 71\n0\n" + loop + " 75\n0\n 76\n1\n 98\n0\n")
                          + "  0\nEOF\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->contains(loop)) << saved->toStdString();   // as read, the host not having changed it
    NcDbObjectPointer<NcDbBlockTableRecord> space(db.modelSpaceId(), NcDb::kForRead);
    ASSERT_EQ(space.openStatus(), Nc::eOk);
    const auto ids = space->entityIds();
    ASSERT_EQ(ids.size(), 1u);
    NcDbObjectPointer<NcDbHatch> hatch(ids.front(), NcDb::kForRead);
    ASSERT_EQ(hatch.openStatus(), Nc::eOk);
    ASSERT_EQ(hatch->numLoops(), 1);
    int type = 0;
    NcGePoint2dArray vertices;
    NcGeDoubleArray bulges;
    ASSERT_EQ(hatch->getLoopAt(0, type, vertices, bulges), Nc::eOk);
    ASSERT_EQ(vertices.length(), 2);
    EXPECT_EQ(bulges[0], 1.0);
    EXPECT_EQ(bulges[1], 1.0);
    const NcDbExtents box = DrawingRenderer(&db).extents();
    EXPECT_NEAR(box.minPoint().x, -1.5, 1e-6);
    EXPECT_NEAR(box.maxPoint().x, 1.5, 1e-6);
    EXPECT_NEAR(box.minPoint().y, 32.316666667 - 1.5, 1e-6);
    EXPECT_NEAR(box.maxPoint().y, 32.316666667 + 1.5, 1e-6);
}

// A hatch bounded by edges (lines, arcs, elliptic arcs, splines) keeps them while it has the loops
// read, with its source links and seed points, and reaches as far as its curves; moved, it is
// written as polyline loops through points along them, keeping the rest.
TEST_F(DxfAsRead, AHatchOfEdgesKeepsThemUntilEdited)
{
    // An edge loop: a line, half an ellipse out to x 13, a line, a fitted spline out to x -2; a
    // circle of two bulges, linked to the line it was made from. Arcs: half circles both ways
    // round, and one whose angles pass 360°.
    const QByteArray edges = " 92\n1\n 93\n4\n"
                             " 72\n1\n 10\n0.0\n 20\n0.0\n 11\n10.0\n 21\n0.0\n"
                             " 72\n3\n 10\n10.0\n 20\n5.0\n 11\n0.0\n 21\n-5.0\n 40\n0.6\n 50\n0.0\n 51\n180.0\n 73\n1\n"
                             " 72\n1\n 10\n10.0\n 20\n10.0\n 11\n0.0\n 21\n10.0\n"
                             " 72\n4\n 94\n2\n 73\n0\n 74\n0\n 95\n6\n 96\n3\n 40\n0.0\n 40\n0.0\n 40\n0.0\n 40\n1.0\n 40\n1.0\n"
                             " 40\n1.0\n 10\n0.0\n 20\n10.0\n 10\n-4.0\n 20\n5.0\n 10\n0.0\n 20\n0.0\n"
                             " 97\n2\n 11\n0.0\n 21\n10.0\n 11\n0.0\n 21\n0.0\n 12\n-1.0\n 22\n-1.0\n 13\n1.0\n 23\n-1.0\n"
                             " 97\n0\n";
    const QByteArray circle = " 92\n2\n 72\n1\n 73\n1\n 93\n2\n 10\n4.0\n 20\n4.0\n 42\n1.0\n 10\n6.0\n 20\n4.0\n 42\n1.0\n"
                              " 97\n1\n330\n30\n";
    const QByteArray arcs = " 92\n0\n 93\n3\n"
                            " 72\n2\n 10\n20.0\n 20\n0.0\n 40\n2.0\n 50\n270.0\n 51\n90.0\n 73\n1\n"
                            " 72\n2\n 10\n20.0\n 20\n5.0\n 40\n3.0\n 50\n270.0\n 51\n90.0\n 73\n0\n"
                            " 72\n2\n 10\n20.0\n 20\n-5.0\n 40\n3.0\n 50\n330.0\n 51\n390.0\n 73\n1\n 97\n0\n"
                            // A quarter of an ellipse clockwise from the end of its major axis, and back.
                            " 92\n0\n 93\n2\n"
                            " 72\n3\n 10\n0.0\n 20\n0.0\n 11\n4.0\n 21\n0.0\n 40\n0.5\n 50\n0.0\n 51\n90.0\n 73\n0\n"
                            " 72\n1\n 10\n0.0\n 20\n-2.0\n 11\n4.0\n 21\n0.0\n 97\n0\n";
    const QByteArray seeds = " 98\n1\n 10\n5.0\n 20\n5.0\n";
    auto hatch = [&](const QByteArray& handle, const QByteArray& loops, int count) {
        return "  0\nHATCH\n  5\n" + handle + "\n100\nAcDbEntity\n  8\n0\n100\nAcDbHatch\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
               "210\n0.0\n220\n0.0\n230\n1.0\n  2\nSOLID\n 70\n1\n 71\n1\n 91\n" + QByteArray::number(count) + "\n"
               + loops + " 75\n1\n 76\n1\n" + seeds;
    };
    const QByteArray text = section("HEADER", "  9\n$ACADVER\n  1\nAC1018\n")
                          + section("ENTITIES", line("30") + hatch("40", edges + circle, 2) + hatch("41", arcs, 2)) + "  0\nEOF\n";
    NcDbDatabase db(false, true), again(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->contains(edges + circle)) << saved->toStdString();
    EXPECT_TRUE(saved->contains(arcs)) << saved->toStdString();
    EXPECT_EQ(saved->count(seeds), 2);
    const auto second = openAndSave(*saved, again, "again");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->toStdString(), saved->toStdString());

    NcDbHatch* curves = nullptr;
    NcDbHatch* turns = nullptr;
    for (std::size_t i = 0; i < db.objectCount(); ++i)
        if (auto* h = NcDbHatch::cast(db.objectAt(i)))
            (curves ? turns : curves) = h;
    ASSERT_TRUE(curves && turns);
    NcDbExtents box;
    ASSERT_EQ(curves->getGeomExtents(box), Nc::eOk);
    EXPECT_NEAR(box.minPoint().x, -2, 1e-9);
    EXPECT_NEAR(box.maxPoint().x, 13, 1e-9);
    EXPECT_NEAR(box.minPoint().y, 0, 1e-9);
    EXPECT_NEAR(box.maxPoint().y, 10, 1e-9);
    int type = 0;
    NcGePoint2dArray vertices;
    NcGeDoubleArray bulges;
    ASSERT_EQ(turns->getLoopAt(0, type, vertices, bulges), Nc::eOk);
    ASSERT_EQ(vertices.length(), 3);
    EXPECT_NEAR(vertices[0].y, -2, 1e-9);
    EXPECT_NEAR(bulges[0], 1, 1e-12);    // counter-clockwise from 270° to 90°: a half circle
    EXPECT_NEAR(vertices[1].y, 8, 1e-9);
    EXPECT_NEAR(bulges[1], -1, 1e-12);   // the same angles clockwise: the mirror image's half circle
    EXPECT_NEAR(vertices[2].y, -6.5, 1e-9);
    EXPECT_NEAR(bulges[2], std::tan(M_PI / 12), 1e-12);   // 330° to 390°: a sixth of a turn
    ASSERT_EQ(turns->getLoopAt(1, type, vertices, bulges), Nc::eOk);
    ASSERT_GT(vertices.length(), 9);
    EXPECT_NEAR(vertices[0].x, 4, 1e-9);
    EXPECT_NEAR(vertices[0].y, 0, 1e-9);
    // Points along the quarter below the major axis (the mirror image's angles), then the line's start at its end.
    for (int i = 1; i < vertices.length(); ++i) {
        EXPECT_LT(vertices[i].y, 0);
        EXPECT_NEAR(vertices[i].x * vertices[i].x / 16 + vertices[i].y * vertices[i].y / 4, 1, 1e-9);   // on the ellipse
    }
    EXPECT_NEAR(vertices[vertices.length() - 1].y, -2, 1e-9);

    NcDbHatch* moved = nullptr;
    ASSERT_EQ(ncdbOpenNcDbObject(moved, curves->objectId(), NcDb::kForWrite), Nc::eOk);
    ASSERT_EQ(moved->transformBy(NcGeMatrix3d::translation(NcGeVector3d(100, 0, 0))), Nc::eOk);
    moved->close();
    const QByteArray edited = saveAndRead(db, "moved.dxf");
    const int at = edited.indexOf("  5\n40\n");
    ASSERT_GE(at, 0);
    const QByteArray record = edited.mid(at, edited.indexOf("\n  0\n", at) - at + 1);
    EXPECT_FALSE(record.contains(" 72\n3\n")) << record.toStdString();
    EXPECT_TRUE(record.contains(" 91\n2\n 92\n3\n 72\n0\n 73\n1\n 93\n")) << record.toStdString();
    EXPECT_TRUE(record.contains(" 97\n0\n 92\n2\n 72\n1\n 73\n1\n 93\n2\n 10\n104.0\n 20\n4.0\n 42\n1.0\n 10\n106.0\n"))
        << record.toStdString();
    EXPECT_TRUE(record.contains(" 97\n1\n330\n30\n 75\n1\n 76\n1\n" + seeds)) << record.toStdString();
    EXPECT_TRUE(edited.contains(arcs));
}

// The vertices of a 2D polyline and the end of its vertices, and the end of an insert's attributes,
// keep their handles, at every save.
TEST_F(DxfAsRead, VerticesAndSequenceEndsKeepTheirHandles)
{
    const QByteArray text =
        section("HEADER", "  9\n$ACADVER\n  1\nAC1024\n")
        + section("BLOCKS", "  0\nBLOCK\n  5\n40\n  8\n0\n  2\nTAGGED\n 70\n2\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                            "  0\nATTDEF\n  5\n41\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n  1\n\n  3\nName\n  2\nNAME\n 70\n0\n"
                            "  0\nENDBLK\n  5\n42\n  8\n0\n")
        + section("ENTITIES", "  0\nPOLYLINE\n  5\n50\n  8\n0\n 66\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n0\n"
                              "  0\nVERTEX\n  5\n51\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n0\n"
                              "  0\nVERTEX\n  5\n52\n  8\n0\n 10\n5.0\n 20\n0.0\n 30\n0.0\n 70\n0\n"
                              "  0\nSEQEND\n  5\n53\n  8\n0\n"
                              "  0\nINSERT\n  5\n60\n  8\n0\n 66\n1\n  2\nTAGGED\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                              "  0\nATTRIB\n  5\n61\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n  1\nfirst\n  2\nNAME\n 70\n0\n"
                              "  0\nSEQEND\n  5\n62\n  8\n0\n")
        + "  0\nEOF\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    for (const char* record : {"\nVERTEX\n  5\n51\n", "\nVERTEX\n  5\n52\n", "\nSEQEND\n  5\n53\n", "\nSEQEND\n  5\n62\n"})
        EXPECT_TRUE(saved->contains(record)) << record;
    // Saved once more, the drawing as it is.
    EXPECT_EQ(saveAndRead(db, "again.dxf"), *saved);
}

// The owner all of a 2D polyline's vertices name, when it is another object of the file and not
// the polyline, stays theirs however many vertices follow the first: a polyline of some megabytes
// spans several of the pieces the file is read in.
TEST_F(DxfAsRead, VerticesKeepTheOwnerTheyNamePastManyVertices)
{
    for (const int count : {2, 40000}) {
        QByteArray lines, vertices;   // lines enough that the polyline starts past the first piece
        for (int k = 0; k < count; ++k)
            lines += "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n" + QByteArray::number(k) + ".0\n 21\n0.0\n 31\n0.0\n";
        for (int k = 0; k < count; ++k)
            vertices += "  0\nVERTEX\n  5\n" + QByteArray::number(0x100 + k, 16).toUpper()
                        + "\n330\n4F\n  8\n0\n 10\n" + QByteArray::number(k) + ".0\n 20\n0.0\n 30\n0.0\n 70\n0\n";
        const QByteArray text = section("HEADER", "  9\n$ACADVER\n  1\nAC1024\n")
                                + section("ENTITIES", "  0\nLINE\n  5\n4F\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n"
                                                      + lines + "  0\nPOLYLINE\n  5\n50\n  8\n0\n 66\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n0\n"
                                                      + vertices + "  0\nSEQEND\n  5\n53\n  8\n0\n")
                                + "  0\nEOF\n";
        if (count > 2)
            ASSERT_GT(text.size(), 4 << 20);
        NcDbDatabase db(false, true);
        const auto saved = openAndSave(text, db, QStringLiteral("vertices%1").arg(count));
        ASSERT_TRUE(saved) << count;
        EXPECT_EQ(saved->count("\n330\n4F\n"), count) << count;
    }
}

// Ends of sequences read under one handle, and a vertex under it too: the end of the insert whose
// id comes first by its digits as text keeps it (as it did when those ends were kept under keys
// naming the id), the others, the vertex included, are given new ones; at every save the same.
TEST_F(DxfAsRead, SequenceEndsUnderOneHandleLeaveItToTheFirstByTheirIdsDigits)
{
    auto drawingOf = [](int count) {
        QByteArray inserts;
        for (int k = 0; k < count; ++k)
            inserts += "  0\nINSERT\n  5\n" + QByteArray::number(0x100 + 2 * k, 16).toUpper()
                       + "\n  8\n0\n 66\n1\n  2\nTAGGED\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                         "  0\nATTRIB\n  5\n" + QByteArray::number(0x101 + 2 * k, 16).toUpper()
                       + "\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n  1\nv\n  2\nNAME\n 70\n0\n"
                         "  0\nSEQEND\n  5\n70\n  8\n0\n";
        return section("HEADER", "  9\n$ACADVER\n  1\nAC1024\n")
               + section("BLOCKS", "  0\nBLOCK\n  5\n40\n  8\n0\n  2\nTAGGED\n 70\n2\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                                   "  0\nATTDEF\n  5\n41\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n  1\n\n  3\nName\n  2\nNAME\n 70\n0\n"
                                   "  0\nENDBLK\n  5\n42\n  8\n0\n")
               + section("ENTITIES", "  0\nPOLYLINE\n  5\n50\n  8\n0\n 66\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n0\n"
                                     "  0\nVERTEX\n  5\n70\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n0\n"
                                     "  0\nVERTEX\n  5\n52\n  8\n0\n 10\n5.0\n 20\n0.0\n 30\n0.0\n 70\n0\n"
                                     "  0\nSEQEND\n  5\n53\n  8\n0\n"
                                     + inserts)
               + "  0\nEOF\n";
    };
    // Ids are given in sequence: enough inserts (two ids each at least) that theirs gain a digit.
    std::int64_t reached = 0;
    {
        NcDbDatabase probe(false, true);
        ASSERT_TRUE(openAndSave(drawingOf(1), probe, "probe"));
        for (std::size_t i = 0; i < probe.objectCount(); ++i)
            reached = std::max(reached, probe.objectAt(i)->objectId().handle());
    }
    std::int64_t nextPower = 10;
    while (nextPower <= reached)
        nextPower *= 10;
    const int count = int((nextPower - reached) / 2) + 20;
    const QByteArray text = drawingOf(count);
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < db.objectCount(); ++i)
        if (NcDbBlockReference::cast(db.objectAt(i)))
            ids.push_back(std::to_string(db.objectAt(i)->objectId().handle()));
    ASSERT_EQ(ids.size(), std::size_t(count));
    const std::size_t keeper = std::min_element(ids.begin(), ids.end()) - ids.begin();
    ASSERT_NE(keeper, 0u) << "the ids should not sort as numbers do";
    const QByteArray inEntities = saved->mid(saved->indexOf("\nENTITIES\n"));
    QList<QByteArray> ends = inEntities.split('\n');
    std::vector<QByteArray> endHandles;
    for (int i = 0; i + 3 < ends.size(); ++i)
        if (ends[i] == "SEQEND" && ends[i + 1].trimmed() == "5")
            endHandles.push_back(ends[i + 2]);
    ASSERT_EQ(endHandles.size(), std::size_t(count + 1)) << saved->toStdString();
    for (std::size_t k = 0; k < std::size_t(count); ++k)
        EXPECT_EQ(endHandles[k + 1] == "70", k == keeper) << k << ' ' << endHandles[k + 1].constData();
    EXPECT_FALSE(saved->contains("\nVERTEX\n  5\n70\n")) << saved->toStdString();
    EXPECT_EQ(saveAndRead(db, "again.dxf"), *saved);
}

// A curve- or spline-fit polyline is kept as read, frame and all, and the view draws it through its
// vertices but the frame's control points; closed when its flags say so; ZOOM E takes it in.
TEST_F(DxfAsRead, FitPolylinesAreKeptAndDrawnThroughTheirVertices)
{
    for (const QByteArray& flags : {QByteArray("4"), QByteArray("3")}) {
        const QByteArray text =
            section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n")
            + section("ENTITIES", "  0\nPOLYLINE\n  5\n50\n  8\n0\n 66\n1\n 10\n0.0\n 20\n0.0\n 30\n2.0\n 70\n" + flags + "\n"
                                  "  0\nVERTEX\n  5\n51\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n16\n"
                                  "  0\nVERTEX\n  5\n52\n  8\n0\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 70\n8\n"
                                  "  0\nVERTEX\n  5\n53\n  8\n0\n 10\n3.0\n 20\n-4.5\n 30\n0.0\n 42\n0.5\n 70\n8\n"
                                  "  0\nSEQEND\n  5\n54\n  8\n0\n")
            + "  0\nEOF\n";
        NcDbDatabase db(false, true);
        const auto saved = openAndSave(text, db, "fit" + flags);
        ASSERT_TRUE(saved);
        // The frame's control point and the flags, as read.
        for (const QByteArray& read : {QByteArray("\n  5\n51\n"), QByteArray("\n 70\n16\n"), "\n 70\n" + flags + "\n"})
            EXPECT_TRUE(saved->contains(read)) << read.constData();
        const NcDbForeignEntity* kept = nullptr;
        for (std::size_t i = 0; i < db.objectCount(); ++i)
            if (auto* f = NcDbForeignEntity::cast(db.objectAt(i)))
                kept = f;
        ASSERT_NE(kept, nullptr) << flags.constData();
        NcDb2dPolyline shape;
        ASSERT_TRUE(foreignPolylineShape(*kept, shape)) << flags.constData();
        ASSERT_EQ(shape.numVerts(), 2u) << flags.constData();
        NcGePoint3d first, second;
        double bulge = 0;
        shape.getPointAt(0, first);
        shape.getPointAt(1, second);
        shape.getBulgeAt(1, bulge);
        EXPECT_TRUE(first.isEqualTo(NcGePoint3d(1, 2, 2)));
        EXPECT_TRUE(second.isEqualTo(NcGePoint3d(3, -4.5, 2)));
        EXPECT_EQ(bulge, 0.5);
        EXPECT_EQ(shape.isClosed(), flags == "3");
        // Its extents are those of what is drawn, and ZOOM E takes them in.
        NcDbExtents drawn, box;
        ASSERT_EQ(shape.getGeomExtents(drawn), Nc::eOk);
        ASSERT_EQ(kept->getGeomExtents(box), Nc::eOk) << flags.constData();
        EXPECT_TRUE(box.minPoint().isEqualTo(drawn.minPoint()) && box.maxPoint().isEqualTo(drawn.maxPoint()));
        const NcDbExtents all = DrawingRenderer(&db).extents();
        ASSERT_TRUE(all.isValid()) << flags.constData();
        EXPECT_TRUE(all.minPoint().isEqualTo(drawn.minPoint()) && all.maxPoint().isEqualTo(drawn.maxPoint()));
    }
}

// Files other readers read: a draw order with an entry of no entity, bytes after the end, and an R12
// chain of blocks each inserting one defined after it. A block inserted and defined nowhere is
// still damage.
TEST_F(DxfAsRead, ReadableFilesOpen)
{
    const QByteArray objects = section(
        "OBJECTS", "  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n  3\nACAD_GROUP\n350\nD\n"
                   "  0\nDICTIONARY\n  5\nD\n330\nC\n100\nAcDbDictionary\n"
                   "  0\nDICTIONARY\n  5\nE0\n330\n1F\n100\nAcDbDictionary\n  3\nACAD_SORTENTS\n360\nE1\n"
                   "  0\nSORTENTSTABLE\n  5\nE1\n330\nE0\n100\nAcDbSortentsTable\n330\n1F\n331\n0\n  5\n31\n331\n30\n  5\n32\n");
    const QByteArray records = section(
        "TABLES", "  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n1\n 70\n1\n"
                  "  0\nBLOCK_RECORD\n  5\n1F\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n  2\n*Model_Space\n"
                  "  0\nENDTAB\n");
    auto block = [](const char* name, const char* inserted) {
        QByteArray b = QByteArray("  0\nBLOCK\n  8\n0\n  2\n") + name + "\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n";
        if (*inserted)
            b += QByteArray("  0\nINSERT\n  8\n0\n  2\n") + inserted + "\n 10\n1.0\n 20\n0.0\n 30\n0.0\n";
        else
            b += "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n0.0\n";
        return b + "  0\nENDBLK\n  8\n0\n";
    };
    const QByteArray r12 = section("HEADER", "  9\n$ACADVER\n  1\nAC1009\n");
    const QByteArray chain = section("BLOCKS", block("C0", "C1") + block("C1", "C2") + block("C2", ""));
    const QByteArray use = section("ENTITIES", "  0\nINSERT\n  8\n0\n  2\nC0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n");
    const std::pair<const char*, QByteArray> cases[] = {
        {"a draw order entry of no entity", records + section("ENTITIES", line("30")) + objects + "  0\nEOF\n"},
        {"bytes after the end", section("ENTITIES", line("30")) + "  0\nEOF\n\x1a\x00\x00 padding 7\nnot a group\n"},
        {"a block inserting one defined after it", r12 + chain + use + "  0\nEOF\n"},
        {"a hatch loop of one vertex",
         section("ENTITIES", "  0\nHATCH\n  5\n40\n100\nAcDbEntity\n  8\n0\n100\nAcDbHatch\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                             "210\n0.0\n220\n0.0\n230\n1.0\n  2\nSOLID\n 70\n1\n 71\n0\n 91\n1\n 92\n3\n 72\n0\n 73\n1\n"
                             " 93\n1\n 10\n5.0\n 20\n5.0\n 97\n0\n 75\n0\n 76\n1\n 98\n0\n")
             + "  0\nEOF\n"},
        // Blocks of their own in a later version, beside the spaces' blocks.
        {"blocks named as R12 names the spaces",
         section("HEADER", "  9\n$ACADVER\n  1\nAC1027\n")
             + section("BLOCKS", "  0\nBLOCK\n  5\n20\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockBegin\n  2\n*Model_Space\n 70\n0\n"
                                 " 10\n0.0\n 20\n0.0\n 30\n0.0\n  0\nENDBLK\n  5\n21\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockEnd\n"
                                 "  0\nBLOCK\n  5\n22\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockBegin\n  2\n$MODEL_SPACE\n 70\n0\n"
                                 " 10\n0.0\n 20\n0.0\n 30\n0.0\n  0\nENDBLK\n  5\n23\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockEnd\n")
             + section("ENTITIES", line("30")) + "  0\nEOF\n"},
        {"entities written with an empty handle",
         section("ENTITIES", "  0\nLINE\n  5\n\n  8\nCUT\n 10\n0\n 20\n0\n 11\n165\n 21\n0\n"
                             "  0\nLINE\n  5\n\n  8\nCUT\n 10\n165\n 20\n0\n 11\n165\n 21\n340\n")
             + "  0\nEOF\n"},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        NcDbDatabase db(false, true);
        const auto saved = openAndSave(text, db);
        if (saved && text.contains("$MODEL_SPACE")) {
            EXPECT_TRUE(saved->contains("\n  2\n$MODEL_SPACE\n") && saved->contains("\n  5\n30\n"));
        }
        if (saved && text.contains("\nHATCH\n")) {   // kept as read, without the owner it lacked
            EXPECT_TRUE(saved->contains("\n  5\n40\n") && !saved->contains("\n  5\n40\n330\n")
                        && saved->contains("\n 93\n1\n 10\n5.0\n 20\n5.0\n"));
        }
    }

    const QByteArray missing = r12 + section("BLOCKS", block("C0", "C1") + block("C2", "")) + use + "  0\nEOF\n";
    ASSERT_TRUE(write(path("missing.dxf"), missing));
    NcDbDatabase db(false, true);
    EXPECT_NE(db.readDwgFile(path("missing.dxf").toStdWString().c_str()), Nc::eOk);
    EXPECT_TRUE(QString::fromStdWString(db.lastFileError()).endsWith(QStringLiteral("строка 29: вставка отсутствующего блока «C1»")))
        << QString::fromStdWString(db.lastFileError()).toStdString();
}

// Texts of a file before DXF 2007 are read in its code page: the one it names, else the likely one
// of its bytes (Windows-1251 for Russian words, the format's Windows-1252 for accented letters
// among escaped Greek ones, UTF-8 when every byte beyond ASCII is of UTF-8). The file keeps its
// version, its code page (none when it named none) and the bytes of its texts.
TEST_F(DxfAsRead, TextsAreReadAndWrittenInTheFilesCodePage)
{
    QTextCodec* cp1251 = QTextCodec::codecForName("Windows-1251");
    QTextCodec* cp1252 = QTextCodec::codecForName("Windows-1252");
    ASSERT_TRUE(cp1251 && cp1252);
    struct Case {
        const char* what;
        QByteArray version, codePage, layer;
        std::wstring name;
    };
    const Case cases[] = {
        {"Windows-1251 unnamed", "AC1015", {}, cp1251->fromUnicode(QStringLiteral("Слой")), L"Слой"},
        {"Windows-1251 named", "AC1018", "ANSI_1251", cp1251->fromUnicode(QStringLiteral("Слой")), L"Слой"},
        {"Windows-1252 among escapes", "AC1018", {}, "\\U+039B\\U+0391" + cp1252->fromUnicode(QStringLiteral("ÄÜÖ")), L"ΛΑÄÜÖ"},
        {"UTF-8 in R12", "AC1009", {}, QStringLiteral("Слой").toUtf8(), L"Слой"},
        {"Windows-1251 without a version", {}, {}, cp1251->fromUnicode(QStringLiteral("Слой")), L"Слой"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray header = c.version.isEmpty() ? QByteArray() : "  9\n$ACADVER\n  1\n" + c.version + "\n";
        if (!c.codePage.isEmpty())
            header += "  9\n$DWGCODEPAGE\n  3\n" + c.codePage + "\n";
        header += "  9\n$CLAYER\n  8\n" + c.layer + "\n";
        const QByteArray text = section("HEADER", header)
                              + section("TABLES", "  0\nTABLE\n  2\nLAYER\n 70\n1\n  0\nLAYER\n  2\n" + c.layer
                                                      + "\n 70\n0\n 62\n7\n  6\nCONTINUOUS\n  0\nENDTAB\n")
                              + section("ENTITIES", "  0\nTEXT\n  8\n" + c.layer + "\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n  1\n"
                                                        + c.layer + "\n")
                              + "  0\nEOF\n";
        NcDbDatabase db(false, true);
        const auto saved = openAndSave(text, db);
        if (!saved)
            continue;
        EXPECT_EQ(db.clayerName(), c.name);
        EXPECT_EQ(variable(*saved, "$ACADVER"), c.version);   // none where none was read
        EXPECT_EQ(variable(*saved, "$DWGCODEPAGE"), c.codePage);
        EXPECT_EQ(variable(*saved, "$CLAYER"), c.layer);
        EXPECT_TRUE(saved->contains("\nTEXT\n")) << saved->toStdString();
        EXPECT_EQ(saved->count("\n" + c.layer + "\n"), 4);   // $CLAYER, the layer, the text's layer and text
    }
}

// The texts of a code page are read as its codec decodes them, whatever their bytes: every byte of
// each Windows code page in one text, a text of escapes and other backslashes, and the same in a
// code page of more bytes a character.
TEST_F(DxfAsRead, TextsOfEveryByteAreReadAsTheirCodePageDecodesThem)
{
    QByteArray everyByte;
    for (int b = 1; b < 256; ++b)
        if (b != '\n' && b != '\r' && b != '\\')
            everyByte.append(char(b));
    const QByteArray escapes = "\\U+0416 a\\U+00 \\P\xC0\\\\U+0436";
    auto textEntity = [](const QByteArray& value) {
        return "  0\nTEXT\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n  1\n" + value + "\n";
    };
    for (const char* page : {"1250", "1251", "1252", "1253", "1254", "1255", "1256", "1257", "1258", "874", "932"}) {
        SCOPED_TRACE(page);
        QTextCodec* codec = QTextCodec::codecForName(QByteArray("Windows-") + page);
        if (!codec)
            continue;   // a code page this Qt lacks: read as the format's default
        const QByteArray text = section("HEADER", QByteArray("  9\n$ACADVER\n  1\nAC1015\n  9\n$DWGCODEPAGE\n  3\nANSI_") + page + "\n")
                              + section("ENTITIES", textEntity(everyByte) + textEntity(escapes)) + "  0\nEOF\n";
        ASSERT_TRUE(write(path("page.dxf"), text));
        NcDbDatabase db(false, true);
        ASSERT_EQ(db.readDwgFile(path("page.dxf").toStdWString().c_str()), Nc::eOk) << QString::fromStdWString(db.lastFileError()).toStdString();
        const std::vector<std::wstring> read = modelSpaceTexts(db);
        const QString escapesDecoded = codec->toUnicode(escapes)
                                           .replace(QStringLiteral("\\U+0416"), QStringLiteral("Ж"))
                                           .replace(QStringLiteral("\\U+0436"), QStringLiteral("ж"));
        const std::vector<std::wstring> expected = {codec->toUnicode(everyByte).toStdWString(), escapesDecoded.toStdWString()};
        EXPECT_EQ(read, expected);
    }
}

// A file that names no code page is read in the one its bytes suggest, and the save repeats its
// names (a block's name in its record, its definition and again in its definition's own group,
// a layer's in each record on it): the saved file suggests the same code page, its texts read as
// they were and a second save gives the same bytes. The same for UTF-8, which a later version is
// written in whatever its bytes suggest.
TEST_F(DxfAsRead, TheCodePageOfTextsStaysAsGuessedFromSaveToSave)
{
    struct Case {
        const char* what;
        const char* codec;
        QByteArray header;
        QString layer, block, text;
        int inserts;
        bool textNamesARecord;   // the block holds a record of that type instead of a text
    };
    const QByteArray r2000 = "  9\n$ACADVER\n  1\nAC1015\n", r12 = "  9\n$ACADVER\n  1\nAC1009\n";
    const Case cases[] = {
        {"Windows-1251, a block of capitals", "Windows-1251", r2000, QStringLiteral("Слой"), QStringLiteral("УЗЕЛ"),
         QStringLiteral("Текст"), 6, false},
        {"Windows-1251, layers of capitals", "Windows-1251", r2000, QStringLiteral("СТЕНЫ"), QStringLiteral("Узел"),
         QStringLiteral("Текст примечания"), 6, false},
        {"Windows-1251 without a version", "Windows-1251", {}, QStringLiteral("Слой"), QStringLiteral("УЗЕЛ"),
         QStringLiteral("Текст"), 6, false},
        // Written with its name in its record and twice in its definition, a block named of
        // Windows-1251's small letters outweighed the capitals of the text.
        {"Windows-1252, a block of small letters", "Windows-1252", r2000, QStringLiteral("0"), QStringLiteral("àé"),
         QStringLiteral("ÄÖ"), 0, false},
        {"Windows-1252, a layer of capitals", "Windows-1252", r2000, QStringLiteral("ÄÖÜ"), QStringLiteral("àé"),
         QStringLiteral("Grüße"), 6, false},
        {"Windows-1252 among escapes", "Windows-1252", "  9\n$ACADVER\n  1\nAC1018\n", QStringLiteral("ΛΑΓΕΡÄÜÖ"),
         QStringLiteral("ÄÜÖ"), QStringLiteral("Straße"), 6, false},
        {"UTF-8 in R12", "UTF-8", r12, QStringLiteral("Слой"), QStringLiteral("УЗЕЛ"), QStringLiteral("Текст"), 6, false},
        {"UTF-8 of a later version", "UTF-8", "  9\n$ACADVER\n  1\nAC1024\n", QStringLiteral("ÄÖÜ"), QStringLiteral("àé"),
         QStringLiteral("Текст"), 6, false},
        // An R12 block named of two bytes of Windows-1251's small letters, beside a record of a type
        // named of two others: written with its name a second time, it made them more than half.
        {"R12 block beside a record of no known type", "Windows-1252", r12, QStringLiteral("0"), QStringLiteral("ÿÿ"),
         QStringLiteral("M§§"), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTextCodec* codec = QTextCodec::codecForName(c.codec);
        ASSERT_TRUE(codec);
        // Characters outside the code page escaped, as the format has it.
        auto bytes = [&](const QString& s) {
            QByteArray out;
            for (const QChar ch : s)
                out += codec->canEncode(ch) ? codec->fromUnicode(ch) : QStringLiteral("\\U+%1").arg(ch.unicode(), 4, 16, QChar('0')).toUpper().toLatin1();
            return out;
        };
        const QByteArray layer = bytes(c.layer), block = bytes(c.block), text = bytes(c.text);
        const QByteArray textOnLayer = "  0\nTEXT\n  8\n" + layer + "\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n  1\n" + text + "\n";
        QByteArray entities = c.textNamesARecord ? QByteArray() : textOnLayer;
        for (int k = 0; k < c.inserts; ++k)
            entities += "  0\nINSERT\n  8\n" + layer + "\n  2\n" + block + "\n 10\n" + QByteArray::number(k) + ".0\n 20\n0.0\n 30\n0.0\n";
        const QByteArray drawing = (c.header.isEmpty() ? QByteArray() : section("HEADER", c.header))
                                 + section("TABLES", "  0\nTABLE\n  2\nLAYER\n 70\n1\n  0\nLAYER\n  2\n" + layer
                                                         + "\n 70\n0\n 62\n7\n  6\nCONTINUOUS\n  0\nENDTAB\n")
                                 + section("BLOCKS", "  0\nBLOCK\n  8\n0\n  2\n" + block + "\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                                                         + (c.textNamesARecord ? "  0\n" + text + "\n" : textOnLayer)
                                                         + "  0\nENDBLK\n  8\n0\n")
                                 + section("ENTITIES", entities) + "  0\nEOF\n";
        // The layers' and blocks' names, and the layer and the text or block of each entity.
        auto names = [](NcDbDatabase& db) {
            std::vector<std::wstring> all;
            NcDbObjectPointer<NcDbLayerTable> layers(db.layerTableId(), NcDb::kForRead);
            for (const NcDbObjectId& id : layers->recordIds())
                all.push_back(NcDbObjectPointer<NcDbLayerTableRecord>(id, NcDb::kForRead)->getName());
            NcDbObjectPointer<NcDbBlockTable> blocks(db.blockTableId(), NcDb::kForRead);
            for (const NcDbObjectId& blockId : blocks->recordIds()) {
                NcDbObjectPointer<NcDbBlockTableRecord> b(blockId, NcDb::kForRead);
                all.push_back(b->getName());
                for (const NcDbObjectId& id : b->entityIds()) {
                    NcDbObjectPointer<NcDbEntity> entity(id, NcDb::kForRead);
                    if (const auto* t = NcDbText::cast(entity.object()))
                        all.push_back(t->layer() + L" " + t->textString());
                    else if (const auto* insert = NcDbBlockReference::cast(entity.object()))
                        all.push_back(insert->layer() + L" "
                                      + NcDbObjectPointer<NcDbBlockTableRecord>(insert->blockTableRecord(), NcDb::kForRead)->getName());
                }
            }
            return all;
        };
        NcDbDatabase db(false, true);
        const auto saved = openAndSave(drawing, db);
        if (!saved)
            continue;
        const std::vector<std::wstring> read = names(db);
        QStringList expected = {c.layer, c.block};
        if (!c.textNamesARecord)
            expected << c.layer + " " + c.text;
        if (c.inserts > 0)
            expected << c.layer + " " + c.block;
        for (const QString& name : expected)
            EXPECT_NE(std::find(read.begin(), read.end(), name.toStdWString()), read.end()) << name.toStdString();
        EXPECT_EQ(variable(*saved, "$DWGCODEPAGE"), QByteArray());
        // The name written where read (and again in a later version's block record).
        EXPECT_GE(saved->count("\n" + block + "\n"), c.inserts + 1) << saved->toStdString();

        NcDbDatabase again(false, true);
        const auto second = openAndSave(*saved, again, "again");
        if (!second)
            continue;
        EXPECT_EQ(names(again), read);
        EXPECT_EQ(second->toStdString(), saved->toStdString());
        NcDbDatabase third(false, true);
        ASSERT_EQ(third.readDwgFile(path("again.saved.dxf").toStdWString().c_str()), Nc::eOk);
        EXPECT_EQ(names(third), read);
    }
}

// The code page is the one the whole file suggests, told while the file is read: a file longer
// than the reader's first piece whose start suggests another (texts of Windows-1252's capitals,
// the last one of Windows-1251's small letters) is read in the whole's, its digest that of its
// bytes (a save to the file finds it unchanged).
TEST_F(DxfAsRead, TheCodePageIsTheWholeFilesWhereItsStartSuggestsAnother)
{
    QTextCodec* cp1251 = QTextCodec::codecForName("Windows-1251");
    ASSERT_TRUE(cp1251);
    const QByteArray capitals = "\xC4\xD6\xDC", small = "\xEF\xF0\xE8\xE2\xE5\xF2";
    auto text = [](const QByteArray& value) {
        return "  0\nTEXT\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n  1\n" + value + "\n";
    };
    QByteArray entities;
    while (entities.size() < 3 << 20)
        entities += text(capitals);
    entities += text(small);
    const QString file = path("large.dxf");
    ASSERT_TRUE(write(file, section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n") + section("ENTITIES", entities) + "  0\nEOF\n"));
    NcDbDatabase db(false, true);
    ASSERT_EQ(db.readDwgFile(file.toStdWString().c_str()), Nc::eOk) << QString::fromStdWString(db.lastFileError()).toStdString();
    const std::vector<std::wstring> texts = modelSpaceTexts(db);
    ASSERT_GT(texts.size(), 2u);
    EXPECT_EQ(texts.front(), cp1251->toUnicode(capitals).toStdWString());
    EXPECT_EQ(texts.back(), cp1251->toUnicode(small).toStdWString());
    EXPECT_EQ(db.saveAs(file.toStdWString().c_str()), Nc::eOk) << QString::fromStdWString(db.lastFileError()).toStdString();
}

// Where the text a save writes suggests another code page than the one its file was read in (the
// save left out bytes that steered the guess, or a text given since is of bytes that suggest
// another), the saved header names the code page it is written in (a save of every byte read names
// none): read again, every block keeps its name and its entities, the texts stay as they were, and a
// second save gives the same bytes.
TEST_F(DxfAsRead, ASaveThatWouldBeGuessedOtherwiseNamesItsCodePage)
{
    struct Case {
        const char* what;
        QByteArray drawing;
        std::function<void(NcDbDatabase&)> change;
        QByteArray named;   // the code page the saved header names
    };
    auto setText = [](const wchar_t* text) {
        return [text](NcDbDatabase& db) {
            NcDbObjectPointer<NcDbBlockTableRecord> model(db.modelSpaceId(), NcDb::kForRead);
            for (const NcDbObjectId& id : model->entityIds()) {
                NcDbObjectPointer<NcDbText> t(id, NcDb::kForWrite);
                if (t.openStatus() == Nc::eOk)
                    t->setTextString(text);
            }
        };
    };
    auto withText = [](const QByteArray& text) {
        return section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n")
             + section("ENTITIES", "  0\nTEXT\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n  1\n" + text + "\n")
             + "  0\nEOF\n";
    };
    const QByteArray smallCyrillic = QTextCodec::codecForName("Windows-1251")->fromUnicode(QStringLiteral("текст"));
    const Case cases[] = {
        // An attribute definition outside any block, its subclass marker of bytes beyond ASCII; a
        // block "1" holding a record of a type so named; a block named by the byte 0xFF: every byte
        // given back as read, the save is guessed alike and names none.
        {"bytes given back", readAll(QStringLiteral(VELKA_SOURCE_DIR "/fuzz/seeds/attribute-outside-blocks-and-names-in-guessed-code-page.dxf")),
         {}, {}},
        {"a text given since in an ASCII drawing, of Windows-1252's small letters", withText("abc"), setText(L"\u00e0\u00e9"), "ANSI_1252"},
        {"a text given since in a Windows-1251 drawing, of capitals", withText(smallCyrillic), setText(L"\u0416\u0416\u0416"), "ANSI_1251"},
    };
    // By the blocks' names, the type and text of each entity of each. (A file of blocks after its
    // entities, saved with its blocks first, lists the blocks the spaces' definitions did not name
    // in another order.)
    auto contents = [](NcDbDatabase& db) {
        std::map<std::wstring, std::vector<std::wstring>> all;
        NcDbObjectPointer<NcDbBlockTable> blocks(db.blockTableId(), NcDb::kForRead);
        for (const NcDbObjectId& blockId : blocks->recordIds()) {
            NcDbObjectPointer<NcDbBlockTableRecord> b(blockId, NcDb::kForRead);
            std::vector<std::wstring>& held = all[b->getName()];
            for (const NcDbObjectId& id : b->entityIds()) {
                NcDbObjectPointer<NcDbEntity> entity(id, NcDb::kForRead);
                const auto* t = NcDbText::cast(entity.object());
                held.push_back(std::wstring(entity->isA()->name()) + L" " + (t ? t->textString() : std::wstring()));
            }
        }
        return all;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.drawing.isEmpty());
        ASSERT_TRUE(write(path("drawing.dxf"), c.drawing));
        NcDbDatabase db(false, true);
        ASSERT_EQ(db.readDwgFile(path("drawing.dxf").toStdWString().c_str()), Nc::eOk) << QString::fromStdWString(db.lastFileError()).toStdString();
        if (c.change)
            c.change(db);
        const QByteArray saved = saveAndRead(db, "drawing.saved.dxf");
        EXPECT_EQ(variable(saved, "$DWGCODEPAGE"), c.named) << saved.toStdString();

        NcDbDatabase again(false, true);
        ASSERT_EQ(again.readDwgFile(path("drawing.saved.dxf").toStdWString().c_str()), Nc::eOk)
            << QString::fromStdWString(again.lastFileError()).toStdString();
        EXPECT_EQ(contents(again), contents(db));
        EXPECT_EQ(saveAndRead(again, "again.saved.dxf").toStdString(), saved.toStdString());
    }
}

// An R12 file naming the paper space's block by its later name in another case ("*paPer_Space")
// gives the paper space, which the save names "$PAPER_SPACE": read back, the same blocks by the
// same names hold the same entities.
TEST_F(DxfAsRead, AnR12SpaceBlockOfItsLaterNameInAnotherCaseIsTheSpace)
{
    const QByteArray text = section("BLOCKS", "  0\nBLOCK\n  2\n*paPer_Space\n 10\n0.0\n 20\n0.0\n"
                                              "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 11\n1.0\n 21\n1.0\n  0\nENDBLK\n")
                          + "  0\nEOF\n";
    auto blocks = [](NcDbDatabase& db) {
        std::vector<std::wstring> all;
        NcDbObjectPointer<NcDbBlockTable> table(db.blockTableId(), NcDb::kForRead);
        for (const NcDbObjectId& blockId : table->recordIds()) {
            NcDbObjectPointer<NcDbBlockTableRecord> b(blockId, NcDb::kForRead);
            all.push_back(b->getName() + L" " + std::to_wstring(b->entityIds().size()));
        }
        std::sort(all.begin(), all.end());
        return all;
    };
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    EXPECT_EQ(blocks(db), (std::vector<std::wstring>{L"*Model_Space 0", L"*Paper_Space 1"}));
    EXPECT_TRUE(saved->contains("\n$PAPER_SPACE\n")) << saved->toStdString();
    NcDbDatabase again(false, true);
    ASSERT_EQ(again.readDwgFile(path("drawing.saved.dxf").toStdWString().c_str()), Nc::eOk);
    EXPECT_EQ(blocks(again), blocks(db));
}

// A drawing read from an R12 file is saved as R12: without what the version lacks (subclass
// markers, owners, block records, classes, objects) or the file lacked (blocks), the polyline the
// user drew written as R12's polyline with its vertices, without handles as the file was read, and
// the same bytes at the next save. One that now holds what R12 has no form for (a multi-line text) is saved as the
// later version, with handles, losing nothing.
TEST_F(DxfAsRead, AnR12DrawingIsSavedAsR12)
{
    const QByteArray r12 = section("HEADER", "  9\n$ACADVER\n  1\nAC1009\n")
                         + section("ENTITIES", "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n0.0\n")
                         + "  0\nEOF\n";
    ASSERT_TRUE(write(path("r12.dxf"), r12));
    auto append = [](NcDbDatabase& db, NcDbEntity* entity) {
        NcDbBlockTableRecord* ms = nullptr;
        ASSERT_EQ(ncdbOpenNcDbObject(ms, db.modelSpaceId(), NcDb::kForWrite), Nc::eOk);
        NcDbObjectId id;
        EXPECT_EQ(ms->appendNcDbEntity(id, entity), Nc::eOk);
        entity->close();
        ms->close();
    };
    auto saved = [&](NcDbDatabase& db, const QString& name) {
        EXPECT_EQ(db.saveAs(path(name).toStdWString().c_str()), Nc::eOk) << QString::fromStdWString(db.lastFileError()).toStdString();
        return readAll(path(name));
    };
    NcDbDatabase db(false, true);
    ASSERT_EQ(db.readDwgFile(path("r12.dxf").toStdWString().c_str()), Nc::eOk);
    auto* pl = new NcDbPolyline;
    pl->addVertexAt(0, NcGePoint2d(0, 0), 0.5);
    pl->addVertexAt(1, NcGePoint2d(10, 0));
    pl->addVertexAt(2, NcGePoint2d(10, 10));
    pl->setClosed(true);
    append(db, pl);
    const QByteArray first = saved(db, "first.dxf");
    EXPECT_EQ(variable(first, "$ACADVER"), "AC1009");
    // Nor the spaces' blocks the file lacked, which R12 does not need (an R12 file's space blocks
    // keep their R12 names: see AnR12SpaceBlockOfItsLaterNameInAnotherCaseIsTheSpace).
    for (const char* lacking : {"\nCLASSES\n", "\nOBJECTS\n", "\nBLOCK_RECORD\n", "\nLWPOLYLINE\n", "*Model_Space", "$HANDLING",
                                "$HANDSEED", "\n  5\n", "\nBLOCKS\n", "$MODEL_SPACE"})
        EXPECT_FALSE(first.contains(lacking)) << lacking;
    const QList<QByteArray> lines = first.split('\n');
    for (int i = 0; i + 1 < lines.size(); i += 2)   // no subclass marker, no owner
        EXPECT_TRUE(lines[i].trimmed() != "100" && lines[i].trimmed() != "330") << "line " << i + 1;
    EXPECT_TRUE(first.contains("\nPOLYLINE\n"));
    EXPECT_EQ(first.count("\nVERTEX\n"), 3);
    EXPECT_TRUE(first.contains(" 42\n0.5\n"));   // the first vertex's bulge

    NcDbDatabase again(false, true);
    ASSERT_EQ(again.readDwgFile(path("first.dxf").toStdWString().c_str()), Nc::eOk);
    EXPECT_EQ(saved(again, "second.dxf").toStdString(), first.toStdString());

    auto* mtext = new NcDbMText;
    mtext->setContents(L"строка");
    append(again, mtext);
    const QByteArray later = saved(again, "later.dxf");
    EXPECT_EQ(variable(later, "$ACADVER"), "AC1021");
    EXPECT_TRUE(later.contains("\nMTEXT\n"));
    EXPECT_TRUE(later.contains("\n  5\n") && later.contains("$HANDSEED")) << later.toStdString();
}

// A light polyline of one width keeps it as the polyline's (group 43), not as its vertices' widths.
TEST_F(DxfAsRead, ALightPolylineOfOneWidthKeepsItAsThePolylines)
{
    const QByteArray text = section("ENTITIES", "  0\nLWPOLYLINE\n  5\n60\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n3\n"
                                                " 70\n0\n 43\n0.18\n 10\n0.0\n 20\n0.0\n 10\n1.0\n 20\n0.0\n 10\n1.0\n 20\n1.0\n")
                          + "  0\nEOF\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    QByteArray entity = saved->mid(saved->indexOf("\nLWPOLYLINE\n"));
    entity.truncate(entity.indexOf("\n  0\n"));
    EXPECT_TRUE(entity.contains("\n 43\n0.18\n")) << entity.toStdString();
    EXPECT_FALSE(entity.contains("\n 40\n")) << entity.toStdString();
    EXPECT_FALSE(entity.contains("\n 41\n")) << entity.toStdString();
}

// Values a file writes out though they are the defaults stay: a multi-line text's extrusion, a block
// reference's rotation and scales (a turn of 360° or -135° as written, not as 0° or 225°), a text's
// rotation, width factor, oblique angle and extrusion, a line's thickness, an attribute definition's
// alignment "left" (72 0); and a block's layer and a blank path as written, in R12 as in later versions
// (a later version's file written without subclass markers comes back without them).
TEST_F(DxfAsRead, DefaultsWrittenOutStay)
{
    const QByteArray block = section("BLOCKS", "  0\nBLOCK\n  8\n0\n  2\nB\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                                               "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n0.0\n"
                                               "  0\nENDBLK\n  8\n0\n");
    // An array of references with its defaults written out.
    const QByteArray array = block + section("ENTITIES", "  0\nINSERT\n  5\n5A\n100\nAcDbEntity\n  8\n0\n100\nAcDbMInsertBlock\n"
                                                         "  2\nB\n 10\n10.0\n 20\n20.0\n 30\n30.0\n 41\n1.0\n 42\n1.0\n 43\n1.0\n"
                                                         " 50\n0.0\n 70\n2\n 71\n2\n 44\n5.0\n 45\n4.0\n210\n0.0\n220\n0.0\n230\n1.0\n");
    const QByteArray blockOnLayer = section("BLOCKS", "  0\nBLOCK\n  8\nMARKS\n  2\nB\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                                                      "  3\nB\n  1\n \n  0\nENDBLK\n  8\nMARKS\n");
    const QByteArray text = "  0\nTEXT\n  5\n59\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0\n 20\n18200\n 30\n0\n 40\n50\n"
                            "  1\nV-BEDTABLE\n 50\n0\n 41\n1\n 51\n0\n  7\nStandard\n210\n0\n220\n0\n230\n1\n100\nAcDbText\n";
    auto reference = [](const char* groups) {
        return QByteArray("  0\nINSERT\n  5\n58\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n  2\nB\n"
                          " 10\n7.0\n 20\n6.5\n 30\n0.0\n") + groups;
    };
    const std::pair<QByteArray, QByteArray> cases[] = {
        {section("ENTITIES", "  0\nMTEXT\n  5\n55\n100\nAcDbEntity\n  8\n0\n100\nAcDbMText\n 10\n1.0\n 20\n2.0\n 30\n0.0\n"
                             " 40\n2.0\n 41\n3.0\n 71\n1\n  1\nNC\n  7\nStandard\n210\n0\n220\n0\n230\n1\n 50\n0\n"),
         "\n210\n0\n220\n0\n230\n1\n"},
        {block + section("ENTITIES", "  0\nINSERT\n  5\n58\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n  2\nB\n"
                                     " 10\n7.0\n 20\n6.5\n 30\n0.0\n 50\n0\n"),
         "\n 50\n0\n"},
        {section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n") + section("ENTITIES", text),
         "\n  1\nV-BEDTABLE\n 50\n0\n 41\n1\n 51\n0\n  7\nStandard\n210\n0\n220\n0\n230\n1\n100\nAcDbText\n"},
        {section("ENTITIES", text), "\n  1\nV-BEDTABLE\n 50\n0\n 41\n1\n 51\n0\n  7\nStandard\n210\n0\n220\n0\n230\n1\n"},   // R12's, without a version
        {array,
         "\n 10\n10.0\n 20\n20.0\n 30\n30.0\n 41\n1.0\n 42\n1.0\n 43\n1.0\n 50\n0.0\n"},
        {array,
         "\n210\n0.0\n220\n0.0\n230\n1.0\n"},
        {section("ENTITIES", "  0\nLWPOLYLINE\n  5\n5B\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n2\n 70\n0\n"
                             " 38\n0.0\n 10\n0.0\n 20\n0.0\n 10\n4.0\n 20\n0.0\n"),
         "\n 38\n0.0\n"},
        {section("ENTITIES", "  0\nLINE\n  5\n5D\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n165\n 20\n0\n 30\n0\n"
                             " 11\n165\n 21\n340\n 31\n0\n210\n0\n220\n0\n230\n1\n"),
         "\n210\n0\n220\n0\n230\n1\n"},
        {section("ENTITIES", "  0\nCIRCLE\n  5\n5C\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n 10\n1.500\n 20\n2\n 30\n0\n"
                             " 40\n0.5\n210\n0.0\n220\n0.0\n230\n1.0\n"),
         "\n 10\n1.500\n 20\n2\n 30\n0\n 40\n0.5\n210\n0.0\n220\n0.0\n230\n1.0\n"},
        {block + section("ENTITIES", reference(" 41\n1.0\n 42\n-1.0\n 43\n1.0\n 50\n360.0\n")),
         "\n 41\n1.0\n 42\n-1.0\n 43\n1.0\n 50\n360.0\n"},
        {block + section("ENTITIES", reference(" 50\n-135.0\n")), "\n 50\n-135.0\n"},
        {section("ENTITIES", "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 11\n5.0\n 21\n0.0\n 39\n0\n 62\n0\n"),
         "\n 39\n0\n"},
        {section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n") + blockOnLayer,   // without markers, as read
         "\n  8\nMARKS\n  2\nB\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\nB\n  1\n \n"},
        {blockOnLayer, "\n  8\nMARKS\n  2\nB\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\nB\n  1\n \n"},   // R12's, without a version
        {section("ENTITIES", "  0\nATTDEF\n  5\n5A\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                             " 40\n1.0\n  1\nv\n 72\n0\n100\nAcDbAttributeDefinition\n  3\nP\n  2\nTAG\n 70\n0\n"),
         "\n  1\nv\n 72\n0\n"},
    };
    for (const auto& [entities, kept] : cases) {
        SCOPED_TRACE(kept.constData());
        NcDbDatabase db(false, true);
        const auto saved = openAndSave(entities + "  0\nEOF\n", db);
        ASSERT_TRUE(saved);
        EXPECT_TRUE(saved->contains(kept)) << saved->toStdString();
    }
}

// A line type read without its description and pattern, and a block record without flags, are
// written back without them, as read; line types the host adds have them.
TEST_F(DxfAsRead, TableRecordsKeepTheGroupsTheyLacked)
{
    const QByteArray tables = section(
        "TABLES", "  0\nTABLE\n  2\nLTYPE\n  5\n5\n100\nAcDbSymbolTable\n 70\n1\n"
                  "  0\nLTYPE\n  5\n31\n100\nAcDbSymbolTableRecord\n100\nAcDbLinetypeTableRecord\n  2\nDOT\n 70\n0\n"
                  "  0\nENDTAB\n"
                  "  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n1\n100\nAcDbSymbolTable\n 70\n1\n"
                  "  0\nBLOCK_RECORD\n  5\n1F\n330\n1\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n"
                  "  2\n*Model_Space\n"
                  "  0\nENDTAB\n");
    const QByteArray text = section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n") + tables + section("ENTITIES", line("30"))
                          + "  0\nEOF\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->contains("\n  2\nDOT\n 70\n0\n  0\n")) << saved->toStdString();
    EXPECT_TRUE(saved->contains("\n  2\n*Model_Space\n  0\n")) << saved->toStdString();
    EXPECT_FALSE(saved->contains("\n  2\nByBlock\n")) << saved->toStdString();   // added once a line names it

    NcDbDatabase again(false, true);
    const auto savedAgain = openAndSave(*saved, again, "again");
    ASSERT_TRUE(savedAgain);
    EXPECT_EQ(savedAgain->toStdString(), saved->toStdString());

    NcDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(ncdbOpenNcDbObject(space, db.modelSpaceId(), NcDb::kForWrite), Nc::eOk);
    auto* drawn = new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(5, 5, 0));
    space->appendNcDbEntity(drawn);
    EXPECT_EQ(drawn->setLinetype(L"ByBlock"), Nc::eOk);
    drawn->close();
    space->close();
    const QByteArray added = saveAndRead(db, "added.dxf");
    EXPECT_TRUE(added.contains("\n  2\nByBlock\n 70\n0\n  3\n\n 72\n65\n 73\n0\n 40\n0.0\n")) << added.toStdString();
}

// OPEN, SAVEAS, OPEN, SAVEAS: the second save gives the bytes of the first.
TEST_F(DxfAsRead, ASavedDrawingSavedAgainGivesTheSameBytes)
{
    const QByteArray polyline = "  0\nPOLYLINE\n  8\n0\n 66\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n1\n"
                                "  0\nVERTEX\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                                "  0\nVERTEX\n  8\n0\n 10\n5.0\n 20\n5.0\n 30\n0.0\n"
                                "  0\nSEQEND\n  8\n0\n";
    const QByteArray arc = "  0\nARC\n  5\n4D\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n 10\n7\n 20\n0\n 40\n8\n"
                           "100\nAcDbArc\n 50\n100.003831841\n 51\n129.97980548\n";
    // From nought degrees, and to a nought some program wrote with a sign.
    const QByteArray noughts = "  0\nARC\n  5\n4E\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n 10\n7.0\n 20\n0.0\n 40\n8.0\n"
                               "100\nAcDbArc\n 50\n0.0\n 51\n90.0\n"
                               "  0\nARC\n  5\n4F\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n 10\n7.0\n 20\n0.0\n 40\n8.0\n"
                               "100\nAcDbArc\n 50\n270.0\n 51\n-0.0\n";
    const std::pair<const char*, QByteArray> cases[] = {
        {"R12 without handles", section("HEADER", "  9\n$ACADVER\n  1\nAC1009\n") + section("ENTITIES", polyline) + "  0\nEOF\n"},
        {"DXF 2000 in a code page", section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n  9\n$DWGCODEPAGE\n  3\nANSI_1251\n")
                                        + section("ENTITIES", line("30") + polyline) + "  0\nEOF\n"},
        {"no header", section("ENTITIES", line("30", " 62\n250\n420\n13158450\n") + polyline) + "  0\nEOF\n"},
        // Degrees whose radians times 180 / pi give other degrees (100.00383184100001), which
        // read again give other radians, and the arc's extents (its start's height) change.
        {"an arc's angles", section("HEADER", "  9\n$ACADVER\n  1\nAC1018\n") + section("ENTITIES", arc + noughts) + "  0\nEOF\n"},
        // Points in the entities' own planes: into the world and back their last digits would change.
        {"entities in planes of their own",
         section("HEADER", "  9\n$ACADVER\n  1\nAC1009\n")
             + section("BLOCKS", "  0\nBLOCK\n  8\n0\n  2\nB\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                                 "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n0.0\n"
                                 "  0\nENDBLK\n  8\n0\n")
             + section("ENTITIES", "  0\nCIRCLE\n  8\n0\n 10\n2.399999999999999\n 20\n0.0\n 30\n-0.0000000000000005\n 40\n0.4\n"
                                   "210\n-0.0000000000000002\n220\n-1.0\n230\n-0.0000000000000002\n"
                                   "  0\nARC\n  8\n0\n 10\n650.0541823996996\n 20\n347.5909732684974\n 30\n0.0\n"
                                   " 40\n0.76\n 50\n338.9\n 51\n355.1\n210\n0.0\n220\n0.0\n230\n-1.0\n"
                                   "  0\nINSERT\n  8\n0\n  2\nB\n 10\n-100.0\n 20\n300.0\n 30\n200.0\n 50\n90.0\n"
                                   "210\n0.0\n220\n1.0\n230\n0.0\n"
                                   "  0\nPOLYLINE\n  8\n0\n 66\n1\n 10\n0.0\n 20\n0.0\n 30\n3.5664234640548771\n"
                                   "210\n0.0207461631753607\n220\n0.3239633267477399\n230\n0.9458421430852181\n"
                                   "  0\nVERTEX\n  8\n0\n 10\n-6.255607057780904\n 20\n-5.5557016588601824\n 30\n3.5664234640548771\n"
                                   "  0\nVERTEX\n  8\n0\n 10\n-6.8894483644561921\n 20\n-5.5727095362190537\n 30\n3.5664234640548771\n"
                                   "  0\nSEQEND\n  8\n0\n")
             + "  0\nEOF\n"},
        {"a hatch in a tilted plane",
         section("ENTITIES", "  0\nHATCH\n  5\n1DB\n100\nAcDbEntity\n  8\n0\n100\nAcDbHatch\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                             "210\n0.8660254037844389\n220\n0.0\n230\n-0.4999999999999999\n  2\nSOLID\n 70\n1\n 71\n0\n 91\n1\n"
                             " 92\n2\n 72\n0\n 73\n1\n 93\n3\n 10\n8.0\n 20\n-8.0\n 10\n9.0\n 20\n-9.0\n 10\n9.0\n 20\n-8.0\n"
                             " 97\n0\n 75\n0\n 76\n1\n 98\n0\n")
             + "  0\nEOF\n"},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        NcDbDatabase first(false, true), second(false, true);
        const auto saved = openAndSave(text, first, "first");
        if (!saved)
            continue;
        if (text.contains(arc)) {
            EXPECT_TRUE(saved->contains(" 50\n100.003831841\n 51\n129.97980548\n")) << saved->toStdString();
        }
        if (text.contains(noughts)) {
            EXPECT_TRUE(saved->contains(" 50\n0.0\n 51\n90.0\n")) << saved->toStdString();
            EXPECT_TRUE(saved->contains(" 50\n270.0\n 51\n-0.0\n")) << saved->toStdString();
        }
        const auto again = openAndSave(*saved, second, "second");
        if (again) {
            EXPECT_EQ(again->toStdString(), saved->toStdString());
        }
        if (text.contains("\nHATCH\n")) {   // the extrusion as the file wrote it
            EXPECT_TRUE(saved->contains("\n210\n0.8660254037844389\n220\n0.0\n230\n-0.4999999999999999\n"));
        }
        if (text.contains("\nCIRCLE\n")) {   // the points as the file wrote them
            for (const char* point : {"\n 10\n2.399999999999999\n 20\n0.0\n 30\n-0.0000000000000005\n",
                                      "\n 10\n650.0541823996996\n 20\n347.5909732684974\n 30\n0.0\n",
                                      "\n 10\n-100.0\n 20\n300.0\n 30\n200.0\n",
                                      "\n 10\n-6.255607057780904\n 20\n-5.555701658860182"})
                EXPECT_TRUE(saved->contains(point)) << point;
        }
    }
}

// A text is written back with its escapes as the file wrote them ("\U+041c", not "\U+041C"), a
// multi-line text's split between its chunks too; once edited, it is written as the host writes it.
TEST_F(DxfAsRead, EscapesInTextsStayAsWritten)
{
    const QByteArray header = section("HEADER", "  9\n$ACADVER\n  1\nAC1018\n  9\n$DWGCODEPAGE\n  3\nANSI_1252\n");
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"  0\nTEXT\n  5\n50\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n"
         "  1\n\\U+041c\\U+0438\\U+0440 \\U+00e4\n100\nAcDbText\n",
         "\n  1\n\\U+041c\\U+0438\\U+0440 \\U+00e4\n"},
        {"  0\nMTEXT\n  5\n51\n100\nAcDbEntity\n  8\n0\n100\nAcDbMText\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n 41\n0.0\n"
         " 71\n1\n  3\n\\U+0440\\U+0430\\U+0437\\U\n  1\n+043c\\U+0435\\P\\U+0440\n",
         "\n  3\n\\U+0440\\U+0430\\U+0437\\U\n  1\n+043c\\U+0435\\P\\U+0440\n"},
    };
    for (const auto& [entity, kept] : cases) {
        SCOPED_TRACE(kept.constData());
        NcDbDatabase db(false, true);
        const auto saved = openAndSave(header + section("ENTITIES", entity) + "  0\nEOF\n", db);
        ASSERT_TRUE(saved);
        EXPECT_TRUE(saved->contains(kept)) << saved->toStdString();

        NcDbEntity* edited = nullptr;
        for (std::size_t i = 0; i < db.objectCount() && !edited; ++i)
            if (NcDbText::cast(db.objectAt(i)) || NcDbMText::cast(db.objectAt(i))) {
                ASSERT_EQ(ncdbOpenNcDbObject(edited, db.objectAt(i)->objectId(), NcDb::kForWrite), Nc::eOk);
            }
        ASSERT_NE(edited, nullptr);
        if (auto* t = NcDbText::cast(edited))
            t->setTextString(L"Мир");
        else
            NcDbMText::cast(edited)->setContents(L"Мир");
        edited->close();
        const QByteArray again = saveAndRead(db, "edited.dxf");
        EXPECT_TRUE(again.contains("\n  1\n\\U+041C\\U+0438\\U+0440\n")) << again.toStdString();
        EXPECT_FALSE(again.contains("\\U+041c")) << again.toStdString();
    }
}

// A point, extrusion or elevation kept as the file wrote it gives way to the drawing's once the
// entity is moved: what the user changed is written from the drawing.
// A point written as the host writes its numbers is written back from the entity, kept with
// nothing (a drawing of a million marks has three a mark); in a file whose numbers are written
// otherwise, the one written in the host's way is written back as read all the same, and a point
// that alone keeps its subclass (an array of references) keeps it.
TEST_F(DxfAsRead, PointsWrittenAsTheHostWritesStayAsRead)
{
    const QByteArray block = section("BLOCKS", "  0\nBLOCK\n  8\n0\n  2\nB\n 70\n0\n 10\n0\n 20\n0\n 30\n0\n"
                                               "  0\nENDBLK\n  8\n0\n");
    const QByteArray points = "  0\nINSERT\n  5\n58\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n  2\nB\n"
                              " 10\n7.0\n 20\n6.5\n 30\n0.0\n"
                              "  0\nTEXT\n  5\n59\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n1.0\n 20\n2.0\n 30\n0.0\n"
                              " 40\n2.5\n  1\nT\n 72\n1\n 11\n12345.678\n 21\n0.25\n 31\n0.0\n100\nAcDbText\n"
                              "  0\nCIRCLE\n  5\n5A\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n 10\n3.0\n 20\n4.0\n 30\n0.0\n"
                              " 40\n0.5\n";
    auto lines = [](const char* a, const char* b, int count) {
        QByteArray text;
        for (int k = 0; k < count; ++k)
            text += QByteArray("  0\nLINE\n  8\n0\n 10\n") + a + "\n 20\n" + b + "\n 30\n" + a + "\n 11\n" + b + "\n 21\n" + a
                  + "\n 31\n" + b + "\n";
        return text;
    };
    const QByteArray kept[] = {"\n 10\n7.0\n 20\n6.5\n 30\n0.0\n", "\n 10\n1.0\n 20\n2.0\n 30\n0.0\n",
                               "\n 11\n12345.678\n 21\n0.25\n 31\n0.0\n", "\n 10\n3.0\n 20\n4.0\n 30\n0.0\n"};
    const QByteArray styles[] = {
        lines("0.0", "5.0", 1),                                     // the host's
        lines("0", "5", 6),                                         // whole numbers without a point
        lines("1e-005", "2e-006", 2),                               // exponents of three places
        lines("0.3333333333333333", "0.6666666666666666", 2),       // LibreCAD's sixteen decimals
    };
    for (const QByteArray& style : styles) {
        SCOPED_TRACE(style.left(60).constData());
        NcDbDatabase db(false, true);
        const auto saved = openAndSave(block + section("ENTITIES", points + style) + "  0\nEOF\n", db);
        ASSERT_TRUE(saved);
        for (const QByteArray& point : kept)
            EXPECT_TRUE(saved->contains(point)) << point.constData() << saved->toStdString();
        NcDbDatabase again(false, true);
        const auto savedAgain = openAndSave(*saved, again, "again");
        ASSERT_TRUE(savedAgain);
        EXPECT_EQ(savedAgain->toStdString(), saved->toStdString());
        if (&style == &styles[0])
            for (std::size_t i = 0; i < db.objectCount(); ++i)
                if (NcDbEntity::cast(db.objectAt(i))) {
                    EXPECT_TRUE(ncdbKeptGroups(db.objectAt(i)).empty()) << db.objectAt(i)->isA()->name();
                }
    }
    const QByteArray array = section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n") + block
                           + section("ENTITIES", "  0\nINSERT\n  5\n5A\n100\nAcDbEntity\n  8\n0\n100\nAcDbMInsertBlock\n"
                                                 "  2\nB\n 10\n10.0\n 20\n20.0\n 30\n30.0\n");
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(array + "  0\nEOF\n", db);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->contains("\nAcDbMInsertBlock\n  2\nB\n 10\n10.0\n 20\n20.0\n 30\n30.0\n")) << saved->toStdString();
}

// Points written in a form of the file's own (a plan's "0.000", every number of three decimals)
// come back as read, whether the file writes their values so throughout or some also otherwise
// (each record keeping its own form): an entity keeps nothing for them where the file's texts of its
// reals give them back.
TEST_F(DxfAsRead, PointsInTheFilesOwnFormStayAsRead)
{
    const QByteArray points = "  0\nCIRCLE\n  5\n20\n  8\n0\n 10\n412000.500\n 20\n6210000.250\n 30\n0.000\n 40\n0.500\n"
                              "  0\nTEXT\n  5\n21\n  8\n0\n 10\n412003.500\n 20\n6210003.250\n 30\n0.000\n 40\n1.800\n"
                              "  1\nT\n";
    const char* const cases[] = {
        "",
        "  0\nLINE\n  5\n22\n  8\n0\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 11\n3.0\n 21\n4.0\n 31\n0.0\n",   // 0 as "0.0" too
    };
    for (const char* more : cases) {
        SCOPED_TRACE(more);
        NcDbDatabase db(false, true);
        const auto saved = openAndSave(section("ENTITIES", points + more) + "  0\nEOF\n", db);
        ASSERT_TRUE(saved);
        for (const char* point : {"\n 10\n412000.500\n 20\n6210000.250\n 30\n0.000\n",
                                  "\n 10\n412003.500\n 20\n6210003.250\n 30\n0.000\n"})
            EXPECT_TRUE(saved->contains(point)) << point << saved->toStdString();
        for (std::size_t i = 0; i < db.objectCount(); ++i)
            if (NcDbCircle::cast(db.objectAt(i)) || NcDbText::cast(db.objectAt(i))) {
                EXPECT_TRUE(ncdbKeptGroups(db.objectAt(i)).empty()) << db.objectAt(i)->isA()->name();
            }
        NcDbDatabase again(false, true);
        const auto savedAgain = openAndSave(*saved, again, "again");
        ASSERT_TRUE(savedAgain);
        EXPECT_EQ(savedAgain->toStdString(), saved->toStdString());
    }
}

// A plan of many points in a form of its own: their texts, noted as they are read, fill more than
// one block of the reader's store, and every one comes back as read, those of the last block as
// those of the first.
TEST_F(DxfAsRead, ManyPointsInTheFilesOwnFormStayAsRead)
{
    constexpr int kCircles = 30000;
    // 0 written as "0.0" first: the texts "0.000" after it are not what the writer would give,
    // and each circle keeps its point's texts.
    QByteArray circles = "  0\nLINE\n  5\n8000\n  8\n0\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 11\n3.0\n 21\n4.0\n 31\n0.0\n";
    auto pointOf = [](int i) {
        return QByteArray("\n 10\n") + QByteArray::number(i * 7) + ".250\n 20\n" + QByteArray::number(6210000 + i) +
               ".750\n 30\n0.000\n";
    };
    for (int i = 0; i < kCircles; ++i)
        circles += "  0\nCIRCLE\n  5\n" + QByteArray::number(0x100 + i, 16).toUpper() + "\n  8\n0" + pointOf(i) + " 40\n0.500\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(section("ENTITIES", circles) + "  0\nEOF\n", db);
    ASSERT_TRUE(saved);
    // Written in the order read: each looked for after the one before.
    int missing = 0, from = 0;
    for (int i = 0; i < kCircles; ++i) {
        const int at = saved->indexOf(pointOf(i), from);
        missing += at < 0;
        from = at < 0 ? from : at;
    }
    EXPECT_EQ(missing, 0);
    NcDbDatabase again(false, true);
    const auto savedAgain = openAndSave(*saved, again, "again");
    ASSERT_TRUE(savedAgain);
    EXPECT_EQ(savedAgain->toStdString(), saved->toStdString());
}

// Points of which only some groups are written in a form of the file's own, the others as the
// host writes them ("412000.5", "20.0", "-0.25"): each point comes back whole as read, the host's
// texts too, though only the others were noted. The file's form: "0.000" where it wrote 0 as "0.0"
// before, or whole reals without a point ("0", as its radii "2" and heights "1"), its style.
TEST_F(DxfAsRead, PointsPartlyInTheFilesOwnFormStayAsRead)
{
    struct Case {
        const char* what;
        QByteArray before;
        const char* zero;
        const char* whole;
    };
    const Case cases[] = {
        {"0.000 after 0.0", "  0\nLINE\n  5\n22\n  8\n0\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 11\n3.0\n 21\n4.0\n 31\n0.0\n",
         "0.000", "2.0"},
        {"whole reals without a point", "", "0", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray points[] = {
            QByteArray("\n 10\n412000.5\n 20\n6210000.25\n 30\n") + c.zero + "\n",
            QByteArray("\n 10\n20.0\n 20\n-0.25\n 30\n") + c.zero + "\n",
            QByteArray("\n 10\n") + c.zero + "\n 20\n1.5\n 30\n" + c.zero + "\n",
        };
        QByteArray entities = c.before;
        int handle = 0x30;
        for (const QByteArray& point : points) {
            entities += "  0\nCIRCLE\n  5\n" + QByteArray::number(handle++, 16).toUpper() + "\n  8\n0" + point + " 40\n" + c.whole + "\n";
            entities += "  0\nTEXT\n  5\n" + QByteArray::number(handle++, 16).toUpper() + "\n  8\n0" + point + " 40\n" + c.whole + "\n  1\nT\n";
        }
        NcDbDatabase db(false, true);
        const auto saved = openAndSave(section("ENTITIES", entities) + "  0\nEOF\n", db);
        ASSERT_TRUE(saved);
        for (const QByteArray& point : points)
            EXPECT_EQ(saved->count(point), 2) << point.toStdString() << saved->toStdString();
        NcDbDatabase again(false, true);
        const auto savedAgain = openAndSave(*saved, again, "again");
        ASSERT_TRUE(savedAgain);
        EXPECT_EQ(savedAgain->toStdString(), saved->toStdString());
    }
}

TEST_F(DxfAsRead, MovedEntitiesAreWrittenFromTheDrawing)
{
    const QByteArray entities = section(
        "ENTITIES", "  0\nCIRCLE\n  5\n50\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n 10\n2.5\n 20\n-2.5\n 30\n0.0\n 40\n0.75\n"
                    "210\n0.8660254037844389\n220\n0.0\n230\n-0.4999999999999999\n"
                    "  0\nLWPOLYLINE\n  5\n51\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n2\n 70\n0\n 38\n0.0\n"
                    " 10\n0.0\n 20\n0.0\n 10\n4.0\n 20\n0.0\n");
    NcDbDatabase db(false, true);
    ASSERT_TRUE(openAndSave(entities + "  0\nEOF\n", db));
    for (std::size_t i = 0; i < db.objectCount(); ++i) {
        NcDbEntity* ent = nullptr;
        if (!NcDbCircle::cast(db.objectAt(i)) && !NcDbPolyline::cast(db.objectAt(i)))
            continue;
        ASSERT_EQ(ncdbOpenNcDbObject(ent, db.objectAt(i)->objectId(), NcDb::kForWrite), Nc::eOk);
        ent->transformBy(NcGeMatrix3d::translation(NcGeVector3d(0, 0, 5)));
        ent->close();
    }
    const QByteArray moved = saveAndRead(db, "moved.dxf");
    EXPECT_FALSE(moved.contains("\n 10\n2.5\n 20\n-2.5\n 30\n0.0\n")) << moved.toStdString();
    EXPECT_FALSE(moved.contains("\n 38\n0.0\n")) << moved.toStdString();
    EXPECT_TRUE(moved.contains("\n 38\n5")) << moved.toStdString();
}

namespace {

// The record of a written text that starts with these bytes, up to the next record.
QByteArray recordAt(const QByteArray& text, const QByteArray& start)
{
    const int at = text.indexOf(start);
    return at < 0 ? QByteArray() : text.mid(at, text.indexOf("\n  0\n", at + 1) - at);
}

// Opens, saves, opens the saved text and saves it again: the second save must give the same bytes.
void expectSecondSaveSame(const QByteArray& saved, const std::function<std::optional<QByteArray>(const QByteArray&, NcDbDatabase&)>& openAndSave)
{
    NcDbDatabase again(false, true);
    const auto second = openAndSave(saved, again);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->toStdString(), saved.toStdString());
}

// Opens each object of the kind (those the filter takes) for writing, edits it and closes it.
template <class T>
void editEach(NcDbDatabase& db, const std::function<void(T*)>& edit, const std::function<bool(const T*)>& which = {})
{
    for (std::size_t i = 0; i < db.objectCount(); ++i)
        if (const T* found = T::cast(db.objectAt(i)); found && (!which || which(found))) {
            T* opened = nullptr;
            ASSERT_EQ(ncdbOpenNcDbObject(opened, found->objectId(), NcDb::kForWrite), Nc::eOk);
            edit(opened);
            opened->close();
        }
}

} // namespace

// Points a file wrote without their z (10 and 20, no 30) are written so again while z is 0, and
// those it wrote with one keep it; a point moved off the plane gets its z. A text without its style
// (group 7), an attribute definition without its field length (73) and a viewport of the world's
// coordinate system without it (110 to 112, 79, 146) stay without them.
TEST_F(DxfAsRead, GroupsLeftOutStayLeftOut)
{
    const QByteArray flat = "  0\nLINE\n  5\n40\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n0.0\n 20\n0.0\n 11\n2.0\n 21\n2.0\n";
    const QByteArray circle = "  0\nCIRCLE\n  5\n41\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n 10\n2.0\n 20\n3.0\n 40\n1.0\n";
    const QByteArray block = section("BLOCKS", "  0\nBLOCK\n  5\n43\n  8\n0\n  2\nB\n 70\n0\n 10\n0.0\n 20\n0.0\n"
                                               "  0\nENDBLK\n  5\n44\n  8\n0\n");
    const QByteArray texts = "  0\nTEXT\n  5\n45\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0.0\n 20\n0.0\n 40\n1.0\n  1\nT\n"
                             "100\nAcDbText\n"
                             "  0\nATTDEF\n  5\n46\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0.0\n 20\n0.0\n 40\n1.0\n"
                             "  1\nv\n100\nAcDbAttributeDefinition\n  3\nP\n  2\nTAG\n 70\n0\n";
    const QByteArray viewports = section("TABLES", "  0\nTABLE\n  2\nVPORT\n  5\n8\n330\n0\n100\nAcDbSymbolTable\n 70\n1\n"
                                                   "  0\nVPORT\n  5\n29\n330\n8\n100\nAcDbSymbolTableRecord\n"
                                                   "100\nAcDbViewportTableRecord\n  2\n*Active\n 70\n0\n 12\n5.0\n 22\n5.0\n"
                                                   " 40\n10.0\n 41\n1.5\n  0\nENDTAB\n");
    const QByteArray text = viewports + block + section("ENTITIES", flat + circle + line("42") + texts) + "  0\nEOF\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(recordAt(*saved, "LINE\n  5\n40\n").contains("\n 10\n0.0\n 20\n0.0\n 11\n2.0\n 21\n2.0")) << saved->toStdString();
    EXPECT_FALSE(recordAt(*saved, "LINE\n  5\n40\n").contains("\n 30\n")) << saved->toStdString();
    EXPECT_FALSE(recordAt(*saved, "CIRCLE\n  5\n41\n").contains("\n 30\n")) << saved->toStdString();
    EXPECT_FALSE(recordAt(*saved, "BLOCK\n  5\n43\n").contains("\n 30\n")) << saved->toStdString();
    EXPECT_TRUE(recordAt(*saved, "LINE\n  5\n42\n").contains("\n 30\n0.0\n")) << saved->toStdString();
    for (const char* start : {"TEXT\n  5\n45\n", "ATTDEF\n  5\n46\n"}) {
        const QByteArray record = recordAt(*saved, start);
        EXPECT_FALSE(record.isEmpty() || record.contains("\n  7\n") || record.contains("\n 73\n") || record.contains("\n 30\n"))
            << record.toStdString();
    }
    const QByteArray viewport = recordAt(*saved, "VPORT\n  5\n29\n");   // its coordinate system the world's
    EXPECT_FALSE(viewport.isEmpty() || viewport.contains("\n110\n") || viewport.contains("\n 79\n") || viewport.contains("\n146\n"))
        << viewport.toStdString();
    expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });

    editEach<NcDbLine>(
        db, [](NcDbLine* moved) { moved->setEndPoint(NcGePoint3d(2, 2, 2)); },
        [](const NcDbLine* l) { return l->endPoint().x == 2; });
    const QByteArray moved = recordAt(saveAndRead(db, "moved.dxf"), "LINE\n  5\n40\n");
    EXPECT_TRUE(moved.contains("\n 10\n0.0\n 20\n0.0\n 11\n2.0\n 21\n2.0\n 31\n2.0")) << moved.toStdString();
}

// A table's count is the file's, even a wrong one, while the table holds the records read; the
// dimension style table's head keeps its groups. A layer added counts anew.
TEST_F(DxfAsRead, TableCountsStayAsReadUntilTheTableChanges)
{
    const QByteArray tables = section("TABLES",
        "  0\nTABLE\n  2\nLAYER\n  5\n2\n330\n0\n100\nAcDbSymbolTable\n 70\n9\n"
        "  0\nLAYER\n  5\n10\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n  2\n0\n 70\n0\n 62\n7\n  6\nContinuous\n"
        "  0\nENDTAB\n"
        "  0\nTABLE\n  2\nDIMSTYLE\n  5\nA\n330\n0\n100\nAcDbSymbolTable\n 70\n1\n100\nAcDbDimStyleTable\n 71\n1\n340\n27\n"
        "  0\nDIMSTYLE\n105\n27\n330\nA\n100\nAcDbSymbolTableRecord\n100\nAcDbDimStyleTableRecord\n  2\nStandard\n 70\n0\n"
        "  0\nENDTAB\n");
    const QByteArray text = section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n") + tables + section("ENTITIES", line("40"))
                          + "  0\nEOF\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->contains("\n  2\nLAYER\n  5\n2\n330\n0\n100\nAcDbSymbolTable\n 70\n9\n")) << saved->toStdString();
    EXPECT_TRUE(saved->contains("\n  2\nDIMSTYLE\n  5\nA\n330\n0\n100\nAcDbSymbolTable\n 70\n1\n100\nAcDbDimStyleTable\n 71\n1\n340\n27\n"))
        << saved->toStdString();
    expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });

    NcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db.getLayerTable(layers, NcDb::kForWrite), Nc::eOk);
    auto* added = new NcDbLayerTableRecord;
    ASSERT_EQ(added->setName(L"ADDED"), Nc::eOk);
    NcDbObjectId id;
    ASSERT_EQ(layers->add(id, added), Nc::eOk);
    added->close();
    layers->close();
    EXPECT_TRUE(saveAndRead(db, "added.dxf").contains("\n  2\nLAYER\n  5\n2\n330\n0\n100\nAcDbSymbolTable\n 70\n2\n"));
}

// The start and end of the paper space's block keep the owner and the space flag they were read
// with (a library writes the model space's record as their owner, and no flag), the block records
// their lack of flags; a new drawing's have the paper space's own owner and the flag.
TEST_F(DxfAsRead, PaperSpaceBlockKeepsItsOwnerAndSpaceFlag)
{
    const QByteArray tables = section("TABLES",
        "  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n1\n330\n0\n100\nAcDbSymbolTable\n 70\n2\n"
        "  0\nBLOCK_RECORD\n  5\n1F\n330\n1\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n  2\n*Model_Space\n"
        "  0\nBLOCK_RECORD\n  5\n1E\n330\n1\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n  2\n*Paper_Space\n"
        "  0\nENDTAB\n");
    const QByteArray blocks = section("BLOCKS",
        "  0\nBLOCK\n  5\n20\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockBegin\n  2\n*Model_Space\n 70\n0\n"
        " 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\n*Model_Space\n  1\n\n"
        "  0\nENDBLK\n  5\n21\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockEnd\n"
        "  0\nBLOCK\n  5\n1C\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockBegin\n  2\n*Paper_Space\n 70\n0\n"
        " 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\n*Paper_Space\n  1\n\n"
        "  0\nENDBLK\n  5\n1D\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockEnd\n");
    const QByteArray text = section("HEADER", "  9\n$ACADVER\n  1\nAC1021\n") + tables + blocks
                          + section("ENTITIES", line("40")) + "  0\nEOF\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    EXPECT_EQ(recordAt(*saved, "BLOCK\n  5\n1C\n"), "BLOCK\n  5\n1C\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockBegin\n"
                                                    "  2\n*Paper_Space\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\n*Paper_Space\n  1\n");
    EXPECT_EQ(recordAt(*saved, "ENDBLK\n  5\n1D\n"), "ENDBLK\n  5\n1D\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockEnd");
    for (const char* start : {"BLOCK_RECORD\n  5\n1E\n", "BLOCK_RECORD\n  5\n1F\n"})   // read without flags
        EXPECT_FALSE(recordAt(*saved, start).contains("\n 70\n")) << recordAt(*saved, start).toStdString();
    expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });

    NcDbDatabase made(true, true);
    const QByteArray written = saveAndRead(made, "new.dxf");
    const int at = written.indexOf("\n  2\n*Paper_Space\n", written.indexOf("\nBLOCKS\n"));
    ASSERT_GE(at, 0) << written.toStdString();
    const int start = written.lastIndexOf("\n  0\nBLOCK\n", at);
    EXPECT_TRUE(written.mid(start, at - start).contains("\n100\nAcDbEntity\n 67\n1\n"))
        << written.toStdString();
}

// An attribute definition's prompt keeps its escapes as the file wrote them while it is the prompt
// read; a prompt edited is written as the host writes it.
TEST_F(DxfAsRead, PromptEscapesStayAsWritten)
{
    const QByteArray attdef = "  0\nATTDEF\n  5\n50\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                              " 40\n1.0\n  1\nvalue\n100\nAcDbAttributeDefinition\n  3\n\\U+0418\\U+043c\\U+044f %%d\n  2\nNAME\n 70\n0\n";
    const QByteArray text = section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n  9\n$DWGCODEPAGE\n  3\nANSI_1252\n")
                          + section("ENTITIES", attdef) + "  0\nEOF\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->contains("\n  3\n\\U+0418\\U+043c\\U+044f %%d\n  2\nNAME\n")) << saved->toStdString();
    expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });

    editEach<NcDbAttributeDefinition>(db, [](NcDbAttributeDefinition* edited) { edited->setPrompt(L"Имя"); });
    EXPECT_TRUE(saveAndRead(db, "edited.dxf").contains("\n  3\n\\U+0418\\U+043C\\U+044F\n  2\nNAME\n"))
        << readAll(path("edited.dxf")).toStdString();
}

// A version text that is none of R12 or before, though it sorts before R13's ("1234", bytes
// before "AC1021"), does not make the drawing R12: a light polyline stays one.
TEST_F(DxfAsRead, OnlyAnR12VersionIsSavedAsR12)
{
    const QByteArray polyline = "  0\nLWPOLYLINE\n  5\n40\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n2\n 70\n0\n"
                                " 10\n0.0\n 20\n0.0\n 10\n1.0\n 20\n1.0\n";
    for (const QByteArray& version : {QByteArray("1234"), QByteArray("\x01\x01" "AC1021", 8), QByteArray("AC10")}) {
        SCOPED_TRACE(version.toHex().constData());
        NcDbDatabase db(false, true);
        const auto saved = openAndSave(section("HEADER", "  9\n$ACADVER\n  1\n" + version + "\n") + section("ENTITIES", polyline)
                                           + "  0\nEOF\n",
                                       db);
        ASSERT_TRUE(saved);
        EXPECT_FALSE(saved->contains("\nAC1009\n")) << saved->left(200).toStdString();
        EXPECT_TRUE(saved->contains("\nLWPOLYLINE\n")) << saved->toStdString();
    }
}

// A file without a version is of R12, as the format has it, and is saved so: without a version
// again, of a new drawing's header only the handles' variables added where its records had
// handles (one of records without is saved without, as read). R12's records read in R12's form
// are written so; records of later versions (a light polyline, a spline, an ellipse) and R12's
// records in a later form (a line with subclass markers, an arc with an owner and a line weight)
// as read, their owners as written whatever they name. One declaring classes is a later version's.
TEST_F(DxfAsRead, AFileWithoutAVersionIsSavedWithoutOneItsRecordsAsRead)
{
    const QByteArray r12 = "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n5.0\n 21\n0.0\n 31\n0.0\n"
                           "  0\nPOLYLINE\n  8\n0\n 66\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n1\n"
                           "  0\nVERTEX\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                           "  0\nVERTEX\n  8\n0\n 10\n5.0\n 20\n5.0\n 30\n0.0\n"
                           "  0\nSEQEND\n  8\n0\n"
                           "  0\nTEXT\n  8\n0\n 10\n1.0\n 20\n1.0\n 30\n0.0\n 40\n1.0\n  1\nR12\n";
    const QByteArray withTables =
        section("HEADER", "  9\n$INSUNITS\n 70\n4\n")
        + section("TABLES", "  0\nTABLE\n  2\nLAYER\n 70\n1\n  0\nLAYER\n  2\nMARKS\n 70\n0\n 62\n3\n  6\nCONTINUOUS\n  0\nENDTAB\n")
        + section("BLOCKS", "  0\nBLOCK\n  8\nMARKS\n  2\nMARK\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                            "  0\nCIRCLE\n  8\nMARKS\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n0.5\n  0\nENDBLK\n  8\nMARKS\n")
        + section("ENTITIES", r12 + "  0\nINSERT\n  8\nMARKS\n  2\nMARK\n 10\n2.0\n 20\n2.0\n 30\n0.0\n");
    const QByteArray light = "  0\nLWPOLYLINE\n  5\n40\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n2\n 70\n128\n"
                             " 10\n0.0\n 20\n0.0\n 10\n1.0\n 20\n1.0\n";
    const QByteArray weight = "370\n-2\n";
    const QByteArray weighted = "  0\nARC\n  5\n41\n330\n1F\n100\nAcDbEntity\n  8\n0\n" + weight
                              + "100\nAcDbCircle\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n100\nAcDbArc\n 50\n0.0\n 51\n90.0\n";
    const QByteArray spline = "  0\nSPLINE\n  5\n42\n100\nAcDbEntity\n  8\n0\n100\nAcDbSpline\n 70\n8\n 71\n3\n 72\n8\n 73\n4\n 74\n0\n"
                              " 40\n0.0\n 40\n0.0\n 40\n0.0\n 40\n0.0\n 40\n1.0\n 40\n1.0\n 40\n1.0\n 40\n1.0\n"
                              " 10\n0.0\n 20\n0.0\n 30\n0.0\n 10\n1.0\n 20\n2.0\n 30\n0.0\n"
                              " 10\n2.0\n 20\n2.0\n 30\n0.0\n 10\n3.0\n 20\n0.0\n 30\n0.0\n";
    const QByteArray ellipse = "  0\nELLIPSE\n  5\n43\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbEllipse\n"
                               " 10\n10.0\n 20\n10.0\n 30\n0.0\n 11\n2.0\n 21\n0.0\n 31\n0.0\n 40\n0.5\n 41\n0.0\n 42\n6.283185\n";
    // A line as later versions write it, with subclass markers.
    const QByteArray marked = "  0\nLINE\n  5\n44\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n"
                              " 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n";
    // A paper space viewport, its view in R12's extended data.
    const QByteArray viewport = " 67\n1\n  8\nVIEWPORTS\n 10\n5.0\n 20\n5.0\n 30\n0.0\n 40\n8.0\n 41\n6.0\n 68\n1\n 69\n2\n"
                                "1001\nACAD\n1000\nMVIEW\n1002\n{\n1070\n16\n1010\n0.0\n1020\n0.0\n1030\n0.0\n"
                                "1010\n0.0\n1020\n0.0\n1030\n1.0\n1040\n0.0\n1040\n12.0\n1040\n5.0\n1040\n5.0\n1002\n}\n";
    struct Case {
        const char* what;
        QByteArray text;
        std::vector<QByteArray> kept;   // records as read
    };
    const Case cases[] = {
        {"entities of R12 alone", section("ENTITIES", r12), {}},
        {"a header without the version, tables and blocks", withTables, {"\n  9\n$INSUNITS\n 70\n4\n"}},
        {"a light polyline", section("ENTITIES", r12 + light), {light}},
        {"a line weight", section("ENTITIES", r12 + weighted), {weighted}},
        {"a spline and an ellipse", section("ENTITIES", r12 + spline + ellipse), {spline, ellipse}},
        {"subclass markers of R12's records", section("ENTITIES", marked + light), {marked, light}},
        {"a paper space viewport", section("ENTITIES", r12 + "  0\nVIEWPORT\n" + viewport), {viewport}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NcDbDatabase db(false, true);
        const auto saved = openAndSave(c.text + "  0\nEOF\n", db);
        if (!saved)
            continue;
        for (const QByteArray& kept : c.kept)
            EXPECT_TRUE(saved->contains(kept)) << kept.toStdString() << "\n" << saved->toStdString();
        EXPECT_EQ(variable(*saved, "$HANDLING"), c.text.contains("\n  5\n") ? "1" : "") << saved->toStdString();
        for (const char* lacking : {"\n$ACADVER\n", "\nCLASSES\n", "\nOBJECTS\n", "\nBLOCK_RECORD\n", "\n$DWGCODEPAGE\n",
                                    "\n$INSBASE\n", "\n$TILEMODE\n", "\n$CVPORT\n", "\n$UCSORG\n"})
            EXPECT_FALSE(saved->contains(lacking)) << lacking;
        // Owners and subclass markers only where the file gave them.
        EXPECT_EQ(saved->count("\n330\n"), c.text.count("\n330\n")) << saved->toStdString();
        for (const char* type : {"\nLINE\n", "\nPOLYLINE\n", "\nTEXT\n", "\nARC\n"})
            EXPECT_EQ(recordAt(*saved, type).contains("\n100\n"), recordAt(c.text, type).contains("\n100\n"))
                << type << "\n" << saved->toStdString();
        expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });
    }

    // Classes, which R12 has no place for, make it a later version's, its version written.
    const QByteArray classes = section("CLASSES", "  0\nCLASS\n  1\nXRECORD\n  2\nAcDbXrecord\n  3\nObjectDBX Classes\n"
                                                  " 90\n0\n280\n0\n281\n0\n");
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(classes + section("ENTITIES", r12) + "  0\nEOF\n", db);
    ASSERT_TRUE(saved);
    EXPECT_EQ(variable(*saved, "$ACADVER"), "AC1021");
    EXPECT_TRUE(saved->contains("\n  1\nXRECORD\n  2\nAcDbXrecord\n")) << saved->toStdString();
}

// An entity on a layer named in another case than the layer's record keeps the name as written
// (the record keeps its own), a kept one as an interpreted one; one moved to another layer is on
// that layer's name.
TEST_F(DxfAsRead, ALayerNamedInAnotherCaseStaysAsNamed)
{
    const QByteArray tables = section("TABLES", "  0\nTABLE\n  2\nLAYER\n  5\n2\n100\nAcDbSymbolTable\n 70\n1\n"
                                                "  0\nLAYER\n  5\n10\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n"
                                                "  2\nAUXILIARY\n 70\n0\n 62\n7\n  6\nContinuous\n  0\nENDTAB\n");
    const QByteArray ellipse = "  0\nELLIPSE\n  5\n41\n100\nAcDbEntity\n  8\nAuxiliary\n100\nAcDbEllipse\n"
                               " 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n2.0\n 21\n0.0\n 31\n0.0\n 40\n0.5\n 41\n0.0\n 42\n6.283185\n";
    const QByteArray text = section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n") + tables
                          + section("ENTITIES", lineOnLayer("40", "auxiliary") + ellipse + lineOnLayer("42", "AUXILIARY")) + "  0\nEOF\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->contains("\n  2\nAUXILIARY\n")) << saved->toStdString();
    EXPECT_TRUE(recordAt(*saved, "\nLINE\n  5\n40\n").contains("\n  8\nauxiliary\n")) << saved->toStdString();
    EXPECT_TRUE(recordAt(*saved, "\nELLIPSE\n").contains("\n  8\nAuxiliary\n")) << saved->toStdString();
    EXPECT_TRUE(recordAt(*saved, "\nLINE\n  5\n42\n").contains("\n  8\nAUXILIARY\n")) << saved->toStdString();
    expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });

    editEach<NcDbLine>(db, [](NcDbLine* line) { line->setLayer(L"0"); });
    const QByteArray edited = saveAndRead(db, "edited.dxf");
    EXPECT_TRUE(recordAt(edited, "\nLINE\n  5\n40\n").contains("\n  8\n0\n")) << edited.toStdString();
    EXPECT_FALSE(edited.contains("\nauxiliary\n")) << edited.toStdString();
}

// A drawing read from a file without a version, edited: a line moved and one drawn are saved as
// R12 without a version with the rest, with the handles the first save gave them at the next; a
// multi-line text, which R12 has no form for, makes it the later version, its version written.
TEST_F(DxfAsRead, EditsOfADrawingWithoutAVersionAreSavedInItsVersion)
{
    const QByteArray text = section("ENTITIES", "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n5.0\n 21\n0.0\n 31\n0.0\n")
                          + "  0\nEOF\n";
    auto append = [](NcDbDatabase& db, NcDbEntity* entity) {
        NcDbBlockTableRecord* ms = nullptr;
        ASSERT_EQ(ncdbOpenNcDbObject(ms, db.modelSpaceId(), NcDb::kForWrite), Nc::eOk);
        NcDbObjectId id;
        EXPECT_EQ(ms->appendNcDbEntity(id, entity), Nc::eOk);
        entity->close();
        ms->close();
    };
    NcDbDatabase db(false, true);
    ASSERT_TRUE(openAndSave(text, db));
    editEach<NcDbLine>(db, [](NcDbLine* line) { line->transformBy(NcGeMatrix3d::translation(NcGeVector3d(0, 7, 0))); });
    append(db, new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(3, 4, 0)));
    const QByteArray edited = saveAndRead(db, "edited.dxf");
    EXPECT_FALSE(edited.contains("\n$ACADVER\n")) << edited.toStdString();
    EXPECT_FALSE(edited.contains("\n100\nAcDb")) << edited.toStdString();
    EXPECT_EQ(edited.count("\nLINE\n"), 2);
    EXPECT_TRUE(edited.contains("\n 11\n5.0\n 21\n7.0\n")) << edited.toStdString();
    EXPECT_TRUE(edited.contains("\n 11\n3.0\n 21\n4.0\n")) << edited.toStdString();

    NcDbDatabase again(false, true);
    const auto second = openAndSave(edited, again, "again");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->toStdString(), edited.toStdString());
    auto* mtext = new NcDbMText;
    mtext->setContents(L"строка");
    append(again, mtext);
    const QByteArray later = saveAndRead(again, "later.dxf");
    EXPECT_EQ(variable(later, "$ACADVER"), "AC1021");
    EXPECT_TRUE(later.contains("\nMTEXT\n"));
    EXPECT_EQ(later.count("\nLINE\n"), 2);
}

// A current layer the file does not define: the drawing's current layer is "0", a save writes the
// name read until another layer is made current.
TEST_F(DxfAsRead, ACurrentLayerTheFileLacksIsWrittenAsRead)
{
    const QByteArray layers = section("TABLES", "  0\nTABLE\n  2\nLAYER\n 70\n1\n"
                                                "  0\nLAYER\n  5\n10\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n"
                                                "  2\nWalls\n 70\n0\n 62\n7\n  0\nENDTAB\n");
    const QByteArray text = section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n  9\n$CLAYER\n  8\nFG-Dtl-Hidden\n") + layers
                            + section("ENTITIES", line("40")) + "  0\nEOF\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    EXPECT_EQ(db.clayerName(), L"0");
    EXPECT_EQ(variable(*saved, "$CLAYER"), "FG-Dtl-Hidden");
    expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });

    NcDbLayerTable* table = nullptr;
    ASSERT_EQ(db.getLayerTable(table), Nc::eOk);
    NcDbObjectId walls;
    const Nc::ErrorStatus found = table->getAt(L"Walls", walls);
    table->close();
    ASSERT_EQ(found, Nc::eOk);
    ASSERT_EQ(db.setClayer(walls), Nc::eOk);
    EXPECT_EQ(variable(saveAndRead(db, "walls.dxf"), "$CLAYER"), "Walls");
}

// A file without a header reads as a drawing of the newest version; its attributes and attribute
// definitions read without a version (280) are written without one.
TEST_F(DxfAsRead, AttributesOfAFileWithoutHeaderGetNoVersion)
{
    const QByteArray block = section("BLOCKS", "  0\nBLOCK\n  5\n20\n  8\n0\n  2\nTAGGED\n 70\n2\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                                               "  0\nATTDEF\n  5\n21\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0.0\n 20\n0.0\n"
                                               " 30\n0.0\n 40\n1.0\n  1\n\n100\nAcDbAttributeDefinition\n  3\nName\n  2\nNAME\n 70\n0\n"
                                               "  0\nENDBLK\n  5\n22\n  8\n0\n");
    const QByteArray entities = section(
        "ENTITIES", "  0\nINSERT\n  5\n30\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n 66\n1\n  2\nTAGGED\n"
                    " 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                    "  0\nATTRIB\n  5\n31\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n"
                    "  1\nfirst\n100\nAcDbAttribute\n  2\nNAME\n 70\n0\n"
                    "  0\nSEQEND\n  5\n32\n  8\n0\n");
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(block + entities + "  0\nEOF\n", db);
    ASSERT_TRUE(saved);
    for (const char* start : {"ATTDEF\n  5\n21\n", "ATTRIB\n  5\n31\n"}) {
        const QByteArray record = recordAt(*saved, start);
        EXPECT_FALSE(record.isEmpty() || record.contains("\n280\n")) << record.toStdString();
    }
    expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });
}

// The vertices of a 2D polyline keep the z the file wrote them with (or none), not the polyline's
// elevation, while the polyline keeps its elevation; raised, they are written at the new one.
TEST_F(DxfAsRead, VerticesKeepTheirHeightAsWritten)
{
    const QByteArray text =
        section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n")
        + section("ENTITIES", "  0\nPOLYLINE\n  5\n50\n100\nAcDbEntity\n  8\n0\n100\nAcDb2dPolyline\n 66\n1\n"
                              " 10\n0.0\n 20\n0.0\n 30\n5.0\n 70\n1\n"
                              "  0\nVERTEX\n  5\n51\n100\nAcDbEntity\n  8\n0\n100\nAcDbVertex\n100\nAcDb2dVertex\n"
                              " 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n0\n"
                              "  0\nVERTEX\n  5\n52\n100\nAcDbEntity\n  8\n0\n100\nAcDbVertex\n100\nAcDb2dVertex\n"
                              " 10\n4.0\n 20\n0.0\n 70\n0\n"
                              "  0\nVERTEX\n  5\n53\n100\nAcDbEntity\n  8\n0\n100\nAcDbVertex\n100\nAcDb2dVertex\n"
                              " 10\n4.0\n 20\n3.0\n 30\n5.0\n 70\n0\n"
                              "  0\nSEQEND\n  5\n54\n100\nAcDbEntity\n  8\n0\n")
        + "  0\nEOF\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(recordAt(*saved, "VERTEX\n  5\n51\n").contains("\n 10\n0.0\n 20\n0.0\n 30\n0.0\n")) << saved->toStdString();
    EXPECT_FALSE(recordAt(*saved, "VERTEX\n  5\n52\n").contains("\n 30\n")) << saved->toStdString();
    EXPECT_TRUE(recordAt(*saved, "VERTEX\n  5\n53\n").contains("\n 20\n3.0\n 30\n5.0\n")) << saved->toStdString();
    expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });

    editEach<NcDb2dPolyline>(db, [](NcDb2dPolyline* raised) { raised->setElevation(7); });
    const QByteArray raised = saveAndRead(db, "raised.dxf");
    for (const char* start : {"VERTEX\n  5\n51\n", "VERTEX\n  5\n52\n", "VERTEX\n  5\n53\n"})
        EXPECT_TRUE(recordAt(raised, start).contains("\n 30\n7.0\n")) << raised.toStdString();
}

// The start and end widths of an R12 polyline and its vertices, as a converter of drawings writes
// them: kept as read, also once a vertex is appended (which has none). Records read without flags
// stay without.
TEST_F(DxfAsRead, VerticesKeepTheirWidthsAsWritten)
{
    const QByteArray text =
        section("HEADER", "  9\n$ACADVER\n  1\nAC1009\n")
        + section("ENTITIES", "  0\nPOLYLINE\n  5\n50\n  8\n0\n 66\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                              " 40\n0.5\n 41\n0.25\n"
                              "  0\nVERTEX\n  5\n51\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n0.5\n 41\n1.5\n 70\n0\n"
                              "  0\nVERTEX\n  5\n52\n  8\n0\n 10\n4.0\n 20\n0.0\n 30\n0.0\n"
                              "  0\nVERTEX\n  5\n53\n  8\n0\n 10\n4.0\n 20\n3.0\n 30\n0.0\n 40\n-0.0\n 41\n2.0\n"
                              " 42\n0.5\n 70\n0\n"
                              "  0\nSEQEND\n  5\n54\n  8\n0\n")
        + "  0\nEOF\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(recordAt(*saved, "POLYLINE\n  5\n50\n").endsWith("\n 40\n0.5\n 41\n0.25")) << saved->toStdString();
    EXPECT_TRUE(recordAt(*saved, "VERTEX\n  5\n51\n").contains("\n 40\n0.5\n 41\n1.5\n")) << saved->toStdString();
    EXPECT_FALSE(recordAt(*saved, "VERTEX\n  5\n52\n").contains("\n 40\n")) << saved->toStdString();
    EXPECT_FALSE(recordAt(*saved, "VERTEX\n  5\n52\n").contains("\n 41\n")) << saved->toStdString();
    EXPECT_FALSE(recordAt(*saved, "VERTEX\n  5\n52\n").contains("\n 70\n")) << saved->toStdString();
    EXPECT_FALSE(recordAt(*saved, "POLYLINE\n  5\n50\n").contains("\n 70\n")) << saved->toStdString();
    EXPECT_TRUE(recordAt(*saved, "VERTEX\n  5\n51\n").endsWith("\n 70\n0")) << saved->toStdString();
    EXPECT_TRUE(recordAt(*saved, "VERTEX\n  5\n53\n").contains("\n 40\n-0.0\n 41\n2.0\n 42\n0.5\n")) << saved->toStdString();
    expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });

    editEach<NcDb2dPolyline>(db, [](NcDb2dPolyline* longer) { longer->appendPlaneVertex(NcGePoint2d(0, 3), 0); });
    const QByteArray longer = saveAndRead(db, "longer.dxf");
    ASSERT_EQ(longer.count("\nVERTEX\n"), 4) << longer.toStdString();
    EXPECT_TRUE(recordAt(longer, "VERTEX\n  5\n51\n").contains("\n 40\n0.5\n 41\n1.5\n")) << longer.toStdString();
    EXPECT_TRUE(recordAt(longer, "VERTEX\n  5\n53\n").contains("\n 40\n-0.0\n 41\n2.0\n")) << longer.toStdString();
    const QByteArray appended = longer.mid(longer.lastIndexOf("\nVERTEX\n"));
    EXPECT_FALSE(recordAt(appended, "VERTEX\n").contains("\n 40\n")) << longer.toStdString();
}

namespace {

// The groups of each vertex a text holds from its point on, in the order written.
std::vector<std::string> vertexGroups(const QByteArray& text)
{
    std::vector<std::string> vertices;
    for (int at = text.indexOf("\nVERTEX\n"); at >= 0; at = text.indexOf("\nVERTEX\n", at + 1)) {
        const QByteArray record = recordAt(text.mid(at), "\nVERTEX\n");
        vertices.push_back(record.mid(record.indexOf("\n 10\n") + 1).toStdString());
    }
    return vertices;
}

} // namespace

// The z and widths each vertex of an R12 polyline was read with stay with that vertex through the
// edits the host's 2D polyline allows: moved with the polyline it keeps them, raised its z is the
// new elevation, an appended vertex has none and the others keep theirs. The saved drawing saves
// the same again.
TEST_F(DxfAsRead, VerticesKeepWhatTheyWereReadWithThroughEdits)
{
    const QByteArray text =
        section("HEADER", "  9\n$ACADVER\n  1\nAC1009\n")
        + section("ENTITIES", "  0\nPOLYLINE\n  5\n50\n  8\n0\n 66\n1\n 10\n0.0\n 20\n0.0\n 30\n2.0\n"
                              " 40\n0.5\n 41\n0.25\n 70\n0\n"
                              "  0\nVERTEX\n  5\n51\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n5.0\n 40\n1.0\n 41\n1.5\n 70\n0\n"
                              "  0\nVERTEX\n  5\n52\n  8\n0\n 10\n4.0\n 20\n0.0\n 70\n0\n"
                              "  0\nVERTEX\n  5\n53\n  8\n0\n 10\n4.0\n 20\n3.0\n 30\n-1.0\n 40\n2.0\n 41\n-0.0\n"
                              " 42\n0.5\n 70\n0\n"
                              "  0\nSEQEND\n  5\n54\n  8\n0\n")
        + "  0\nEOF\n";
    const std::vector<std::string> asRead{" 10\n0.0\n 20\n0.0\n 30\n5.0\n 40\n1.0\n 41\n1.5\n 70\n0",
                                   " 10\n4.0\n 20\n0.0\n 70\n0",
                                   " 10\n4.0\n 20\n3.0\n 30\n-1.0\n 40\n2.0\n 41\n-0.0\n 42\n0.5\n 70\n0"};
    const struct {
        const char* edit;
        std::function<void(NcDb2dPolyline*)> apply;
        std::vector<std::string> vertices;
    } cases[] = {
        {"none", [](NcDb2dPolyline*) {}, asRead},
        {"closed", [](NcDb2dPolyline* pl) { pl->makeClosed(); }, asRead},
        {"moved",
         [](NcDb2dPolyline* pl) { pl->transformBy(NcGeMatrix3d::translation(NcGeVector3d(1, 1, 0))); },
         {" 10\n1.0\n 20\n1.0\n 30\n5.0\n 40\n1.0\n 41\n1.5\n 70\n0", " 10\n5.0\n 20\n1.0\n 70\n0",
          " 10\n5.0\n 20\n4.0\n 30\n-1.0\n 40\n2.0\n 41\n-0.0\n 42\n0.5\n 70\n0"}},
        {"raised", [](NcDb2dPolyline* pl) { pl->setElevation(7); },
         {" 10\n0.0\n 20\n0.0\n 30\n7.0\n 40\n1.0\n 41\n1.5\n 70\n0", " 10\n4.0\n 20\n0.0\n 30\n7.0\n 70\n0",
          " 10\n4.0\n 20\n3.0\n 30\n7.0\n 40\n2.0\n 41\n-0.0\n 42\n0.5\n 70\n0"}},
        {"appended", [](NcDb2dPolyline* pl) { pl->appendPlaneVertex(NcGePoint2d(0, 3), 0); },
         {asRead[0], asRead[1], asRead[2], " 10\n0.0\n 20\n3.0\n 30\n2.0\n 70\n0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        NcDbDatabase db(false, true);
        ASSERT_TRUE(write(path("polyline.dxf"), text));
        ASSERT_EQ(db.readDwgFile(path("polyline.dxf").toStdWString().c_str()), Nc::eOk);
        editEach<NcDb2dPolyline>(db, [&](NcDb2dPolyline* pl) { c.apply(pl); });
        const QByteArray saved = saveAndRead(db, "edited.dxf");
        EXPECT_EQ(vertexGroups(saved), c.vertices) << saved.toStdString();
        expectSecondSaveSame(saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });
    }
}

namespace {

// A drawing as a DXF library writes it: the owner of an attribute, of a polyline's vertices and of
// their ends is the entity's block record (17), or none; a further layout's block holds entities
// with the space flag; a block's end is on the block's layer.
QByteArray libraryRecords()
{
    const QByteArray tables = section(
        "TABLES", "  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n1\n330\n0\n100\nAcDbSymbolTable\n 70\n1\n"
                  "  0\nBLOCK_RECORD\n  5\n17\n330\n1\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n  2\n*Model_Space\n"
                  "  0\nENDTAB\n");
    const QByteArray blocks = section(
        "BLOCKS", "  0\nBLOCK\n  5\n20\n100\nAcDbEntity\n  8\nMARKS\n100\nAcDbBlockBegin\n  2\nTAGGED\n 70\n2\n"
                  " 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\nTAGGED\n  1\n\n"
                  "  0\nATTDEF\n  5\n21\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n"
                  "  1\n\n100\nAcDbAttributeDefinition\n  3\nName\n  2\nNAME\n 70\n0\n"
                  "  0\nENDBLK\n  5\n22\n100\nAcDbEntity\n  8\nMARKS\n100\nAcDbBlockEnd\n"
                  "  0\nBLOCK\n  5\n30\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockBegin\n  2\n*Paper_Space0\n 70\n0\n"
                  " 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\n*Paper_Space0\n  1\n\n"
                  "  0\nLINE\n  5\n31\n100\nAcDbEntity\n 67\n1\n  8\n0\n100\nAcDbLine\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                  " 11\n5.0\n 21\n5.0\n 31\n0.0\n"
                  "  0\nELLIPSE\n  5\n32\n100\nAcDbEntity\n 67\n1\n  8\n0\n100\nAcDbEllipse\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                  " 11\n2.0\n 21\n0.0\n 31\n0.0\n 40\n0.5\n 41\n0.0\n 42\n6.283185307179586\n"
                  "  0\nINSERT\n  5\n33\n100\nAcDbEntity\n 67\n1\n  8\n0\n100\nAcDbBlockReference\n  2\nTAGGED\n"
                  " 10\n1.0\n 20\n1.0\n 30\n0.0\n"
                  "  0\nENDBLK\n  5\n34\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockEnd\n");
    const QByteArray entities = section(
        "ENTITIES", "  0\nPOLYLINE\n  5\n50\n330\n17\n100\nAcDbEntity\n  8\n0\n100\nAcDb2dPolyline\n 66\n1\n"
                    " 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n0\n"
                    "  0\nVERTEX\n  5\n51\n330\n17\n100\nAcDbEntity\n  8\n0\n100\nAcDbVertex\n100\nAcDb2dVertex\n"
                    " 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n0\n"
                    "  0\nVERTEX\n  5\n52\n330\n17\n100\nAcDbEntity\n  8\n0\n100\nAcDbVertex\n100\nAcDb2dVertex\n"
                    " 10\n5.0\n 20\n0.0\n 30\n0.0\n 70\n0\n"
                    "  0\nSEQEND\n  5\n53\n330\n17\n100\nAcDbEntity\n  8\n0\n"
                    "  0\nINSERT\n  5\n60\n330\n17\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n 66\n1\n  2\nTAGGED\n"
                    " 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                    "  0\nATTRIB\n  5\n61\n330\n17\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                    " 40\n1.0\n  1\nfirst\n100\nAcDbAttribute\n  2\nNAME\n 70\n0\n"
                    "  0\nSEQEND\n  5\n62\n330\n17\n100\nAcDbEntity\n  8\n0\n"
                    "  0\nINSERT\n  5\n70\n330\n17\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n 66\n1\n  2\nTAGGED\n"
                    " 10\n9.0\n 20\n0.0\n 30\n0.0\n"
                    "  0\nATTRIB\n  5\n71\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n9.0\n 20\n0.0\n 30\n0.0\n"
                    " 40\n1.0\n  1\nsecond\n100\nAcDbAttribute\n  2\nNAME\n 70\n0\n"
                    "  0\nSEQEND\n  5\n72\n100\nAcDbEntity\n  8\n0\n");
    return section("HEADER", "  9\n$ACADVER\n  1\nAC1024\n") + tables + blocks + entities + "  0\nEOF\n";
}

// An R12 drawing: its spaces' blocks named in another case, the model's with extended data, and
// a dimension style without a handle.
QByteArray r12Spaces()
{
    return section("HEADER", "  9\n$ACADVER\n  1\nAC1009\n")
           + section("TABLES", "  0\nTABLE\n  2\nAPPID\n 70\n1\n  0\nAPPID\n  2\nEZDXF\n 70\n0\n  0\nENDTAB\n"
                               "  0\nTABLE\n  2\nDIMSTYLE\n 70\n2\n"
                               "  0\nDIMSTYLE\n  5\n\n  2\nARCH\n 70\n0\n  3\n\n  4\n\n"
                               "  0\nDIMSTYLE\n105\n2B\n  2\nStandard\n 70\n0\n  3\n\n  4\n\n  0\nENDTAB\n")
           + section("BLOCKS", "  0\nBLOCK\n  5\n18\n  8\n0\n  2\n$Model_Space\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                               "  3\n$Model_Space\n  1\n\n1001\nEZDXF\n1000\nCREATED_BY_EZDXF\n"
                               "  0\nENDBLK\n  5\n19\n  8\n0\n"
                               "  0\nBLOCK\n  5\n1C\n  8\n0\n  2\n$Paper_Space\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                               "  3\n$Paper_Space\n  1\n\n  0\nENDBLK\n  5\n1D\n  8\n0\n")
           + section("ENTITIES", "  0\nLINE\n  5\n40\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n0.0\n")
           + "  0\nEOF\n";
}

} // namespace

// Records the host writes anew keep the groups they were read with: the owner of an attribute, of
// a polyline's vertices and of their ends where that is not the entity (or none), the space flag
// of an entity of a further layout's block, the layer of a block's end; in R12, the spaces' blocks
// named in the case written, a dimension style without a handle and the extended data of a space's
// block; a dimension style table as read though it lacks "Standard"; an entity kept as read
// without an owner stays without. Saved again, the same bytes.
TEST_F(DxfAsRead, RecordsWrittenAnewKeepTheGroupsTheyWereReadWith)
{
    // A dimension style table without "Standard" and an entity the host keeps as read, read without
    // an owner.
    const QByteArray withoutStandard =
        section("HEADER", "  9\n$ACADVER\n  1\nAC1024\n")
        + section("TABLES", "  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n1\n330\n0\n100\nAcDbSymbolTable\n 70\n1\n"
                            "  0\nBLOCK_RECORD\n  5\n17\n330\n1\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n"
                            "  2\n*Model_Space\n  0\nENDTAB\n"
                            "  0\nTABLE\n  2\nDIMSTYLE\n  5\nA\n330\n0\n100\nAcDbSymbolTable\n 70\n1\n100\nAcDbDimStyleTable\n"
                            "  0\nDIMSTYLE\n105\n27\n330\nA\n100\nAcDbSymbolTableRecord\n100\nAcDbDimStyleTableRecord\n"
                            "  2\nISO-25\n 70\n0\n  0\nENDTAB\n")
        + section("ENTITIES", "  0\nSPLINE\n  5\n80\n100\nAcDbEntity\n  8\n0\n100\nAcDbSpline\n 70\n8\n 71\n3\n 72\n8\n 73\n4\n 74\n0\n"
                              " 40\n0.0\n 40\n0.0\n 40\n0.0\n 40\n0.0\n 40\n1.0\n 40\n1.0\n 40\n1.0\n 40\n1.0\n"
                              " 10\n0.0\n 20\n0.0\n 30\n0.0\n 10\n1.0\n 20\n1.0\n 30\n0.0\n"
                              " 10\n2.0\n 20\n0.0\n 30\n0.0\n 10\n3.0\n 20\n1.0\n 30\n0.0\n")
        + "  0\nEOF\n";
    struct Case {
        const char* what;
        QByteArray text;
        std::vector<std::pair<QByteArray, QByteArray>> records;   // a record's start, what it holds
        std::vector<std::pair<QByteArray, QByteArray>> lacking;   // a record's start, what it lacks
    };
    const Case cases[] = {
        {"owners of records after an entity", libraryRecords(),
         {{"VERTEX\n  5\n51\n", "\n330\n17\n100\nAcDbEntity\n"}, {"VERTEX\n  5\n52\n", "\n330\n17\n100\nAcDbEntity\n"},
          {"SEQEND\n  5\n53\n", "\n330\n17\n100\nAcDbEntity\n"}, {"ATTRIB\n  5\n61\n", "\n330\n17\n100\nAcDbEntity\n"},
          {"SEQEND\n  5\n62\n", "\n330\n17\n100\nAcDbEntity\n"}},
         {{"ATTRIB\n  5\n71\n", "\n330\n"}, {"SEQEND\n  5\n72\n", "\n330\n"}}},
        {"entities of a further layout's block", libraryRecords(),
         {{"LINE\n  5\n31\n", "\n100\nAcDbEntity\n 67\n1\n  8\n0\n"}, {"ELLIPSE\n", "\n100\nAcDbEntity\n 67\n1\n  8\n0\n"},
          {"INSERT\n  5\n33\n", "\n100\nAcDbEntity\n 67\n1\n  8\n0\n"}},
         {}},
        {"a block's end on the block's layer", libraryRecords(), {{"ENDBLK\n  5\n22\n", "\n  8\nMARKS\n"}}, {}},
        {"R12's spaces' blocks and dimension styles", r12Spaces(),
         {{"BLOCK\n  5\n18\n", "\n  2\n$Model_Space\n"}, {"BLOCK\n  5\n18\n", "\n  3\n$Model_Space\n"},
          {"BLOCK\n  5\n1C\n", "\n  2\n$Paper_Space\n"}, {"DIMSTYLE\n  5\n\n", "\n  2\nARCH\n"},
          {"DIMSTYLE\n105\n2B\n", "\n  2\nStandard\n"}, {"BLOCK\n  5\n18\n", "\n1001\nEZDXF\n1000\nCREATED_BY_EZDXF"}},
         {{"DIMSTYLE\n  5\n\n", "\n105\n"}, {"BLOCK\n  5\n1C\n", "\n1001\n"}}},
        {"a dimension style table without the standard style", withoutStandard,
         {{"TABLE\n  2\nDIMSTYLE\n", "\n 70\n1\n100\nAcDbDimStyleTable"}, {"DIMSTYLE\n105\n27\n", "\n  2\nISO-25\n"}},
         {{"TABLE\n  2\nDIMSTYLE\n", "\n 71\n"}}},
        {"an entity kept as read, read without an owner", withoutStandard,
         {{"SPLINE\n  5\n80\n", "\n  5\n80\n100\nAcDbEntity\n"}}, {{"SPLINE\n  5\n80\n", "\n330\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NcDbDatabase db(false, true);
        const auto saved = openAndSave(c.text, db);
        ASSERT_TRUE(saved);
        for (const auto& [start, held] : c.records)
            EXPECT_TRUE(recordAt(*saved, start).contains(held)) << start.constData() << "\n" << saved->toStdString();
        for (const auto& [start, lacked] : c.lacking) {
            const QByteArray record = recordAt(*saved, start);
            EXPECT_FALSE(record.isEmpty() || record.contains(lacked)) << start.constData() << "\n" << saved->toStdString();
        }
        expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });
    }
}

namespace {

// A drawing as a DXF library writes it: no record has an owner (330) but a layer and a line that
// name their table and block; a block "PART" holds a line.
QByteArray withoutOwners()
{
    const QByteArray tables = section(
        "TABLES", "  0\nTABLE\n  2\nVPORT\n  5\n8\n100\nAcDbSymbolTable\n 70\n1\n"
                  "  0\nVPORT\n  5\n30\n100\nAcDbSymbolTableRecord\n100\nAcDbViewportTableRecord\n  2\n*Active\n 70\n0\n"
                  "  0\nENDTAB\n"
                  "  0\nTABLE\n  2\nLTYPE\n  5\n5\n100\nAcDbSymbolTable\n 70\n1\n"
                  "  0\nLTYPE\n  5\n16\n100\nAcDbSymbolTableRecord\n100\nAcDbLinetypeTableRecord\n  2\nCONTINUOUS\n 70\n0\n"
                  "  3\nSolid line\n 72\n65\n 73\n0\n 40\n0.0\n  0\nENDTAB\n"
                  "  0\nTABLE\n  2\nLAYER\n  5\n2\n100\nAcDbSymbolTable\n 70\n2\n"
                  "  0\nLAYER\n  5\n10\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n  2\n0\n 70\n0\n 62\n7\n"
                  "  6\nCONTINUOUS\n"
                  "  0\nLAYER\n  5\n11\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n  2\nGIVEN\n 70\n0\n"
                  " 62\n7\n  6\nCONTINUOUS\n  0\nENDTAB\n"
                  "  0\nTABLE\n  2\nSTYLE\n  5\n3\n100\nAcDbSymbolTable\n 70\n1\n"
                  "  0\nSTYLE\n  5\n12\n100\nAcDbSymbolTableRecord\n100\nAcDbTextStyleTableRecord\n  2\nStandard\n 70\n0\n"
                  " 40\n0.0\n 41\n1.0\n 50\n0.0\n 71\n0\n 42\n2.5\n  3\ntxt\n  4\n\n  0\nENDTAB\n"
                  "  0\nTABLE\n  2\nAPPID\n  5\n9\n100\nAcDbSymbolTable\n 70\n1\n"
                  "  0\nAPPID\n  5\n13\n100\nAcDbSymbolTableRecord\n100\nAcDbRegAppTableRecord\n  2\nACAD\n 70\n0\n"
                  "  0\nENDTAB\n"
                  "  0\nTABLE\n  2\nDIMSTYLE\n  5\nA\n100\nAcDbSymbolTable\n 70\n1\n"
                  "  0\nDIMSTYLE\n105\n27\n100\nAcDbSymbolTableRecord\n100\nAcDbDimStyleTableRecord\n  2\nStandard\n 70\n0\n"
                  "  0\nENDTAB\n"
                  "  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n1\n100\nAcDbSymbolTable\n 70\n3\n"
                  "  0\nBLOCK_RECORD\n  5\n1F\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n  2\n*Model_Space\n"
                  "  0\nBLOCK_RECORD\n  5\n1B\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n  2\n*Paper_Space\n"
                  "  0\nBLOCK_RECORD\n  5\n20\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n  2\nPART\n"
                  "  0\nENDTAB\n");
    auto block = [](const QByteArray& start, const QByteArray& end, const QByteArray& name, const QByteArray& entities) {
        return "  0\nBLOCK\n  5\n" + start + "\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockBegin\n  2\n" + name
               + "\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\n" + name + "\n  1\n\n" + entities + "  0\nENDBLK\n  5\n" + end
               + "\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockEnd\n";
    };
    const QByteArray blocks = section("BLOCKS", block("21", "22", "*Model_Space", {}) + block("1C", "1D", "*Paper_Space", {})
                                                    + block("23", "25", "PART", line("24")));
    const QByteArray entities = section(
        "ENTITIES", line("40") + line("42", "330\n1F\n")
                        + "  0\nSPLINE\n  5\n41\n100\nAcDbEntity\n  8\n0\n100\nAcDbSpline\n 70\n8\n 71\n3\n 72\n8\n 73\n4\n"
                          " 74\n0\n 40\n0.0\n 40\n0.0\n 40\n0.0\n 40\n0.0\n 40\n1.0\n 40\n1.0\n 40\n1.0\n 40\n1.0\n"
                          " 10\n0.0\n 20\n0.0\n 30\n0.0\n 10\n1.0\n 20\n1.0\n 30\n0.0\n"
                          " 10\n2.0\n 20\n0.0\n 30\n0.0\n 10\n3.0\n 20\n1.0\n 30\n0.0\n"
                          "  0\nPOLYLINE\n  5\n43\n100\nAcDbEntity\n  8\n0\n100\nAcDb2dPolyline\n 66\n1\n 10\n0.0\n 20\n0.0\n"
                          " 30\n0.0\n 70\n0\n"
                          "  0\nVERTEX\n  5\n44\n100\nAcDbEntity\n  8\n0\n100\nAcDbVertex\n100\nAcDb2dVertex\n 10\n0.0\n"
                          " 20\n0.0\n 30\n0.0\n 70\n0\n"
                          "  0\nVERTEX\n  5\n45\n100\nAcDbEntity\n  8\n0\n100\nAcDbVertex\n100\nAcDb2dVertex\n 10\n1.0\n"
                          " 20\n1.0\n 30\n0.0\n 70\n0\n"
                          "  0\nSEQEND\n  5\n46\n100\nAcDbEntity\n  8\n0\n");
    return section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n  9\n$HANDSEED\n  5\nFFFF\n") + tables + blocks + entities + "  0\nEOF\n";
}

} // namespace

// Records read without an owner (330) stay without it, whatever their kind: tables, their records,
// a block's start and end, entities of the spaces and of blocks, a polyline's vertices and their
// end, an entity kept as read. An owner
// the file gave stays. Saved again, the same bytes. An entity moved to another block since gets
// its owner (after its handle, kept as read or not), and so does one the user drew.
TEST_F(DxfAsRead, OwnersReadWithoutStayWithout)
{
    const QByteArray lacking[] = {
        "TABLE\n  2\nVPORT\n", "VPORT\n  5\n30\n", "TABLE\n  2\nLTYPE\n", "LTYPE\n  5\n16\n", "TABLE\n  2\nLAYER\n",
        "LAYER\n  5\n10\n", "TABLE\n  2\nSTYLE\n", "STYLE\n  5\n12\n", "TABLE\n  2\nAPPID\n", "APPID\n  5\n13\n",
        "TABLE\n  2\nDIMSTYLE\n", "DIMSTYLE\n105\n27\n", "TABLE\n  2\nBLOCK_RECORD\n", "BLOCK_RECORD\n  5\n1F\n",
        "BLOCK_RECORD\n  5\n20\n", "BLOCK\n  5\n21\n", "ENDBLK\n  5\n22\n", "BLOCK\n  5\n23\n", "LINE\n  5\n24\n",
        "ENDBLK\n  5\n25\n", "LINE\n  5\n40\n", "SPLINE\n  5\n41\n", "POLYLINE\n  5\n43\n", "VERTEX\n  5\n44\n",
        "VERTEX\n  5\n45\n", "SEQEND\n  5\n46\n"};
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(withoutOwners(), db);
    ASSERT_TRUE(saved);
    for (const QByteArray& start : lacking) {
        const QByteArray record = recordAt(*saved, start);
        EXPECT_FALSE(record.isEmpty() || record.contains("\n330\n")) << start.constData() << "\n" << saved->toStdString();
    }
    EXPECT_TRUE(recordAt(*saved, "LAYER\n  5\n11\n").contains("\n330\n2\n")) << saved->toStdString();
    EXPECT_TRUE(recordAt(*saved, "LINE\n  5\n42\n").contains("\n330\n1F\n")) << saved->toStdString();
    expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });

    NcDbBlockTableRecord* model = nullptr;
    ASSERT_EQ(ncdbOpenNcDbObject(model, db.modelSpaceId(), NcDb::kForWrite), Nc::eOk);
    NcDbObjectId partId;
    {
        NcDbBlockTable* blocks = nullptr;
        ASSERT_EQ(ncdbOpenNcDbObject(blocks, db.blockTableId(), NcDb::kForRead), Nc::eOk);
        ASSERT_EQ(blocks->getAt(L"PART", partId), Nc::eOk);
        blocks->close();
    }
    NcDbBlockTableRecord* part = nullptr;
    ASSERT_EQ(ncdbOpenNcDbObject(part, partId, NcDb::kForWrite), Nc::eOk);
    // Moved as a command moving them between blocks would: the same objects in another block.
    auto& modelIds = model->mutableEntityIds();
    for (std::size_t i = 0; i < db.objectCount(); ++i) {
        const NcDbObject* o = db.objectAt(i);
        const auto at = std::find(modelIds.begin(), modelIds.end(), o->objectId());
        if ((NcDbLine::cast(o) || NcDbForeignEntity::cast(o)) && at != modelIds.end()) {
            part->mutableEntityIds().push_back(*at);
            modelIds.erase(at);
        }
    }
    part->close();
    NcDbObjectId drawn;
    ASSERT_EQ(model->appendNcDbEntity(drawn, new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(2, 2, 0))), Nc::eOk);
    model->close();
    const QByteArray edited = saveAndRead(db, "edited.dxf");
    EXPECT_TRUE(recordAt(edited, "LINE\n  5\n40\n").contains("\n  5\n40\n330\n20\n")) << edited.toStdString();
    EXPECT_TRUE(recordAt(edited, "SPLINE\n  5\n41\n").contains("\n  5\n41\n330\n20\n")) << edited.toStdString();
    EXPECT_FALSE(recordAt(edited, "LINE\n  5\n24\n").contains("\n330\n")) << edited.toStdString();
    const int end = edited.indexOf("\n 11\n2.0\n 21\n2.0\n");
    ASSERT_GE(end, 0) << edited.toStdString();
    EXPECT_TRUE(edited.mid(edited.lastIndexOf("\nLINE\n", end), end - edited.lastIndexOf("\nLINE\n", end)).contains("\n330\n1F\n"))
        << edited.toStdString();
}

// Extended data the user gives an R12 space's block is written in place of that read.
TEST_F(DxfAsRead, ExtendedDataGivenToAnR12SpacesBlockIsWritten)
{
    NcDbDatabase db(false, true);
    ASSERT_TRUE(openAndSave(r12Spaces(), db));
    NcDbBlockTableRecord* model = nullptr;
    ASSERT_EQ(ncdbOpenNcDbObject(model, db.modelSpaceId(), NcDb::kForWrite), Nc::eOk);
    std::wstring app = L"EZDXF", text = L"edited";
    resbuf data{};
    data.restype = 1000;
    data.resval.rstring = text.data();
    resbuf head{};
    head.restype = 1001;
    head.resval.rstring = app.data();
    head.rbnext = &data;
    ASSERT_EQ(model->setXData(&head), Nc::eOk);
    model->close();
    const QByteArray block = recordAt(saveAndRead(db, "edited.dxf"), "BLOCK\n  5\n18\n");
    EXPECT_TRUE(block.contains("\n1001\nEZDXF\n1000\nedited")) << block.toStdString();
    EXPECT_FALSE(block.contains("CREATED_BY_EZDXF")) << block.toStdString();
}

// What the user edits in such a drawing is written from the drawing: a polyline moved has its
// vertices where it went (their owner as read), a block renamed is written and inserted by its new
// name, a line of a further layout moved keeps its space flag.
TEST_F(DxfAsRead, EditsOfRecordsKeptAsReadAreWrittenFromTheDrawing)
{
    NcDbDatabase db(false, true);
    ASSERT_TRUE(openAndSave(libraryRecords(), db));
    for (std::size_t i = 0; i < db.objectCount(); ++i) {
        NcDbObject* o = db.objectAt(i);
        if (NcDb2dPolyline::cast(o) || NcDbLine::cast(o)) {
            NcDbEntity* moved = nullptr;
            ASSERT_EQ(ncdbOpenNcDbObject(moved, o->objectId(), NcDb::kForWrite), Nc::eOk);
            ASSERT_EQ(moved->transformBy(NcGeMatrix3d::translation(NcGeVector3d(100, 0, 0))), Nc::eOk);
            moved->close();
        } else if (auto* btr = NcDbBlockTableRecord::cast(o); btr && btr->getName() == L"TAGGED") {
            NcDbBlockTableRecord* renamed = nullptr;
            ASSERT_EQ(ncdbOpenNcDbObject(renamed, o->objectId(), NcDb::kForWrite), Nc::eOk);
            ASSERT_EQ(renamed->setName(L"RENAMED"), Nc::eOk);
            renamed->close();
        }
    }
    const QByteArray edited = saveAndRead(db, "edited.dxf");
    EXPECT_TRUE(recordAt(edited, "VERTEX\n  5\n51\n").contains("\n330\n17\n")) << edited.toStdString();
    EXPECT_TRUE(recordAt(edited, "VERTEX\n  5\n51\n").contains("\n 10\n100.0\n 20\n0.0\n")) << edited.toStdString();
    EXPECT_TRUE(recordAt(edited, "VERTEX\n  5\n52\n").contains("\n 10\n105.0\n 20\n0.0\n")) << edited.toStdString();
    const QByteArray line = recordAt(edited, "LINE\n  5\n31\n");
    EXPECT_TRUE(line.contains("\n 67\n1\n") && line.contains("\n 10\n100.0\n")) << line.toStdString();
    EXPECT_TRUE(edited.contains("\n  2\nRENAMED\n 70\n2\n")) << edited.toStdString();
    EXPECT_FALSE(edited.contains("\nTAGGED\n")) << edited.toStdString();
    EXPECT_TRUE(recordAt(edited, "INSERT\n  5\n60\n").contains("\n  2\nRENAMED\n")) << edited.toStdString();
    EXPECT_TRUE(recordAt(edited, "ENDBLK\n  5\n22\n").contains("\n  8\nMARKS\n")) << edited.toStdString();
}

// Groups a record was read with or without stay so while nobody edits it, and the drawing saved
// again gives the same bytes: an R12 polyline's vertices keep the line type they were written with
// ("BYBLOCK", not the polyline's "ByBlock") and stay without the colour they lacked; a multi-line
// text in columns stays without the line spacing style its columns have (72), a framed one
// without the fill's scale and transparency (45, 441); a header without the drawing's extents stays
// without them; an arc's angle of 0° stays "0.0", not "-0.0".
TEST_F(DxfAsRead, GroupsOfRecordsNobodyEditedStayAsRead)
{
    const QByteArray r12 = section("HEADER", "  9\n$ACADVER\n  1\nAC1009\n  9\n$HANDLING\n 70\n1\n");
    const QByteArray header = section("HEADER", "  9\n$ACADVER\n  1\nAC1018\n");
    const QByteArray polyline = "  0\nPOLYLINE\n  5\n50\n  8\n0\n  6\nBYBLOCK\n 62\n0\n 66\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                                "  0\nVERTEX\n  5\n51\n  8\n0\n  6\nBYBLOCK\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                                "  0\nVERTEX\n  5\n52\n  8\n0\n  6\nBYBLOCK\n 10\n5.0\n 20\n5.0\n 30\n0.0\n"
                                "  0\nSEQEND\n  5\n53\n  8\n0\n";
    const QByteArray columns = "  0\nMTEXT\n  5\n30\n100\nAcDbEntity\n  8\n0\n100\nAcDbMText\n 10\n0.0\n 20\n50.0\n 30\n0.0\n"
                               " 40\n2.5\n 41\n20.0\n 71\n1\n  1\nfirst\n101\nEmbedded Object\n 70\n1\n 10\n1.0\n 20\n0.0\n"
                               " 30\n0.0\n 11\n0.0\n 21\n50.0\n 31\n0.0\n 40\n20.0\n 41\n30.0\n 42\n42.0\n 43\n30.0\n 71\n1\n"
                               " 72\n2\n 44\n20.0\n 45\n2.0\n 73\n0\n 74\n0\n";
    const QByteArray arc = "  0\nARC\n  5\n60\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                           " 40\n1.0\n100\nAcDbArc\n 50\n0.0\n 51\n90.0\n";
    const QByteArray framed = "  0\nMTEXT\n  5\n36\n100\nAcDbEntity\n  8\n0\n100\nAcDbMText\n 10\n0.0\n 20\n20.0\n 30\n0.0\n"
                              " 40\n2.5\n 71\n1\n  1\nframed\n 90\n17\n 63\n1\n";
    struct Case {
        const char* what;
        QByteArray text, start, kept;
        std::vector<QByteArray> absent;
    };
    const Case cases[] = {
        {"R12 vertices", r12 + section("ENTITIES", polyline), "VERTEX\n  5\n51\n", "\n  8\n0\n  6\nBYBLOCK\n", {"\n 62\n"}},
        {"the other vertex", r12 + section("ENTITIES", polyline), "VERTEX\n  5\n52\n", "\n  6\nBYBLOCK\n", {"\n 62\n"}},
        {"the polyline", r12 + section("ENTITIES", polyline), "POLYLINE\n  5\n50\n", "\n  6\nBYBLOCK\n 62\n0\n", {}},
        {"a text in columns", header + section("ENTITIES", columns), "MTEXT\n  5\n30\n", "\n 71\n1\n  1\nfirst\n",
         {"\n 72\n1\n"}},
        {"a framed text", header + section("ENTITIES", framed), "MTEXT\n  5\n36\n", "\n 90\n17\n", {"\n441\n", "\n 45\n"}},
        {"a header without extents", header + section("ENTITIES", framed), "HEADER\n", "\n$ACADVER\n",
         {"$EXTMIN", "$EXTMAX"}},
        {"an arc from 0°", header + section("ENTITIES", arc), "ARC\n  5\n60\n", "\n 50\n0.0\n 51\n90.0", {"-0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NcDbDatabase db(false, true);
        const auto saved = openAndSave(c.text + "  0\nEOF\n", db);
        ASSERT_TRUE(saved);
        const QByteArray record = recordAt(*saved, c.start);
        EXPECT_TRUE(record.contains(c.kept)) << saved->toStdString();
        for (const QByteArray& group : c.absent)
            EXPECT_FALSE(record.contains(group)) << group.toStdString() << "\n" << record.toStdString();
        expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });
    }

    // The polyline given another colour and line type: its vertices are written with its line type,
    // still without a colour (readers draw a polyline's vertices in its own).
    NcDbDatabase db(false, true);
    ASSERT_TRUE(openAndSave(r12 + section("ENTITIES", polyline) + "  0\nEOF\n", db, "edited"));
    editEach<NcDb2dPolyline>(db, [](NcDb2dPolyline* edited) {
        edited->setColorIndex(1);
        edited->setLinetype(L"Continuous");
    });
    const QByteArray vertex = recordAt(saveAndRead(db, "recoloured.dxf"), "VERTEX\n  5\n51\n");
    EXPECT_TRUE(vertex.contains("\n  6\nContinuous\n")) << vertex.toStdString();
    EXPECT_FALSE(vertex.contains("\n 62\n")) << vertex.toStdString();
}

// Comments (999) stay where the file had them: before the first section, after a section's name,
// before a section's end and before the file's end; one amid a section's records is written at
// that section's end.
TEST_F(DxfAsRead, CommentsStayWhereTheyStood)
{
    const QByteArray text = "999\nwritten by a library\n"
                            "  0\nSECTION\n  2\nHEADER\n999\nthe header\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n"
                            + section("ENTITIES", line("30") + "999\nbetween\n" + line("31") + "999\n$entities\n")
                            + "999\nthe end\n  0\nEOF\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->startsWith("999\nwritten by a library\n  0\nSECTION\n  2\nHEADER\n999\nthe header\n  9\n$ACADVER\n"))
        << saved->toStdString();
    EXPECT_TRUE(saved->contains("\n999\nbetween\n999\n$entities\n  0\nENDSEC\n")) << saved->toStdString();
    EXPECT_TRUE(saved->endsWith("\n999\nthe end\n  0\nEOF\n")) << saved->toStdString();
    EXPECT_EQ(saved->count("\n999\n"), 4);
    expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });
}

// A layer the file's entities name and its table lacks (a library puts viewports on one) is not
// added to the saved table, whose count stays as read; once a line is drawn on it, or it is given
// a colour, it is saved.
TEST_F(DxfAsRead, ALayerTheFileDidNotDefineIsSavedOnceNeeded)
{
    const QByteArray layers = section("TABLES", "  0\nTABLE\n  2\nLAYER\n  5\n2\n330\n0\n100\nAcDbSymbolTable\n 70\n2\n"
                                                "  0\nLAYER\n  5\nF\n330\n2\n100\nAcDbSymbolTableRecord\n"
                                                "100\nAcDbLayerTableRecord\n  2\n0\n 70\n0\n 62\n7\n  6\nContinuous\n"
                                                "  0\nLAYER\n  5\n10\n330\n2\n100\nAcDbSymbolTableRecord\n"
                                                "100\nAcDbLayerTableRecord\n  2\nWALLS\n 70\n0\n 62\n7\n  6\nContinuous\n"
                                                "  0\nENDTAB\n");
    const QByteArray text = section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n") + layers
                          + section("ENTITIES", lineOnLayer("40", "VIEWPORTS") + lineOnLayer("41", "WALLS"))
                          + "  0\nEOF\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->contains("\n  2\nVIEWPORTS\n")) << saved->toStdString();
    EXPECT_TRUE(recordAt(*saved, "TABLE\n  2\nLAYER\n").endsWith("\n 70\n2")) << saved->toStdString();
    EXPECT_TRUE(recordAt(*saved, "LINE\n  5\n40\n").contains("\n  8\nVIEWPORTS\n")) << saved->toStdString();
    expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });

    auto layerNamed = [&](NcDbDatabase& d, const wchar_t* name) {
        NcDbLayerTable* table = nullptr;
        NcDbObjectId id;
        if (d.getLayerTable(table) == Nc::eOk) {
            table->getAt(name, id);
            table->close();
        }
        return id;
    };
    {   // a line drawn on it
        NcDbDatabase drawn(false, true);
        ASSERT_TRUE(openAndSave(text, drawn, "drawn"));
        NcDbBlockTableRecord* space = nullptr;
        ASSERT_EQ(ncdbOpenNcDbObject(space, drawn.modelSpaceId(), NcDb::kForWrite), Nc::eOk);
        auto* added = new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(5, 5, 0));
        space->appendNcDbEntity(added);
        EXPECT_EQ(added->setLayer(layerNamed(drawn, L"VIEWPORTS")), Nc::eOk);
        added->close();
        space->close();
        EXPECT_TRUE(saveAndRead(drawn, "drawn.dxf").contains("\n  2\nVIEWPORTS\n"));
    }
    {   // given a colour
        NcDbLayerTableRecord* layer = nullptr;
        ASSERT_EQ(ncdbOpenNcDbObject(layer, layerNamed(db, L"VIEWPORTS"), NcDb::kForWrite), Nc::eOk);
        layer->setColorIndex(3);
        layer->close();
        EXPECT_TRUE(saveAndRead(db, "coloured.dxf").contains("\n  2\nVIEWPORTS\n 70\n0\n 62\n3\n"));
    }
}

// Numbers are written the way the file wrote them: whole reals without a point where the file
// writes them so (as LibreCAD does), integers right-aligned in their places where the file pads
// them (as AutoCAD does), in records kept and in records the host writes anew, edited ones too.
// A file of no clear style, as the host's own drawings, keeps the host's.
TEST_F(DxfAsRead, NumbersAreWrittenAsTheFileWritesThem)
{
    auto drawing = [](const QByteArray& whole, const QByteArray& zero, const QByteArray& one, const QByteArray& seven,
                      const QByteArray& four) {
        return section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n  9\n$INSUNITS\n 70\n" + four + "\n")
             + section("TABLES", "  0\nTABLE\n  2\nLAYER\n  5\n2\n330\n0\n100\nAcDbSymbolTable\n 70\n" + one + "\n"
                                 "  0\nLAYER\n  5\n10\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n"
                                 "  2\n0\n 70\n" + zero + "\n 62\n" + seven + "\n  6\nContinuous\n370\n" + zero + "\n"
                                 "  0\nENDTAB\n")
             + section("ENTITIES",
                       "  0\nLINE\n  5\n40\n330\n1F\n100\nAcDbEntity\n  8\n0\n 62\n" + one + "\n100\nAcDbLine\n"
                       " 10\n" + whole + "\n 20\n-1.5\n 30\n0" + (whole.endsWith(".0") ? ".0" : "") + "\n"
                       " 11\n0.1\n 21\n-" + whole + "\n 31\n0" + (whole.endsWith(".0") ? ".0" : "") + "\n"
                       "  0\nLWPOLYLINE\n  5\n41\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n" + four
                       + "\n 70\n" + one + "\n 10\n" + whole + "\n 20\n" + whole + "\n 10\n1e+3\n 20\n2.5\n"
                       " 10\n" + whole + "\n 20\n0.25\n 10\n-" + whole + "\n 20\n-0.125\n")
             + "  0\nEOF\n";
    };
    // Half the whole reals with a point, three integers of eight padded.
    const QByteArray mixed = drawing("20", "     0", "1", "     7", "4")
                                 .replace(" 10\n20\n 20\n20\n", " 10\n20.0\n 20\n20.0\n")
                                 .replace(" 30\n0\n", " 30\n0.0\n")
                                 .replace(" 31\n0\n", " 31\n0.0\n");
    struct Case {
        const char* what;
        QByteArray text;
        std::vector<QByteArray> held;     // in the drawing saved
        std::vector<QByteArray> lacking;
        QByteArray moved;                 // the line moved by 1 along x
    };
    const Case cases[] = {
        {"whole reals without a point", drawing("20", "0", "1", "7", "4"),
         {"\n 10\n20\n 20\n-1.5\n 30\n0\n 11\n0.1\n 21\n-20\n 31\n0\n", "\n 62\n1\n", "\n 10\n-20\n 20\n-0.125\n"},
         {"20.0", "     "},
         "\n 10\n21\n 20\n-1.5\n 30\n0\n 11\n1.1\n 21\n-20\n 31\n0"},
        {"integers right-aligned", drawing("20.0", "     0", "     1", "     7", "        4"),
         {"\n 62\n     1\n", "\n 70\n     0\n 62\n     7\n", "\n 90\n        4\n", "\n370\n     0\n", "\n 10\n20.0\n 20\n-1.5\n"},
         {"\n 62\n1\n", "\n 90\n4\n"},
         "\n 10\n21.0\n 20\n-1.5\n 30\n0.0\n 11\n1.1\n 21\n-20.0\n 31\n0.0"},
        {"the host's own style", drawing("20.0", "0", "1", "7", "4"),
         {"\n 10\n20.0\n 20\n-1.5\n 30\n0.0\n", "\n 62\n1\n", "\n 90\n4\n"},
         {"     "},
         "\n 10\n21.0\n"},
        {"no clear style: the host's", mixed,
         {"\n 10\n20\n 20\n-1.5\n 30\n0.0\n", "\n 10\n20.0\n 20\n20.0\n", "\n 62\n1\n", "\n 90\n4\n"},
         {},
         "\n 10\n21.0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NcDbDatabase db(false, true);
        const auto saved = openAndSave(c.text, db);
        ASSERT_TRUE(saved);
        for (const QByteArray& held : c.held)
            EXPECT_TRUE(saved->contains(held)) << held.toStdString() << "\n" << saved->toStdString();
        for (const QByteArray& lacked : c.lacking)
            EXPECT_FALSE(saved->contains(lacked)) << lacked.toStdString() << "\n" << saved->toStdString();
        expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });

        for (std::size_t i = 0; i < db.objectCount(); ++i)
            if (auto* l = NcDbLine::cast(db.objectAt(i))) {
                EXPECT_TRUE(l->startPoint().x == 20 && l->startPoint().y == -1.5 && l->startPoint().z == 0);
                EXPECT_TRUE(l->endPoint().x == 0.1 && l->endPoint().y == -20 && l->endPoint().z == 0);
                NcDbLine* moved = nullptr;
                ASSERT_EQ(ncdbOpenNcDbObject(moved, l->objectId(), NcDb::kForWrite), Nc::eOk);
                ASSERT_EQ(moved->transformBy(NcGeMatrix3d::translation(NcGeVector3d(1, 0, 0))), Nc::eOk);
                moved->close();
            }
        const QByteArray moved = recordAt(saveAndRead(db, "moved.dxf"), "LINE\n  5\n40\n");
        EXPECT_TRUE(moved.contains(c.moved)) << moved.toStdString();
    }
}

// Group codes written flush left ("0", as LibreCAD writes them) stay so in every record, the
// header's handle seed and a record the user edits included; saved again, the same bytes.
TEST_F(DxfAsRead, GroupCodesStayFlushLeftWhereTheFileWritesThemSo)
{
    auto flushLeft = [](const QByteArray& text) {
        QList<QByteArray> lines = text.split('\n');
        for (int i = 0; i < lines.size(); i += 2)
            lines[i] = lines[i].trimmed();
        return lines.join('\n');
    };
    auto codesFlushLeft = [](const QByteArray& text) {
        const QList<QByteArray> lines = text.split('\n');
        for (int i = 0; i + 1 < lines.size(); i += 2)
            if (lines[i].startsWith(' '))
                return false;
        return true;
    };
    const QByteArray text = flushLeft(
        section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n  9\n$HANDSEED\n  5\n50\n")
        + section("ENTITIES", "  0\nLINE\n  5\n40\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n"
                              " 10\n1\n 20\n2\n 30\n0\n 11\n3\n 21\n4\n 31\n0\n")
        + "  0\nEOF\n");
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(codesFlushLeft(*saved)) << saved->toStdString();
    EXPECT_TRUE(saved->contains("\n0\nLINE\n5\n40\n330\n")) << saved->toStdString();
    EXPECT_TRUE(saved->contains("\n100\nAcDbLine\n10\n1\n20\n2\n30\n0\n11\n3\n")) << saved->toStdString();
    expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });

    editEach<NcDbLine>(db, [](NcDbLine* moved) {
        ASSERT_EQ(moved->transformBy(NcGeMatrix3d::translation(NcGeVector3d(1, 0, 0))), Nc::eOk);
    });
    const QByteArray edited = saveAndRead(db, "moved.dxf");
    EXPECT_TRUE(codesFlushLeft(edited)) << edited.toStdString();
    EXPECT_TRUE(edited.contains("\n10\n2\n20\n2\n")) << edited.toStdString();
}

// A file whose lines end in CR LF (written on Windows) is saved so, every line, an edited record's
// too; one ending them in LF alone stays so.
TEST_F(DxfAsRead, LinesEndAsTheFileEndsThem)
{
    const QByteArray text = section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n  9\n$HANDSEED\n  5\n50\n")
        + section("ENTITIES", "  0\nLINE\n  5\n40\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n"
                              " 10\n1.0\n 20\n2.0\n 30\n0.0\n 11\n3.0\n 21\n4.0\n 31\n0.0\n")
        + "  0\nEOF\n";
    QByteArray windows = text;
    windows.replace("\n", "\r\n");
    for (const QByteArray& original : {text, windows}) {
        const bool crLf = original.contains('\r');
        NcDbDatabase db(false, true);
        const auto saved = openAndSave(original, db);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->count("\r\n"), crLf ? saved->count('\n') : 0) << saved->toStdString();
        EXPECT_TRUE(saved->contains(crLf ? "\r\n  0\r\nLINE\r\n  5\r\n40\r\n" : "\n  0\nLINE\n  5\n40\n")) << saved->toStdString();
        expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });

        editEach<NcDbLine>(db, [](NcDbLine* moved) {
            ASSERT_EQ(moved->transformBy(NcGeMatrix3d::translation(NcGeVector3d(1, 0, 0))), Nc::eOk);
        });
        const QByteArray edited = saveAndRead(db, "moved.dxf");
        EXPECT_EQ(edited.count("\r\n"), crLf ? edited.count('\n') : 0) << edited.toStdString();
        EXPECT_TRUE(edited.contains(crLf ? "\r\n 10\r\n2.0\r\n" : "\n 10\n2.0\n")) << edited.toStdString();
    }
}

// Objects kept as read keep the order read, dictionaries among the others (LibreCAD writes a
// dictionary before the style it holds, the layouts' dictionary before the layouts).
TEST_F(DxfAsRead, ObjectsKeepTheOrderRead)
{
    const QByteArray objects =
        "  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n281\n1\n  3\nACAD_GROUP\n350\nD\n  3\nSTYLES\n350\n17\n"
        "  3\nNOTES\n350\n19\n"
        "  0\nDICTIONARY\n  5\nD\n330\nC\n100\nAcDbDictionary\n281\n1\n"
        "  0\nDICTIONARY\n  5\n17\n330\nC\n100\nAcDbDictionary\n281\n1\n  3\nStandard\n350\n18\n"
        "  0\nXRECORD\n  5\n18\n330\n17\n100\nAcDbXrecord\n  1\nstyle\n"
        "  0\nDICTIONARY\n  5\n19\n330\nC\n100\nAcDbDictionary\n281\n1\n  3\nFIRST\n350\n1A\n"
        "  0\nXRECORD\n  5\n1A\n330\n19\n100\nAcDbXrecord\n  1\nnote\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n") + section("OBJECTS", objects) + "  0\nEOF\n", db);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->contains(objects)) << saved->toStdString();
    expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });
}

// A handle the file gives a text style and a line alike: the dimension style that points at it
// still points at the style, whichever handle each is saved with.
TEST_F(DxfAsRead, ATableRecordsPointerToARepeatedHandleKeepsToTheTableRecord)
{
    const QByteArray tables =
        "  0\nTABLE\n  2\nSTYLE\n  5\n3\n100\nAcDbSymbolTable\n 70\n1\n"
        "  0\nSTYLE\n  5\n18\n330\n3\n100\nAcDbSymbolTableRecord\n100\nAcDbTextStyleTableRecord\n  2\nNOTES\n 70\n0\n"
        " 40\n0.0\n 41\n1.0\n 50\n0.0\n 71\n0\n 42\n2.5\n  3\ntxt\n  4\n\n"
        "  0\nENDTAB\n"
        "  0\nTABLE\n  2\nDIMSTYLE\n  5\nA\n100\nAcDbSymbolTable\n 70\n1\n100\nAcDbDimStyleTable\n 71\n0\n"
        "  0\nDIMSTYLE\n105\n1D\n330\nA\n100\nAcDbSymbolTableRecord\n100\nAcDbDimStyleTableRecord\n  2\nNOTES\n 70\n0\n"
        "340\n18\n"
        "  0\nENDTAB\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n") + section("TABLES", tables)
                                       + section("ENTITIES", line("18")) + "  0\nEOF\n",
                                   db);
    ASSERT_TRUE(saved);
    const QByteArray style = recordAt(*saved, "  0\nSTYLE\n  5\n");
    const QByteArray styleHandle = style.mid(style.indexOf("\n  5\n") + 5).split('\n').value(0);
    ASSERT_FALSE(styleHandle.isEmpty()) << saved->toStdString();
    EXPECT_TRUE(recordAt(*saved, "DIMSTYLE\n105\n").contains("\n340\n" + styleHandle)) << saved->toStdString();
    expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });
}

// A multi-line text keeps its groups in the order its program wrote them (ezdxf: the fill's scale
// before its flags, the defined height after the width; others the fill's colour before its scale);
// one edited is written from the drawing.
TEST_F(DxfAsRead, MultiLineTextsKeepTheirGroupOrder)
{
    const QByteArray start = "  0\nMTEXT\n  5\n51\n100\nAcDbEntity\n  8\n0\n100\nAcDbMText\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 40\n2.5\n";
    const QByteArray cases[] = {
        start + " 41\n10.0\n 46\n7.5\n 71\n1\n 72\n5\n  1\nFill\n 45\n1.5\n 90\n1\n 63\n2\n",
        start + " 71\n1\n  1\nFrame\n 73\n2\n 44\n1.5\n 90\n16\n 46\n0.0\n",
        start + " 41\n0.0\n 46\n3.0\n 71\n1\n 72\n5\n  1\nCanvas\n 90\n3\n 63\n256\n 45\n2.0\n441\n0\n 73\n1\n",
    };
    for (const QByteArray& record : cases) {
        SCOPED_TRACE(record.toStdString());
        NcDbDatabase db(false, true);
        const auto saved = openAndSave(section("HEADER", "  9\n$ACADVER\n  1\nAC1027\n") + section("ENTITIES", record) + "  0\nEOF\n", db);
        ASSERT_TRUE(saved);
        const QByteArray own = "\n100\nAcDbMText\n";   // the groups after it; the host gives the record an owner
        EXPECT_EQ(recordAt(*saved, own).toStdString(), record.mid(record.indexOf(own)).chopped(1).toStdString());
        expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });

        // Without its fill it loses the fill's flags and scale.
        for (std::size_t i = 0; i < db.objectCount(); ++i)
            if (NcDbMText::cast(db.objectAt(i))) {
                NcDbMText* m = nullptr;
                ASSERT_EQ(ncdbOpenNcDbObject(m, db.objectAt(i)->objectId(), NcDb::kForWrite), Nc::eOk);
                m->setBackgroundFill(false);
                m->setUseBackgroundColor(false);
                m->close();
            }
        const QByteArray edited = recordAt(saveAndRead(db, "edited.dxf"), "\n  0\nMTEXT\n");
        EXPECT_FALSE(edited.contains("\n 45\n") || edited.contains("\n 90\n1\n") || edited.contains("\n 90\n3\n"))
            << edited.toStdString();
    }
}

// A current layer given twice (dxflib writes it so) is written twice as read; one the user makes
// current is written in both places, whichever a reader takes.
TEST_F(DxfAsRead, ACurrentLayerGivenTwiceStaysTwice)
{
    const QByteArray layers = section("TABLES", "  0\nTABLE\n  2\nLAYER\n 70\n2\n"
                                                "  0\nLAYER\n  5\n10\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n"
                                                "  2\n0\n 70\n0\n 62\n7\n"
                                                "  0\nLAYER\n  5\n11\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n"
                                                "  2\nWalls\n 70\n0\n 62\n7\n  0\nENDTAB\n");
    for (const QByteArray current : {"0", "WALLS"}) {
        SCOPED_TRACE(current.toStdString());
        const QByteArray twice = "  9\n$CLAYER\n  8\n" + current + "\n  9\n$INSUNITS\n 70\n4\n  9\n$CLAYER\n  8\n" + current + "\n";
        NcDbDatabase db(false, true);
        const auto saved = openAndSave(section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n" + twice) + layers
                                           + section("ENTITIES", line("40")) + "  0\nEOF\n",
                                       db);
        ASSERT_TRUE(saved);
        EXPECT_TRUE(saved->contains(twice)) << saved->toStdString();
        expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });

        NcDbLayerTable* table = nullptr;
        ASSERT_EQ(db.getLayerTable(table), Nc::eOk);
        NcDbObjectId other;
        const Nc::ErrorStatus found = table->getAt(current == "0" ? L"Walls" : L"0", other);
        table->close();
        ASSERT_EQ(found, Nc::eOk);
        ASSERT_EQ(db.setClayer(other), Nc::eOk);
        const QByteArray now = current == "0" ? "Walls" : "0";
        const QByteArray edited = saveAndRead(db, "edited.dxf");
        EXPECT_TRUE(edited.contains("  9\n$CLAYER\n  8\n" + now + "\n  9\n$INSUNITS\n 70\n4\n  9\n$CLAYER\n  8\n" + now + "\n"))
            << edited.toStdString();
    }
}

// Table records keep their groups in the order the file wrote them: a viewport's coordinate system
// after its render mode and default lighting (as LibreCAD writes it), a block record's layout before
// its flags, a layer's colour before its flags. A layer given another colour keeps that order with
// the new colour in its place; a layer the host makes has the host's order. Saved again, the same
// bytes.
TEST_F(DxfAsRead, TableRecordsKeepTheirGroupsInTheOrderRead)
{
    const QByteArray viewport =
        "  0\nVPORT\n  5\n31\n330\n8\n100\nAcDbSymbolTableRecord\n100\nAcDbViewportTableRecord\n  2\n*ACTIVE\n 70\n0\n"
        " 10\n0.0\n 20\n0.0\n 11\n1.0\n 21\n1.0\n 12\n25.0\n 22\n20.0\n 13\n0.0\n 23\n0.0\n 14\n10.0\n 24\n10.0\n"
        " 15\n10.0\n 25\n10.0\n 16\n0.0\n 26\n0.0\n 36\n1.0\n 17\n0.0\n 27\n0.0\n 37\n0.0\n 40\n50.0\n 41\n1.5\n"
        " 42\n50.0\n 43\n0.0\n 44\n0.0\n 50\n0.0\n 51\n0.0\n 71\n0\n 72\n100\n 73\n1\n 74\n3\n 75\n0\n 76\n1\n 77\n0\n"
        " 78\n0\n281\n0\n 65\n1\n110\n0.0\n120\n0.0\n130\n0.0\n111\n1.0\n121\n0.0\n131\n0.0\n112\n0.0\n122\n1.0\n"
        "132\n0.0\n 79\n0\n146\n0.0\n 60\n7\n 61\n5\n";
    const QByteArray blockRecord = "  0\nBLOCK_RECORD\n  5\n1F\n330\n1\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n"
                                   "  2\n*Model_Space\n340\n22\n 70\n0\n280\n1\n281\n0\n";
    const QByteArray layer = "  0\nLAYER\n  5\n10\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n  2\n0\n"
                             " 62\n7\n 70\n0\n  6\nContinuous\n370\n-3\n";
    const QByteArray text =
        section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n")
        + section("TABLES", "  0\nTABLE\n  2\nVPORT\n  5\n8\n330\n0\n100\nAcDbSymbolTable\n 70\n1\n" + viewport
                                + "  0\nENDTAB\n  0\nTABLE\n  2\nLAYER\n  5\n2\n330\n0\n100\nAcDbSymbolTable\n 70\n1\n" + layer
                                + "  0\nENDTAB\n  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n1\n330\n0\n100\nAcDbSymbolTable\n 70\n1\n"
                                + blockRecord + "  0\nENDTAB\n")
        + section("ENTITIES", line("40"))
        + section("OBJECTS", "  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n  3\nACAD_LAYOUT\n350\n1A\n"
                             "  0\nDICTIONARY\n  5\n1A\n330\nC\n100\nAcDbDictionary\n  3\nModel\n350\n22\n"
                             "  0\nLAYOUT\n  5\n22\n330\n1A\n100\nAcDbPlotSettings\n  1\n\n100\nAcDbLayout\n  1\nModel\n"
                             " 70\n1\n 71\n0\n330\n1F\n")
        + "  0\nEOF\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    for (const QByteArray& record : {viewport, blockRecord, layer})
        EXPECT_TRUE(saved->contains(record)) << record.toStdString() << "\n" << saved->toStdString();
    expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });

    NcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db.getLayerTable(layers, NcDb::kForWrite), Nc::eOk);
    NcDbObjectId zero;
    ASSERT_EQ(layers->getAt(L"0", zero), Nc::eOk);
    auto* added = new NcDbLayerTableRecord;
    ASSERT_EQ(added->setName(L"ADDED"), Nc::eOk);
    NcDbObjectId id;
    ASSERT_EQ(layers->add(id, added), Nc::eOk);
    added->close();
    layers->close();
    NcDbLayerTableRecord* edited = nullptr;
    ASSERT_EQ(ncdbOpenNcDbObject(edited, zero, NcDb::kForWrite), Nc::eOk);
    edited->setColorIndex(3);
    edited->close();
    const QByteArray again = saveAndRead(db, "edited.dxf");
    EXPECT_TRUE(again.contains("\n  2\n0\n 62\n3\n 70\n0\n  6\nContinuous\n370\n-3\n")) << again.toStdString();
    EXPECT_TRUE(again.contains("\n  2\nADDED\n 70\n0\n 62\n7\n")) << again.toStdString();
}

// A real read comes back in its text as read while its value is the one read, whatever the form
// (more digits than a double holds, as LibreCAD writes them; an exponent in three places; a form
// of its own: ".5", "-1.50"), in a record edited too; a value the user changes is written in the
// host's form in the file's style (LibreCAD's sixteen decimals, three-place exponents). A value the
// file wrote in two forms keeps each where it was read.
TEST_F(DxfAsRead, RealsComeBackAsTheFileWroteThem)
{
    struct Case {
        const char* what;
        QByteArray start[3], end[3];   // the line's points as written
        NcGeVector3d move;
        QByteArray movedStartX, movedEndX;
    };
    const Case cases[] = {
        {"LibreCAD's sixteen decimals", {"286.3055555555554861", "-82.5213477777777484", "0"},
         {"0.0000000000000006", "-2.7999999999999998", "0.5"}, NcGeVector3d(1, 0, 0), "287.3055555555554861",
         "1.0000000000000007"},
        {"exponents in three places", {"7.85874178177e-007", "-1.5e-010", "0"}, {"2.5e-005", "-0.5", "-3.25e-012"},
         NcGeVector3d(1e-6, 0, 0), "1.785874178177e-006", "2.6000000000000002e-005"},
        {"forms of their own", {".5", "-1.50", "0.0"}, {"0.0000000000000006", "-2.5E-3", "-0.0"}, NcGeVector3d(1, 0, 0),
         "1.5", "1.0000000000000007"},
        {"a value in two forms", {"0.50", "0.5", "0.0"}, {"-0.250", "-0.25", "0.0"}, NcGeVector3d(1, 0, 0), "1.5", "0.75"},
    };
    auto points = [](const QByteArray (&start)[3], const QByteArray (&end)[3]) {
        return "\n 10\n" + start[0] + "\n 20\n" + start[1] + "\n 30\n" + start[2] + "\n 11\n" + end[0] + "\n 21\n" + end[1]
             + "\n 31\n" + end[2] + "\n";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray text = section("ENTITIES", "  0\nLINE\n  5\n40\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine"
                                                        + points(c.start, c.end).chopped(1) + "\n")
                              + "  0\nEOF\n";
        NcDbDatabase db(false, true);
        const auto saved = openAndSave(text, db);
        ASSERT_TRUE(saved);
        const QByteArray written = points(c.start, c.end);
        EXPECT_TRUE(saved->contains(written)) << written.toStdString() << "\n" << recordAt(*saved, "LINE").toStdString();
        expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });

        editEach<NcDbLine>(db, [&](NcDbLine* l) { ASSERT_EQ(l->transformBy(NcGeMatrix3d::translation(c.move)), Nc::eOk); });
        const QByteArray moved = recordAt(saveAndRead(db, "moved.dxf"), "LINE") + "\n";
        QByteArray start[3] = {c.movedStartX, c.start[1], c.start[2]}, end[3] = {c.movedEndX, c.end[1], c.end[2]};
        if (end[2] == "-0.0")   // moved, it is 0
            end[2] = "0.0";
        EXPECT_TRUE(moved.contains(points(start, end))) << points(start, end).toStdString() << "\n" << moved.toStdString();
    }
}

// A view's ratio of width to height (VPORT 41) and the extents the file gave ($EXTMIN, $EXTMAX)
// come back as read, while the view keeps its size and the drawing is as read; then they are
// worked out anew.
TEST_F(DxfAsRead, AViewsRatioAndTheExtentsStayAsReadUntilChanged)
{
    const QByteArray text =
        section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n  9\n$EXTMIN\n 10\n-5.0\n 20\n-0.5\n 30\n0.0\n"
                          "  9\n$EXTMAX\n 10\n250.0\n 20\n125.5\n 30\n0.0\n")
        + section("TABLES", "  0\nTABLE\n  2\nVPORT\n  5\n8\n330\n0\n100\nAcDbSymbolTable\n 70\n1\n"
                            "  0\nVPORT\n  5\n31\n330\n8\n100\nAcDbSymbolTableRecord\n100\nAcDbViewportTableRecord\n"
                            "  2\n*ACTIVE\n 70\n0\n 12\n41.7512497123\n 22\n26.9119501157\n 40\n181.0\n 41\n1.65331491713\n"
                            "  0\nENDTAB\n")
        + section("ENTITIES", line("40")) + "  0\nEOF\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    for (const QByteArray held : {"\n$EXTMIN\n 10\n-5.0\n 20\n-0.5\n 30\n0.0\n", "\n$EXTMAX\n 10\n250.0\n 20\n125.5\n 30\n0.0\n",
                                  "\n 40\n181.0\n 41\n1.65331491713\n"})
        EXPECT_TRUE(saved->contains(held)) << held.toStdString() << "\n" << saved->toStdString();
    expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });

    editEach<NcDbViewportTableRecord>(db, [](NcDbViewportTableRecord* vp) { vp->setHeight(200); });
    editEach<NcDbLine>(db, [](NcDbLine* l) { ASSERT_EQ(l->transformBy(NcGeMatrix3d::translation(NcGeVector3d(1, -0.5, 0))), Nc::eOk); });
    const QByteArray changed = saveAndRead(db, "changed.dxf");
    EXPECT_TRUE(changed.contains("\n$EXTMIN\n 10\n1.0\n 20\n-0.5\n 30\n0.0\n")) << changed.toStdString();
    EXPECT_TRUE(changed.contains("\n$EXTMAX\n 10\n2.0\n 20\n0.5\n 30\n0.0\n")) << changed.toStdString();
    EXPECT_TRUE(changed.contains("\n 40\n200.0\n 41\n1.49625000000265\n")) << recordAt(changed, "VPORT\n  5\n31\n").toStdString();
}

namespace {

// The group codes of a record in order, a subclass marker with its name.
std::vector<std::string> codesOf(const QByteArray& record)
{
    std::vector<std::string> codes;
    const QList<QByteArray> lines = record.mid(record.startsWith('\n') ? 1 : 0).split('\n');
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        const QByteArray code = lines[i].trimmed();
        codes.push_back((code == "100" ? code + "=" + lines[i + 1].trimmed() : code).toStdString());
    }
    return codes;
}

} // namespace

namespace {

// Each record of a saved drawing has a handle of its own, below the seed its header gives.
void expectHandlesBelowSeed(const QByteArray& saved)
{
    const QList<QByteArray> lines = saved.split('\n');
    std::int64_t seed = 0;
    std::set<std::int64_t> handles;
    for (int i = 0; i + 3 < lines.size(); i += 2) {
        const int code = lines[i].trimmed().toInt();
        if (code == 9 && lines[i + 1] == "$HANDSEED") {
            seed = lines[i + 3].toLongLong(nullptr, 16);
            i += 2;
        } else if (code == 5 || code == 105) {   // a dimension style's own handle is a 105
            EXPECT_TRUE(handles.insert(lines[i + 1].toLongLong(nullptr, 16)).second) << lines[i + 1].toStdString();
        }
    }
    ASSERT_FALSE(handles.empty());
    EXPECT_LT(*handles.rbegin(), seed) << saved.toStdString();
}

} // namespace

// Entities keep their groups in the order the file wrote them (LibreCAD: the subclass marker before
// the layer, the colour and line weight before the line type, a hatch's layer before its entity
// marker; others the line weight before the true colour; FreeCAD a text's generation flags before
// its extrusion; a circle's thickness before its centre). Moved, an entity keeps that order with its
// new points in place; a polyline's bulge given to another vertex goes with that vertex; an entity
// the host draws has the host's order. Saved again, the same bytes.
TEST_F(DxfAsRead, EntitiesKeepTheirGroupsInTheOrderRead)
{
    const QByteArray dxflib = "  8\n0\n 62\n7\n370\n70\n  6\nCONTINUOUS\n";
    const std::vector<QByteArray> records = {
        "  0\nLINE\n  5\n40\n100\nAcDbEntity\n100\nAcDbLine\n" + dxflib
            + " 10\n5.0\n 20\n3.0\n 30\n0.0\n 11\n5.0\n 21\n-3.0\n 31\n0.0\n",
        "  0\nPOINT\n  5\n41\n100\nAcDbEntity\n100\nAcDbPoint\n" + dxflib + " 10\n1.0\n 20\n2.0\n 30\n0.0\n",
        "  0\nCIRCLE\n  5\n42\n100\nAcDbEntity\n100\nAcDbCircle\n" + dxflib + " 10\n1.0\n 20\n2.0\n 30\n0.0\n 40\n2.5\n",
        "  0\nARC\n  5\n43\n100\nAcDbEntity\n" + dxflib
            + "100\nAcDbCircle\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 40\n2.5\n100\nAcDbArc\n 50\n0.0\n 51\n90.0\n",
        "  0\nLINE\n  5\n44\n100\nAcDbEntity\n  8\n0\n 62\n5\n370\n25\n420\n255\n100\nAcDbLine\n"
        " 10\n1.0\n 20\n2.0\n 30\n0.0\n 11\n3.0\n 21\n4.0\n 31\n0.0\n",
        "  0\nLWPOLYLINE\n  5\n45\n100\nAcDbEntity\n100\nAcDbPolyline\n" + dxflib
            + " 90\n3\n 70\n0\n 43\n0.0\n 10\n0.0\n 20\n0.0\n 10\n1.0\n 20\n0.0\n 42\n0.5\n 10\n1.0\n 20\n1.0\n",
        "  0\nHATCH\n  5\n46\n" + dxflib
            + "100\nAcDbEntity\n100\nAcDbHatch\n 10\n0.0\n 20\n0.0\n 30\n0.0\n210\n0.0\n220\n0.0\n230\n1.0\n  2\nSOLID\n"
              " 70\n1\n 71\n0\n 91\n1\n 92\n1\n 93\n3\n 72\n1\n 10\n0.0\n 20\n0.0\n 11\n1.0\n 21\n0.0\n 72\n1\n 10\n1.0\n"
              " 20\n0.0\n 11\n1.0\n 21\n1.0\n 72\n1\n 10\n1.0\n 20\n1.0\n 11\n0.0\n 21\n0.0\n 97\n0\n 75\n0\n 76\n1\n 98\n0\n",
        "  0\nTEXT\n  5\n47\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 40\n2.5\n  1\nA\n"
        " 50\n0.0\n 41\n1.0\n 51\n0.0\n  7\nStandard\n 71\n0\n210\n0.0\n220\n0.0\n230\n1.0\n100\nAcDbText\n",
        "  0\nCIRCLE\n  5\n48\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n 39\n1.5\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 40\n2.5\n"
        "210\n0.0\n220\n0.0\n230\n1.0\n",
    };
    QByteArray entities;
    for (const QByteArray& record : records)
        entities += record;
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n") + section("ENTITIES", entities) + "  0\nEOF\n", db);
    ASSERT_TRUE(saved);
    for (const QByteArray& record : records)
        EXPECT_TRUE(saved->contains(record)) << record.toStdString() << "\n" << saved->toStdString();
    expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });

    editEach<NcDbEntity>(db, [](NcDbEntity* moved) {
        ASSERT_EQ(moved->transformBy(NcGeMatrix3d::translation(NcGeVector3d(1, 0, 0))), Nc::eOk);
    });
    editEach<NcDbPolyline>(db, [](NcDbPolyline* pl) {
        ASSERT_EQ(pl->setBulgeAt(0, 0.25), Nc::eOk);
        ASSERT_EQ(pl->setBulgeAt(1, 0), Nc::eOk);
    });
    NcDbBlockTableRecord* model = nullptr;
    ASSERT_EQ(ncdbOpenNcDbObject(model, db.modelSpaceId(), NcDb::kForWrite), Nc::eOk);
    NcDbObjectId drawn;
    ASSERT_EQ(model->appendNcDbEntity(drawn, new NcDbLine(NcGePoint3d(7, 7, 0), NcGePoint3d(8, 8, 0))), Nc::eOk);
    model->close();
    const QByteArray edited = saveAndRead(db, "edited.dxf");
    for (const QByteArray& record : records) {
        const QByteArray typeAndHandle = record.split('\n').mid(0, 4).join('\n') + '\n';
        std::vector<std::string> read = codesOf(record), written = codesOf(recordAt(edited, typeAndHandle));
        // Up to its points for a polyline and a hatch, whose vertices and paths the edit changed.
        if ((record.startsWith("  0\nLWPOLYLINE") || record.startsWith("  0\nHATCH")) && written.size() > 9) {
            read.resize(9);
            written.resize(9);
        }
        EXPECT_EQ(written, read) << typeAndHandle.toStdString() << "\n" << edited.toStdString();
    }
    EXPECT_TRUE(recordAt(edited, "LINE\n  5\n40\n").contains("\n 10\n6.0\n 20\n3.0\n")) << edited.toStdString();
    EXPECT_TRUE(recordAt(edited, "LWPOLYLINE\n  5\n45\n").contains("\n 10\n1.0\n 20\n0.0\n 42\n0.25\n 10\n2.0\n 20\n0.0\n 10\n2.0\n"))
        << edited.toStdString();
    EXPECT_TRUE(edited.contains("\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n7.0\n")) << edited.toStdString();
}

// A file that gives a line's x before its y (all the x, then all the y) keeps the order of its
// groups but for the coordinates of each point, which stay together as other readers need them.
TEST_F(DxfAsRead, APointsCoordinatesStayTogether)
{
    const QByteArray record = "  0\nLINE\n  5\n40\n  8\n0\n  6\nCONTINUOUS\n 10\n1.5\n 11\n2.0\n 20\n3.0\n 21\n4.0\n 30\n0.0\n"
                              " 31\n0.0\n 62\n5\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(section("ENTITIES", record) + "  0\nEOF\n", db);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->contains("  0\nLINE\n  5\n40\n  8\n0\n  6\nCONTINUOUS\n 10\n1.5\n 20\n3.0\n 30\n0.0\n 11\n2.0\n 21\n4.0\n"
                                " 31\n0.0\n 62\n5\n"))
        << saved->toStdString();
    expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });
}

// The records the host gives every drawing (layer "0", the line types "ByBlock", "ByLayer" and
// "Continuous", the text and dimension style "Standard") and tables a file lacked stay out of its
// save, a TABLES section with them; each is saved once something made after the reading names it,
// with a handle no other record has, below the seed. Saved again, the same bytes: the records left
// out take no handle.
TEST_F(DxfAsRead, RecordsTheHostAddsAreSavedOnceNeeded)
{
    const QByteArray text = section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n") + section("ENTITIES", line("40")) + "  0\nEOF\n";
    const struct {
        const char* name;
        std::function<NcDbEntity*()> drawn;   // none: saved without an edit
        const wchar_t* linetype;              // set once drawn
        std::vector<QByteArray> saved, notSaved;
    } cases[] = {
        {"unedited", nullptr, nullptr, {}, {"\n  2\nVPORT\n", "\n  2\nLTYPE\n", "\n  2\nLAYER\n", "\n  2\n0\n", "\nByBlock\n", "\nByLayer\n", "\nContinuous\n", "\nStandard\n"}},
        {"line",
         [] { return new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(5, 5, 0)); },
         nullptr,
         {"\n  0\nLAYER\n", "\n  2\n0\n", "\n  2\nContinuous\n"},
         {"\nByBlock\n", "\nByLayer\n", "\nStandard\n", "\n  2\nVIEW\n", "\n  2\nUCS\n", "\n  2\nDIMSTYLE\n"}},
        {"line by block",
         [] { return new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(5, 5, 0)); },
         L"ByBlock",
         {"\n  2\nByBlock\n", "\n  6\nByBlock\n"},
         {"\nByLayer\n", "\nStandard\n"}},
        {"text", [] { return new NcDbText(NcGePoint3d(1, 1, 0), L"new"); }, nullptr, {"\n  2\nStandard\n", "\n  2\n0\n"},
         {"\n  2\nDIMSTYLE\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NcDbDatabase db(false, true);
        auto saved = openAndSave(text, db, c.name);
        ASSERT_TRUE(saved);
        if (c.drawn) {
            NcDbBlockTableRecord* space = nullptr;
            ASSERT_EQ(ncdbOpenNcDbObject(space, db.modelSpaceId(), NcDb::kForWrite), Nc::eOk);
            NcDbEntity* added = c.drawn();
            space->appendNcDbEntity(added);
            if (c.linetype) {
                EXPECT_EQ(added->setLinetype(c.linetype), Nc::eOk);
            }
            added->close();
            space->close();
            saved = saveAndRead(db, QString(c.name) + ".edited.dxf");
        }
        expectHandlesBelowSeed(*saved);
        EXPECT_EQ(saveAndRead(db, QString(c.name) + ".twice.dxf").toStdString(), saved->toStdString());
        for (const QByteArray& s : c.saved)
            EXPECT_TRUE(saved->contains(s)) << s.toStdString() << "\n" << saved->toStdString();
        for (const QByteArray& s : c.notSaved)
            EXPECT_FALSE(saved->contains(s)) << s.toStdString() << "\n" << saved->toStdString();
        expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, QString(c.name) + ".again"); });
    }
}

// A file with tables but not every one keeps those it had, the records the host adds left out and
// the others it had kept with their handles; an R12 file without tables is saved without them.
TEST_F(DxfAsRead, TablesAFileLackedStayOut)
{
    {
        NcDbDatabase db(false, true);
        const auto saved = openAndSave(section("ENTITIES", "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 11\n1.0\n 21\n1.0\n") + "  0\nEOF\n",
                                       db, "r12");
        ASSERT_TRUE(saved);
        EXPECT_TRUE(saved->contains("\n  2\nENTITIES\n")) << saved->toStdString();
        EXPECT_FALSE(saved->contains("\n  2\nTABLES\n")) << saved->toStdString();
        expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "r12.again"); });
    }
    const QByteArray tables = section("TABLES", "  0\nTABLE\n  2\nLTYPE\n  5\n5\n100\nAcDbSymbolTable\n 70\n1\n"
                                                "  0\nLTYPE\n  5\n14\n100\nAcDbSymbolTableRecord\n100\nAcDbLinetypeTableRecord\n"
                                                "  2\nByLayer\n 70\n0\n  3\n\n 72\n65\n 73\n0\n 40\n0.0\n"
                                                "  0\nENDTAB\n"
                                                "  0\nTABLE\n  2\nLAYER\n  5\n2\n100\nAcDbSymbolTable\n 70\n1\n"
                                                "  0\nLAYER\n  5\n10\n100\nAcDbSymbolTableRecord\n"
                                                "100\nAcDbLayerTableRecord\n  2\nWALLS\n 70\n0\n 62\n7\n  6\nContinuous\n"
                                                "  0\nENDTAB\n");
    const QByteArray text = section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n") + tables
                          + section("ENTITIES", lineOnLayer("41", "WALLS")) + "  0\nEOF\n";
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(text, db);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(recordAt(*saved, "TABLE\n  2\nLTYPE\n").endsWith("\n 70\n1")) << saved->toStdString();
    EXPECT_TRUE(saved->contains("\n  0\nLTYPE\n  5\n14\n")) << saved->toStdString();
    EXPECT_TRUE(recordAt(*saved, "TABLE\n  2\nLAYER\n").endsWith("\n 70\n1")) << saved->toStdString();
    for (const char* lacked : {"\n  2\nVIEW\n", "\n  2\nUCS\n", "\n  2\nSTYLE\n", "\n  2\nDIMSTYLE\n", "\n  2\nByBlock\n",
                               "\n  2\nContinuous\n", "\n  2\n0\n", "\n  2\nCLASSES\n"})
        EXPECT_FALSE(saved->contains(lacked)) << lacked << "\n" << saved->toStdString();
    expectSecondSaveSame(*saved, [&](const QByteArray& t, NcDbDatabase& d) { return openAndSave(t, d, "again"); });

    // An empty section of classes the file had stays.
    NcDbDatabase withClasses(false, true);
    const auto kept = openAndSave(section("HEADER", "  9\n$ACADVER\n  1\nAC1015\n") + section("CLASSES", "") + tables
                                      + section("ENTITIES", lineOnLayer("41", "WALLS")) + "  0\nEOF\n",
                                  withClasses, "classes");
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->contains("\n  2\nCLASSES\n  0\nENDSEC\n")) << kept->toStdString();
}

namespace {

// Four lines (handles 30 to 33, starting at x 0 to 3) of a model space whose draw order lists only
// the second, brought to the front, and an entry of no entity.
QByteArray partialDrawOrder()
{
    QByteArray lines;
    for (int i = 0; i < 4; ++i)
        lines += line(QByteArray::number(0x30 + i, 16)).replace(" 10\n0.0\n", " 10\n" + QByteArray::number(i) + ".0\n");
    return section("HEADER", "  9\n$ACADVER\n  1\nAC1027\n  9\n$HANDSEED\n  5\n100\n")
         + section("TABLES", "  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n1\n 70\n1\n"
                             "  0\nBLOCK_RECORD\n  5\n1F\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n"
                             "  2\n*Model_Space\n  0\nENDTAB\n")
         + section("ENTITIES", lines.replace("100\nAcDbEntity\n", "330\n1F\n100\nAcDbEntity\n"))
         + section("OBJECTS", "  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n  3\nACAD_GROUP\n350\nD\n"
                              "  0\nDICTIONARY\n  5\nD\n330\nC\n100\nAcDbDictionary\n"
                              "  0\nDICTIONARY\n  5\nE0\n330\n1F\n100\nAcDbDictionary\n  3\nACAD_SORTENTS\n360\nE1\n"
                              "  0\nSORTENTSTABLE\n  5\nE1\n330\nE0\n100\nAcDbSortentsTable\n330\n1F\n"
                              "331\n0\n  5\n20\n331\n31\n  5\nFF\n")
         + "  0\nEOF\n";
}

// The lines of the model space in the order they are drawn, by where they start (0 to 3); a new
// one starts at 9.
double lineStart(NcDbObjectId id)
{
    NcDbLine* l = nullptr;
    if (ncdbOpenNcDbObject(l, id, NcDb::kForRead) != Nc::eOk)
        return -1;
    const double x = l->startPoint().x;
    l->close();
    return x;
}

std::string drawnLines(NcDbDatabase& db)
{
    std::string drawn;
    for (const NcDbObjectId& id : ncdbDrawOrder(db.modelSpaceId()))
        if (const double x = lineStart(id); x >= 0)
            drawn += std::to_string(int(x));
    return drawn;
}

} // namespace

// A draw order that lists only the entity brought to the front: the others are drawn by their own
// handles, under it. Saved without a change of order it is written as read; after one (an entity
// sent to the back, an entity listed erased) the saved drawing is drawn as the edited one was, read
// back here. A new entity, drawn last, needs no entry.
TEST_F(DxfAsRead, APartialDrawOrderKeepsItsMeaningThroughEdits)
{
    const QByteArray readOrder = "331\n0\n  5\n20\n331\n31\n  5\nFF\n";
    const struct {
        const char* edit;
        std::function<void(NcDbDatabase&)> apply;
        std::string drawn;
        bool asRead;
    } cases[] = {
        {"none", [](NcDbDatabase&) {}, "0231", true},
        {"erased, not listed", [](NcDbDatabase& db) { editEach<NcDbLine>(db, [](NcDbLine* l) { l->erase(); },
                                                                         [](const NcDbLine* l) { return l->startPoint().x == 2; }); },
         "031", true},
        {"sent to the back", [](NcDbDatabase& db) {
             NcDbBlockTableRecord* ms = nullptr;
             ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(ms, db.modelSpaceId(), NcDb::kForRead));
             NcDbSortentsTable* order = nullptr;
             ASSERT_EQ(Nc::eOk, ms->getSortentsTable(order, NcDb::kForWrite, false));
             ms->close();
             NcDbObjectIdArray ids;
             for (const NcDbObjectId& id : ncdbDrawOrder(db.modelSpaceId()))
                 if (lineStart(id) == 1)
                     ids.append(id);
             EXPECT_EQ(Nc::eOk, order->moveToBottom(ids));
             order->close();
         }, "1023", false},
        {"listed erased", [](NcDbDatabase& db) { editEach<NcDbLine>(db, [](NcDbLine* l) { l->erase(); },
                                                                    [](const NcDbLine* l) { return l->startPoint().x == 1; }); },
         "023", false},
        {"line added", [](NcDbDatabase& db) {
             NcDbBlockTableRecord* ms = nullptr;
             ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(ms, db.modelSpaceId(), NcDb::kForWrite));
             auto* added = new NcDbLine(NcGePoint3d(9, 0, 0), NcGePoint3d(9, 1, 0));
             EXPECT_EQ(Nc::eOk, ms->appendNcDbEntity(added));
             added->close();
             ms->close();
         }, "02319", true},   // its handle, above the file's seed, puts it on top as read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        NcDbDatabase db(false, true);
        ASSERT_TRUE(openAndSave(partialDrawOrder(), db));
        EXPECT_EQ(drawnLines(db), "0231");
        c.apply(db);
        EXPECT_EQ(drawnLines(db), c.drawn);
        const QByteArray saved = saveAndRead(db, "edited.dxf");
        EXPECT_EQ(saved.contains("AcDbSortentsTable\n330\n1F\n" + readOrder), c.asRead) << recordAt(saved, "  0\nSORTENTSTABLE").toStdString();
        NcDbDatabase again(false, true);
        ASSERT_EQ(Nc::eOk, again.readDwgFile(path("edited.dxf").toStdWString().c_str()));
        EXPECT_EQ(drawnLines(again), c.drawn);
        expectSecondSaveSame(saved, [this](const QByteArray& text, NcDbDatabase& db2) { return openAndSave(text, db2, "again"); });
    }
}

// An R12 drawing a DXF library (dxflib) wrote with an OBJECTS section and block records without
// handles, given a multi-line text R12 cannot hold, is saved in a later version that ezdxf reads:
// its layouts name the block records they name in the file, which keep those handles.
TEST_F(DxfAsRead, AnR12DrawingWithObjectsGivenWhatR12LacksIsSavedAsOthersReadIt)
{
    NcDbDatabase db(false, true);
    ASSERT_EQ(Nc::eOk, db.readDwgFile(QStringLiteral(VELKA_SOURCE_DIR "/tests/host_files/fixtures/dxflib_r12_with_objects.dxf")
                                          .toStdWString().c_str()));
    NcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(Nc::eOk, ncdbOpenNcDbObject(ms, db.modelSpaceId(), NcDb::kForWrite));
    auto* text = new NcDbMText;
    text->setLocation(NcGePoint3d(1, 2, 0));
    text->setContents(L"добавлен");
    EXPECT_EQ(Nc::eOk, ms->appendNcDbEntity(text));
    text->close();
    ms->close();
    const QByteArray saved = saveAndRead(db, "later.dxf");
    EXPECT_FALSE(variable(saved, "$ACADVER").startsWith("AC1009")) << variable(saved, "$ACADVER").toStdString();
    for (const char* linked : {"BLOCK_RECORD\n  5\n1F\n", "BLOCK_RECORD\n  5\n1B\n", "BLOCK_RECORD\n  5\n23\n"})
        EXPECT_TRUE(saved.contains(linked)) << linked;

    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, ezdxf\n"
                                 "doc = ezdxf.readfile(sys.argv[1])\n"
                                 "print(' '.join(e.dxftype() for e in doc.modelspace()), sorted(l.name for l in doc.layouts))\n"),
                  path("later.dxf")});
    ASSERT_TRUE(python.waitForFinished(kOutsideProgramMs));
    const QString error = QString::fromUtf8(python.readAllStandardError());
    if (error.contains("No module named"))
        VELKA_SKIP_OR_FAIL("ezdxf (python3-ezdxf) is not installed");
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed().toStdString(),
              "LINE INSERT TEXT MTEXT ['Layout1', 'Layout2', 'Model']")
        << error.toStdString();
}

// A table cell whose text later versions write only as its value (302 in the cell's value) shows
// that text; one written with group 1 too shows group 1's.
TEST_F(DxfAsRead, TableCellsWrittenAsValuesOnlyHaveTheirTexts)
{
    auto cell = [](const QByteArray& groups) {
        return "171\n1\n172\n0\n173\n0\n174\n0\n175\n1\n176\n1\n 91\n262144\n178\n0\n145\n0.0\n 92\n0\n" + groups
             + "170\n5\n140\n0.5\n  7\nStandard\n";
    };
    const QByteArray table = "  0\nACAD_TABLE\n  5\n40\n100\nAcDbEntity\n  8\n0\n 92\n1234\n310\n00FF\n"
                             "100\nAcDbBlockReference\n 10\n0.0\n 20\n0.0\n 30\n0.0\n100\nAcDbTable\n280\n0\n"
                             " 11\n1.0\n 21\n0.0\n 31\n0.0\n 90\n22\n 91\n1\n 92\n2\n141\n1.0\n142\n3.0\n142\n3.0\n"
                           + cell("301\nCELL_VALUE\n 93\n6\n 90\n4\n 94\n0\n300\n\n302\nМарка\n304\nACVALUE_END\n")
                           + cell("  1\nОсадка\n301\nCELL_VALUE\n 93\n6\n 90\n4\n 94\n0\n300\n\n302\nдругое\n304\nACVALUE_END\n");
    NcDbDatabase db(false, true);
    const auto saved = openAndSave(section("HEADER", "  9\n$ACADVER\n  1\nAC1021\n") + section("ENTITIES", table) + "  0\nEOF\n", db);
    ASSERT_TRUE(saved);
    std::vector<std::wstring> texts;
    for (std::size_t i = 0; i < db.objectCount(); ++i)
        if (const auto* t = NcDbTable::cast(db.objectAt(i)))
            texts = {t->textString(0, 0), t->textString(0, 1)};
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"Марка", L"Осадка"}));
    // Saved as read, the size of its proxy graphics (92 of its entity part) with it.
    EXPECT_TRUE(saved->contains("100\nAcDbEntity\n  8\n0\n 92\n1234\n310\n00FF\n")) << saved->toStdString();
    EXPECT_TRUE(saved->contains(table.mid(table.indexOf("100\nAcDbBlockReference")))) << saved->toStdString();
}
