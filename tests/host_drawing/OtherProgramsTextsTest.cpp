// What other programs write is read as they mean it: a multi-line text's angle (group 50) in
// degrees, its direction (11, 21) where it has one; lines that end in a carriage return alone; a
// real written with its sign ("+0.5"). Saved untouched, a text's turn is written back as read.

#include "NrxDbGate.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

class OtherProgramsTexts : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // Opens the text as a file: the drawing's first entity of model space (left open for reading
    // while the drawing lives), null when it was not read.
    NcDbEntity* open(const QByteArray& text, const QString& name = "drawing.dxf")
    {
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return nullptr;
        f.close();
        if (db.readDwgFile(path(name).toStdWString().c_str()) != Nc::eOk) {
            ADD_FAILURE() << "not read: " << QString::fromStdWString(db.lastFileError()).toStdString();
            return nullptr;
        }
        NcDbObjectPointer<NcDbBlockTableRecord> space(db.modelSpaceId(), NcDb::kForRead);
        if (!space || space->entityIds().empty())
            return nullptr;
        NcDbEntity* e = nullptr;
        if (ncdbOpenNcDbObject(e, space->entityIds().front(), NcDb::kForWrite) != Nc::eOk)
            return nullptr;
        e->close();
        return e;
    }

    QByteArray saved(const QString& name = "saved.dxf")
    {
        if (db.saveAs(path(name).toStdWString().c_str()) != Nc::eOk) {
            ADD_FAILURE() << "not saved: " << QString::fromStdWString(db.lastFileError()).toStdString();
            return {};
        }
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    NcDbDatabase db{false, true};
};

QByteArray entities(const QByteArray& body)
{
    return "  0\nSECTION\n  2\nENTITIES\n" + body + "  0\nENDSEC\n  0\nEOF\n";
}

QByteArray mtext(const QByteArray& turn)
{
    return "  0\nMTEXT\n  5\n2A\n100\nAcDbEntity\n  8\n0\n100\nAcDbMText\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 40\n2.5\n"
           " 71\n1\n  1\nТекст\n"
         + turn;
}

} // namespace

TEST_F(OtherProgramsTexts, AMultiLineTextTurnsByItsAngleInDegreesOrByItsDirection)
{
    const struct {
        QByteArray turn;
        double radians;
        QByteArray kept;   // what a save writes back as read; the turn where empty
    } cases[] = {
        {" 50\n30.0\n", M_PI / 6, {}},
        {" 50\n-45.0\n", -M_PI / 4, {}},
        {" 11\n0.0\n 21\n-2.0\n 31\n0.0\n", -M_PI / 2, {}},
        // The direction given beside an angle is what programs follow.
        {" 11\n1.0\n 21\n1.0\n 31\n0.0\n 50\n10.0\n", M_PI / 4, " 11\n1.0\n 21\n1.0\n 31\n0.0\n"},
        {"", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.turn.toStdString());
        auto* m = NcDbMText::cast(open(entities(mtext(c.turn))));
        ASSERT_NE(m, nullptr);
        EXPECT_NEAR(m->rotation(), c.radians, 1e-12);
        // Saved untouched: its groups as read.
        const QByteArray kept = c.kept.isEmpty() ? mtext(c.turn).mid(mtext(c.turn).indexOf("100\nAcDbMText")) : c.kept;
        const QByteArray text = saved();
        EXPECT_TRUE(text.contains(kept)) << text.toStdString();
    }
}

TEST_F(OtherProgramsTexts, ATextTurnedSinceItsReadingIsSavedWithItsNewAngleInDegrees)
{
    auto* m = NcDbMText::cast(open(entities(mtext(" 11\n1.0\n 21\n1.0\n 31\n0.0\n"))));
    ASSERT_NE(m, nullptr);
    m->setRotation(M_PI / 6);
    const QByteArray text = saved();
    const QByteArray written = text.mid(text.indexOf("AcDbMText"));
    EXPECT_FALSE(written.contains(" 11\n1.0\n 21\n1.0\n")) << text.toStdString();
    EXPECT_TRUE(written.contains(" 50\n30.0\n")) << text.toStdString();
    NcDbDatabase again(false, true);
    ASSERT_EQ(again.readDwgFile(path("saved.dxf").toStdWString().c_str()), Nc::eOk);
    NcDbObjectPointer<NcDbBlockTableRecord> space(again.modelSpaceId(), NcDb::kForRead);
    ASSERT_TRUE(space && !space->entityIds().empty());
    NcDbObjectPointer<NcDbMText> read(space->entityIds().front(), NcDb::kForRead);
    ASSERT_TRUE(read);
    EXPECT_NEAR(read->rotation(), M_PI / 6, 1e-12);
}

TEST_F(OtherProgramsTexts, LinesEndingInACarriageReturnAloneAndSignedRealsAreRead)
{
    QByteArray text = entities("  0\nLINE\n  8\n0\n 10\n+0.5\n 20\n0.0\n 30\n0.0\n 11\n10.0\n 21\n-1.5\n 31\n0.0\n");
    text.replace('\n', '\r');
    auto* line = NcDbLine::cast(open(text));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->startPoint(), NcGePoint3d(0.5, 0, 0));
    EXPECT_EQ(line->endPoint(), NcGePoint3d(10, -1.5, 0));
    // Saved, its real keeps the file's own text.
    const QByteArray written = saved();
    EXPECT_TRUE(written.contains(" 10\n+0.5\n")) << written.toStdString();
}
