/*
 * Tests the docx engine from end to end: a template is built, filled through DocxTemplate and
 * DocxTable, saved, and the results are joined by DocxMerger. The output is judged in two ways, by
 * packageProblems, which looks for structural faults in the package, and by LibreOffice, whose PDF
 * must contain the texts. A separate test feeds packageProblems a deliberately faulty package, so
 * that an empty list from it means something. Files are made in a temporary folder owned by the
 * fixture.
 */
#include "DocxFixture.h"
#include "OfficeConversion.h"
#include "PackageCheck.h"

#include "docx/DocxMerger.h"
#include "docx/DocxTable.h"
#include "docx/DocxTemplate.h"
#include "docx/DocxXml.h"
#include "support/RequiredTools.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fixture;

namespace {

// A report-like template: a title, a picture, a table found by its tag with a
// header and one data row, and a section.
QString reportTemplate(const QString& dir, const QString& name)
{
    // This control sits in the first header cell and marks the table: fill() looks for its tag,
    // not for a table position.
    const QString rowsTag = "<w:sdt><w:sdtPr><w:tag w:val=\"rows\"/><w:text/></w:sdtPr><w:sdtContent><w:r><w:t>№</w:t>"
                            "</w:r></w:sdtContent></w:sdt>";
    const QString cell = "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t>%1</w:t></w:r></w:p></w:tc>";
    const QString table = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/>"
                          "<w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>"
                          "<w:tr><w:tc><w:p>" + rowsTag + "</w:p></w:tc>" + cell.arg("Name") + cell.arg("Photo") + "</w:tr>"
                          "<w:tr>" + cell.arg("") + cell.arg("") + cell.arg("") + "</w:tr></w:tbl>";
    // The id rId5 must be the same in the picture control and in the relationship below, and
    // w:sectPr must stay last in the body; packageProblems reports a breach of either.
    const QString body = paragraph(textControl("title", {"Title ", "placeholder"})) + pictureControl("logo", "rId5", 1) + table
        + paragraph("") + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";
    const QString path = dir + "/" + name;
    EXPECT_TRUE(writePackage(path, minimalPackage(body, imageRelationship("rId5", "media/image1.png")) +
                                       Parts{{"word/media/image1.png", pngBytes(8, 8)}}));
    return path;
}

// Fills the template and returns the output path, so calls can be used as values. With rows = 2
// the table ends as a header, two data rows and a merged total row.
QString fill(const QString& source, const QString& output, const QString& title, int rows, const QString& logo)
{
    DocxTemplate t;
    EXPECT_TRUE(t.open(source));
    t.setValue("title", title);
    t.setValue("logo", logo);
    // Clears the visible text of the marker control. The tag itself has to remain, because the
    // loop below finds the table by it.
    t.setValue("rows", "");
    for (const QDomElement& e : DocxXml::descendants(t.m_document.documentElement(), "w:tbl")) {
        DocxTable table(e);
        if (!table.hasTag("rows"))
            continue;
        for (int i = 0; i < rows; ++i) {
            // The template already has one empty data row at index 1, so the first record reuses
            // it and only later ones append: three records mean two appended rows. With no records
            // the empty row would stay.
            const QDomElement row = i == 0 ? table.row(1) : table.appendRow();
            table.setRowCellText(row, 0, QString::number(i + 1));
            // The spaces at both ends are part of the value; a later count compares the text with
            // them included.
            table.setRowCellText(row, 1, QStringLiteral(" Марка %1 ").arg(i + 1));
            table.setRowCellShading(row, 1, 0, 128, 255);
            DocxTable::setCellImage(DocxXml::descendants(row, "w:tc").value(2), t.addImage(QImage::fromData(pngBytes(12, 12))),
                                    QSize(150, 150));
        }
        const QDomElement group = table.appendRow();
        // Indexes are zero-based and the last column is included: 0 to 2 covers the three columns,
        // which gives a w:gridSpan of 3. The row must be appended first, since rowCount() - 1 then
        // points to it.
        table.mergeCellsInRow(table.rowCount() - 1, 0, table.columnCount() - 1);
        table.setRowCellText(group, 0, QStringLiteral("Итого"));
        table.setAlignment(table.rowCount() - 1, "center");
    }
    EXPECT_TRUE(t.save(output));
    t.close();
    return output;
}

class FilledDocumentTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
};

