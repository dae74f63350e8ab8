#include "DocxFixture.h"

#include "docx/DocxTable.h"
#include "docx/DocxXml.h"

#include <gtest/gtest.h>

using namespace fixture;

namespace {

QDomElement parseTable(QDomDocument& doc, const QString& rows)
{
    const QString tbl = QStringLiteral("<w:tbl><w:tblPr/><w:tblGrid><w:gridCol/><w:gridCol/></w:tblGrid>%1</w:tbl>").arg(rows);
    DocxXml::parse(documentXml(tbl), doc);
    return DocxXml::firstDescendant(doc.documentElement(), "w:tbl");
}

QString row(const QString& a, const QString& b)
{
    return QStringLiteral("<w:tr><w:tc><w:p><w:r><w:t>%1</w:t></w:r></w:p></w:tc>"
                          "<w:tc><w:p><w:r><w:t>%2</w:t></w:r></w:p></w:tc></w:tr>")
        .arg(a, b);
}

QString cellText(const DocxTable& table, int r, int c)
{
    return texts(table.cell(r, c)).join(QString());
}

} // namespace

// The table's own edits keep the index of rows and cells right.
TEST(DocxTableIndex, OwnEditsKeepRowsAndCells)
{
    QDomDocument doc;
    DocxTable table(parseTable(doc, row("h1", "h2") + row("d1", "d2")));
    for (int i = 0; i < 50; ++i) {
        table.appendRow();
        table.setCellText(table.rowCount() - 1, 0, QString::number(i));
    }
    EXPECT_EQ(table.rowCount(), 52);
    EXPECT_EQ(cellText(table, 51, 0), "49");
    EXPECT_EQ(cellText(table, 51, 1), "d2");
    table.mergeCellsInRow(10, 0, 1);
    EXPECT_EQ(DocxXml::descendants(table.row(10), "w:tc").size(), 1);
    EXPECT_EQ(cellText(table, 10, 1), "8");  // the merged cell covers both columns
    table.insertColumnAfter(0);
    EXPECT_EQ(table.columnCount(), 3);
    EXPECT_EQ(cellText(table, 0, 1), "h1");
    EXPECT_EQ(cellText(table, 0, 2), "h2");
    table.appendColumn();
    EXPECT_EQ(cellText(table, 51, 3), "d2");
    EXPECT_EQ(table.rowCount(), DocxXml::descendants(table.row(0).parentNode().toElement(), "w:tr").size());
}

// Rows of a table nested in a copied row are counted after it.
TEST(DocxTableIndex, NestedRowsOfACopiedRowAreCounted)
{
    QDomDocument doc;
    const QString nested = QStringLiteral("<w:tr><w:tc><w:tbl><w:tblGrid><w:gridCol/></w:tblGrid>%1</w:tbl><w:p/></w:tc>"
                                          "<w:tc><w:p/></w:tc></w:tr>")
                               .arg(QStringLiteral("<w:tr><w:tc><w:p><w:r><w:t>in</w:t></w:r></w:p></w:tc></w:tr>"));
    DocxTable table(parseTable(doc, row("h1", "h2") + nested));
    EXPECT_EQ(table.rowCount(), 3);
    // The last row in document order is the nested one: its copy is appended.
    table.appendRow();
    EXPECT_EQ(table.rowCount(), 4);
    EXPECT_EQ(cellText(table, 3, 0), "in");
}

// Changes made to the DOM from outside are noticed.
TEST(DocxTableIndex, OutsideEditsAreNoticed)
{
    QDomDocument doc;
    QDomElement tbl = parseTable(doc, row("a", "b") + row("c", "d") + row("e", "f"));
    DocxTable table(tbl);
    EXPECT_EQ(table.rowCount(), 3);
    EXPECT_EQ(cellText(table, 2, 1), "f");

    tbl.appendChild(table.row(0).cloneNode(true));  // appended after the last row
    EXPECT_EQ(table.rowCount(), 4);
    EXPECT_EQ(cellText(table, 3, 0), "a");

    tbl.removeChild(table.row(1));  // an indexed row taken out
    EXPECT_EQ(cellText(table, 1, 0), "e");
    EXPECT_EQ(table.rowCount(), 3);

    QDomElement last = table.row(2);
    last.appendChild(last.firstChildElement("w:tc").cloneNode(true));  // a cell appended to a row
    EXPECT_EQ(DocxXml::descendants(last, "w:tc").size(), 3);
    EXPECT_EQ(table.cellIndexForGridColumn(last, 2), 2);

    tbl.insertBefore(table.row(2).cloneNode(true), table.row(0));  // inserted in the middle
    table.refreshIndex();
    EXPECT_EQ(table.rowCount(), 4);
    EXPECT_EQ(cellText(table, 0, 0), "a");
}
