#include "DocxFixture.h"

#include "docx/DocxTable.h"
#include "docx/DocxTemplate.h"
#include "docx/DocxXml.h"
#include "docx/DocxZip.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <quazip/quazip.h>

#include <functional>

using namespace fixture;

// The XML text of a tree does not depend on the order its attributes were
// set in (Qt keeps them in a hash whose order changes from process to
// process): namespace declarations first, then the others by name.
TEST(SameBytes, AttributesAreWrittenInOneOrderWhateverOrderTheyWereSetIn)
{
    const QStringList names = {"w:val", "xmlns:w", "cx", "r:embed", "xmlns:a", "Id"};
    QStringList texts;
    for (int turn = 0; turn < 2; ++turn) {
        QDomDocument doc;
        QDomElement e = doc.createElement("w:x");
        doc.appendChild(e);
        for (int i = 0; i < names.size(); ++i) {
            const QString& name = turn == 0 ? names.at(i) : names.at(names.size() - 1 - i);
            e.setAttribute(name, name == "cx" ? QStringLiteral("a<b&\"c\"\n") : name);
        }
        e.appendChild(doc.createTextNode("1 < 2 & \"3\""));
        texts << DocxXml::toText(doc);
    }
    EXPECT_EQ(texts.at(0), texts.at(1));
    EXPECT_EQ(texts.at(0), "<w:x xmlns:a=\"xmlns:a\" xmlns:w=\"xmlns:w\" Id=\"Id\" cx=\"a&lt;b&amp;&quot;c&quot;&#xa;\" "
                           "r:embed=\"r:embed\" w:val=\"w:val\">1 &lt; 2 &amp; \"3\"</w:x>");
    // What the writer wrote reads back as the same tree.
    QDomDocument back;
    ASSERT_TRUE(back.setContent(texts.at(0)));
    EXPECT_EQ(back.documentElement().attribute("cx"), "a<b&\"c\"\n");
}

// One template filled twice in one process, with pictures in controls and
// in cells made in between: the two files are equal byte for byte (entry
// times, drawing ids and attribute order included).
TEST(SameBytes, OneTemplateFilledTwiceGivesTheSameFile)
{
    QTemporaryDir dir;
    const QString body = paragraph("<w:r><w:t>Подпись</w:t></w:r>") + pictureControl("photo", "rId5", 3)
        + "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>[t]</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
    const QString templatePath = dir.filePath("t.docx");
    ASSERT_TRUE(writePackage(templatePath, minimalPackage(body, imageRelationship("rId5", "media/image1.png"))
                                               + Parts{{"word/media/image1.png", pngBytes(4, 4)}}));
    const QString picture = writeImage(dir.filePath("p.png"), 30, 20);
    QList<QByteArray> files;
    for (int run = 0; run < 2; ++run) {
        DocxTemplate t;
        ASSERT_TRUE(t.open(templatePath));
        ASSERT_TRUE(t.setValue("photo", picture));
        const QString id = t.addImage(QImage(picture));
        const QDomElement cell = DocxXml::firstDescendant(t.m_document.documentElement(), "w:tc");
        ASSERT_TRUE(DocxTable::setCellImage(cell, id, QSize(30, 20)));
        const QString out = dir.filePath(QStringLiteral("out%1.docx").arg(run));
        ASSERT_TRUE(t.save(out));
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        files << f.readAll();
    }
    EXPECT_FALSE(files.at(0).isEmpty());
    EXPECT_TRUE(files.at(0) == files.at(1));
}

// A part handed to the package in pieces (the report's document part, made
// as it is written) is the same entry byte for byte as the part written at
// once, and reads back whole, whatever the pieces' sizes.
TEST(SameBytes, APartWrittenInPiecesIsTheEntryWrittenAtOnce)
{
    QByteArray part;
    for (int row = 0; part.size() < 3 * 1024 * 1024; ++row)
        part += QByteArray("<w:tr><w:tc><w:t>") + QByteArray::number(row * 7919 % 100003) + "</w:t></w:tc></w:tr>";
    const auto package = [&](int pieceSize) {
        QBuffer buffer;
        QuaZip zip(&buffer);
        EXPECT_TRUE(zip.open(QuaZip::mdCreate));
        const bool written = pieceSize <= 0
            ? DocxZip::writeEntry(zip, "word/document.xml", part, true)
            : DocxZip::writeEntry(
                  zip, "word/document.xml",
                  [&](const std::function<void(const QByteArray&)>& write) {
                      for (int at = 0; at < part.size(); at += pieceSize)
                          write(part.mid(at, pieceSize));
                  },
                  true);
        EXPECT_TRUE(written);
        zip.close();
        return buffer.data();
    };
    const QByteArray whole = package(0);
    for (const int pieceSize : {1 << 20, 7 * 1024 + 3, (1 << 20) + 1, 4 * 1024 * 1024}) {
        SCOPED_TRACE(pieceSize);
        const QByteArray pieces = package(pieceSize);
        EXPECT_EQ(pieces, whole);
        QBuffer buffer(const_cast<QByteArray*>(&pieces));
        QuaZip zip(&buffer);
        ASSERT_TRUE(zip.open(QuaZip::mdUnzip));
        QByteArray back;
        ASSERT_TRUE(DocxZip::readEntry(zip, "word/document.xml", back));
        EXPECT_EQ(back, part);
    }
}