TEST_F(FilledDocumentTest, FilledAndMergedPackagesAreStructurallySound)
{
    const QString source = reportTemplate(dir.path(), "template.docx");
    const QString logo = writeImage(dir.filePath("logo.png"), 20, 20);
    const QString first = fill(source, dir.filePath("first.docx"), "First report", 3, logo);
    const QString second = fill(source, dir.filePath("second.docx"), "Second report", 2, logo);
    EXPECT_EQ(packageProblems(first), QStringList());
    EXPECT_EQ(packageProblems(second), QStringList());
    const QString merged = dir.filePath("merged.docx");
    // The same document goes in twice, so its picture and drawing ids meet their own copies, and
    // the merged package must still have no duplicates.
    ASSERT_TRUE(DocxMerger::merge({first, second, first}, merged, false));
    EXPECT_EQ(packageProblems(merged), QStringList());
    const QStringList all = texts(readXml(merged, "word/document.xml").documentElement());
    EXPECT_EQ(all.count("First report"), 2);
    EXPECT_EQ(all.count("Second report"), 1);
    // Only the first report has a third row, and it is merged twice, hence two.
    EXPECT_EQ(all.count(QStringLiteral(" Марка 3 ")), 2);
    const QDomElement group = DocxXml::descendants(readXml(first, "word/document.xml").documentElement(), "w:tr").last();
    EXPECT_EQ(DocxXml::firstDescendant(group, "w:gridSpan").attribute("w:val"), "3");
}

TEST_F(FilledDocumentTest, PackageCheckSeesFaults)
{
    const QString bad = dir.filePath("bad.docx");
    // One body holds several faults: w:tcPr after the paragraph, an undeclared prefix x, a
    // paragraph after w:sectPr, and two pictures that share the undefined rId9 and the drawing id
    // 3. The package adds a relationship to an absent image and a .gif without a content type.
    const QString body = "<w:tbl><w:tr><w:tc><w:p/><w:tcPr/></w:tc></w:tr></w:tbl><w:p><x:y/></w:p>"
                         "<w:sectPr/><w:p/>" + pictureControl("a", "rId9", 3) + pictureControl("b", "rId9", 3);
    Parts parts = minimalPackage(body, imageRelationship("rId2", "media/none.png"));
    parts << qMakePair(QString("word/media/x.gif"), QByteArray("gif"));
    ASSERT_TRUE(writePackage(bad, parts));
    const QStringList problems = packageProblems(bad);
    for (const char* expected : {"no content type: word/media/x.gif", "missing target word/media/none.png of word/_rels/document.xml.rels",
                                 "undefined relationship rId9", "duplicate docPr id 3", "w:tcPr not first in w:tc",
                                 "w:sectPr not last in the body"})
        EXPECT_TRUE(problems.contains(expected)) << expected;
    // The XML error is reported once and does not stop the structural checks on the same part.
    EXPECT_TRUE(problems.filter("XML error in word/document.xml").size() == 1);
}

// Word processors read what the engine writes: LibreOffice turns a filled and
// a merged document into PDF with their texts.
TEST_F(FilledDocumentTest, LibreOfficeConvertsFilledAndMergedDocuments)
{
    // officeText would otherwise have no program to start.
    if (officeProgram().isEmpty())
        VELKA_SKIP_OR_FAIL("LibreOffice or pdftotext is not installed");
    const QString source = reportTemplate(dir.path(), "template.docx");
    const QString logo = writeImage(dir.filePath("logo.png"), 20, 20);
    const QString first = fill(source, dir.filePath("first.docx"), "Alpha report", 2, logo);
    const QString second = fill(source, dir.filePath("second.docx"), "Beta report", 1, logo);
    const QString merged = dir.filePath("merged.docx");
    ASSERT_TRUE(DocxMerger::merge({first, second}, merged, false));
    for (const QString& docx : {first, merged}) {
        const QString content = officeText(docx, dir.path());
        EXPECT_TRUE(content.contains("Alpha report")) << docx.toStdString();
        // The second report has one row, so in the merged file this text can come only from the
        // first. It is searched without the outer spaces, which PDF text need not keep.
        EXPECT_TRUE(content.contains(QStringLiteral("Марка 2"))) << docx.toStdString();
        EXPECT_EQ(content.contains("Beta report"), docx == merged);
    }
}

} // namespace
