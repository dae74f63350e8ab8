#include "DocxFixture.h"

#include "docx/DocxTemplate.h"
#include "docx/DocxXml.h"
#include "docx/DocxZip.h"
#include "docx/ExportTemplateClass.h"
#include "docx/TemplateDescriptionFile.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

// Templates are files from outside: one nested without end or inflating far
// beyond its size is refused with a message, never crashes the host and
// never yields a report made from a part read in part.

namespace {

QString nested(int depth)
{
    return QStringLiteral("<w:sdt>").repeated(depth) + QStringLiteral("<w:p/>") + QStringLiteral("</w:sdt>").repeated(depth);
}

} // namespace

TEST(TemplateBombs, APartNestedBeyondTheLimitIsRefusedWithoutCrashing)
{
    QTemporaryDir dir;
    for (const int depth : {DocxXml::DepthLimit - 10, 20000}) {
        const QString path = dir.filePath(QStringLiteral("deep%1.docx").arg(depth));
        ASSERT_TRUE(fixture::writePackage(path, fixture::minimalPackage(nested(depth))));
        DocxTemplate document;
        const bool opened = document.open(path);
        EXPECT_EQ(opened, depth < DocxXml::DepthLimit) << depth;
        if (!opened) {
            EXPECT_TRUE(document.error().contains(QStringLiteral("вложенность элементов XML больше 1000 уровней")))
                << document.error().toStdString();
            EXPECT_TRUE(ExportTemplateClass::templateError(path, document).startsWith("шаблон " + path + " не прочитан: "));
        }
    }
    // A description file as deep is refused the same way.
    const QString description = dir.filePath(QStringLiteral("deep.xml"));
    {
        QFile file(description);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((QStringLiteral("<a>").repeated(20000) + QStringLiteral("</a>").repeated(20000)).toUtf8());
    }
    QDomDocument read;
    int error = 0;
    QString reason;
    EXPECT_FALSE(TemplateDescriptionFile::read(description, read, &error, &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("вложенность"))) << reason.toStdString();
}

TEST(TemplateBombs, APartInflatingBeyondTheLimitIsRefusedAndNoReportIsWritten)
{
    QTemporaryDir dir;
    const QByteArray filler(int(DocxZip::EntryLimit) + 1, ' ');

    // The document itself: whitespace after its root, a few hundred kilobytes packed.
    const QString bomb = dir.filePath(QStringLiteral("bomb.docx"));
    fixture::Parts parts = fixture::minimalPackage(fixture::paragraph(QStringLiteral("<w:r><w:t>x</w:t></w:r>")));
    for (auto& part : parts)
        if (part.first == QLatin1String("word/document.xml"))
            part.second += filler;
    ASSERT_TRUE(fixture::writePackage(bomb, parts));
    EXPECT_LT(QFileInfo(bomb).size(), 2 * 1024 * 1024);
    DocxTemplate document;
    EXPECT_FALSE(document.open(bomb));
    EXPECT_TRUE(document.error().contains(QStringLiteral("word/document.xml распаковывается более чем в 256 МБ")))
        << document.error().toStdString();

    // Another part, copied into the report as it is: the report is not written.
    const QString carrier = dir.filePath(QStringLiteral("carrier.docx"));
    parts = fixture::minimalPackage(fixture::paragraph(QStringLiteral("<w:r><w:t>x</w:t></w:r>")));
    parts.append({QStringLiteral("word/media/big.bin"), filler});
    ASSERT_TRUE(fixture::writePackage(carrier, parts));
    ASSERT_TRUE(document.open(carrier)) << document.error().toStdString();
    const QString out = dir.filePath(QStringLiteral("report.docx"));
    QString why;
    EXPECT_FALSE(document.save(out, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("word/media/big.bin распаковывается более чем в 256 МБ"))) << why.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
}

// A template linking to a file outside itself is refused: the program that
// opens the report would read that file from the reader's computer. A
// hyperlink only shows its address and stays.
TEST(TemplateBombs, ALinkToAnOutsideFileIsRefusedAndAHyperlinkKept)
{
    QTemporaryDir dir;
    const QString body = fixture::paragraph(QStringLiteral("<w:r><w:t>x</w:t></w:r>"));
    const QString relationships = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
    const struct
    {
        const char* type;
        bool opens;
    } cases[] = {{"hyperlink", true}, {"image", false}, {"subDocument", false}, {"attachedTemplate", false}};
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("%1.docx").arg(c.type));
        const QString link = QStringLiteral("<Relationship Id=\"rId9\" Type=\"%1%2\" Target=\"file:///home/a/b\" "
                                            "TargetMode=\"External\"/>")
                                 .arg(relationships, QLatin1String(c.type));
        ASSERT_TRUE(fixture::writePackage(path, fixture::minimalPackage(body, link)));
        DocxTemplate document;
        EXPECT_EQ(document.open(path), c.opens) << c.type;
        if (!c.opens)
            EXPECT_TRUE(document.error().contains(QStringLiteral("ссылается на внешний файл file:///home/a/b")))
                << document.error().toStdString();
    }
    // A header's own links are checked as well.
    fixture::Parts parts = fixture::minimalPackage(body);
    parts.append({QStringLiteral("word/_rels/header1.xml.rels"),
                  QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                 "<Relationship Id=\"rId1\" Type=\"%1image\" Target=\"/etc/passwd\" TargetMode=\"External\"/>"
                                 "</Relationships>")
                      .arg(relationships)
                      .toUtf8()});
    const QString header = dir.filePath(QStringLiteral("header.docx"));
    ASSERT_TRUE(fixture::writePackage(header, parts));
    DocxTemplate document;
    EXPECT_FALSE(document.open(header));
    EXPECT_TRUE(document.error().contains(QStringLiteral("часть word/_rels/header1.xml.rels ссылается на внешний файл /etc/passwd")))
        << document.error().toStdString();
    EXPECT_FALSE(document.open(QString()));
    EXPECT_EQ(document.error(), QStringLiteral("файл не открывается как документ DOCX"));
}
