#include "DocxFixture.h"

#include "docx/DocxTemplate.h"
#include "docx/DocxXml.h"
#include "support/PictureBytes.h"

#include <QFile>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fixture;

namespace {

// A caption paragraph, then a paragraph holding a picture control whose frame
// is 3:2 (2857500 × 1905000 EMU), as the well passport's template has them.
QString captionedFrame(const QString& tag)
{
    return QStringLiteral(
               "<w:p><w:r><w:t>Подпись %1</w:t></w:r></w:p>"
               "<w:p><w:sdt><w:sdtPr><w:tag w:val=\"%1\"/><w:picture/></w:sdtPr><w:sdtContent><w:r><w:drawing>"
               "<wp:inline><wp:extent cx=\"2857500\" cy=\"1905000\"/><wp:docPr id=\"1\" name=\"P\"/>"
               "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
               "<pic:pic><pic:blipFill><a:blip r:embed=\"rId5\"/></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" "
               "y=\"0\"/><a:ext cx=\"2857500\" cy=\"1905000\"/></a:xfrm></pic:spPr></pic:pic></a:graphicData>"
               "</a:graphic></wp:inline></w:drawing></w:r></w:sdtContent></w:sdt></w:p>")
        .arg(tag);
}

QSize sizeOf(const QDomElement& e)
{
    return QSize(e.attribute("cx").toInt(), e.attribute("cy").toInt());
}

} // namespace

// Each picture is drawn as large as fits inside its frame with its own
// proportions (a camera's upright photograph by its header's turn), never
// stretched to the frame's; its caption is kept on its page.
TEST(PictureFrames, PicturesKeepTheirProportionsInsideTheirFramesWithTheirCaptions)
{
    QTemporaryDir dir;
    const struct
    {
        const char* tag;
        QByteArray bytes;
        QSize shown;
    } cases[] = {
        {"portrait", pictureBytes(200, 400), {200, 400}},
        {"turned", jpegTurnedByHeader(300, 200), {200, 300}},
        {"four_three", pictureBytes(400, 300, "JPG"), {400, 300}},
        {"square", pictureBytes(50, 50), {50, 50}},
        {"wide", pictureBytes(900, 100), {900, 100}},
    };
    QString body;
    for (const auto& c : cases)
        body += captionedFrame(c.tag);
    const QString templatePath = dir.filePath("t.docx");
    ASSERT_TRUE(writePackage(templatePath, minimalPackage(body, imageRelationship("rId5", "media/image1.png"))
                                               + Parts{{"word/media/image1.png", pngBytes(3, 2)}}));
    DocxTemplate t;
    ASSERT_TRUE(t.open(templatePath));
    for (const auto& c : cases) {
        const QString file = dir.filePath(QString::fromLatin1(c.tag));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        ASSERT_TRUE(t.setValue(c.tag, file)) << c.tag;
    }
    ASSERT_TRUE(t.save(dir.filePath("out.docx")));

    const QDomDocument doc = readXml(dir.filePath("out.docx"), "word/document.xml");
    const QSize frame(2857500, 1905000);
    int k = 0;
    for (const QDomElement& sdt : DocxXml::descendants(doc.documentElement(), "w:sdt")) {
        const auto& c = cases[k++];
        const QSize extent = sizeOf(DocxXml::firstDescendant(sdt, "wp:extent"));
        EXPECT_EQ(sizeOf(DocxXml::firstDescendant(sdt, "a:ext")), extent) << c.tag;
        // Inside the frame, touching it on one side, in the picture's own proportions.
        EXPECT_LE(extent.width(), frame.width()) << c.tag;
        EXPECT_LE(extent.height(), frame.height()) << c.tag;
        EXPECT_TRUE(extent.width() == frame.width() || extent.height() == frame.height()) << c.tag;
        const double drawn = double(extent.width()) / extent.height();
        const double own = double(c.shown.width()) / c.shown.height();
        EXPECT_NEAR(drawn / own, 1.0, 0.001) << c.tag << " drawn " << extent.width() << "x" << extent.height();
        // The caption before the picture's paragraph goes to the picture's page.
        const QDomElement caption = sdt.parentNode().previousSiblingElement();
        EXPECT_FALSE(caption.firstChildElement("w:pPr").firstChildElement("w:keepNext").isNull()) << c.tag;
    }
    EXPECT_EQ(k, 5);
}
