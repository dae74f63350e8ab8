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
    EXPECT_EQ(cellText(table, 10, 2), "8");  // the merged cell spans one column more
    EXPECT_EQ(cellText(table, 51, 1), "49");
    table.insertColumnAfter(2);  // after the last cell
    EXPECT_EQ(cellText(table, 51, 3), "d2");
    table.setCellText(51, 3, "x");
    EXPECT_EQ(texts(DocxXml::descendants(table.row(51), "w:tc").at(3)).join(QString()), "x");
    EXPECT_EQ(cellText(table, 51, 2), "d2");
    table.appendColumn();
    EXPECT_EQ(cellText(table, 51, 4), "x");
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
    // A column copied of a cell that holds the nested table adds its rows.
    table.insertColumnAfter(0);
    EXPECT_EQ(table.rowCount(), DocxXml::descendants(table.row(0).parentNode().toElement(), "w:tr").size());
    EXPECT_GT(table.rowCount(), 4);
    EXPECT_EQ(cellText(table, table.rowCount() - 1, 0), "in");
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

// The cells of a row other than the last, asked for by the row again and
// again, are the row's own after each edit of it, the table's or an outside one.
TEST(DocxTableIndex, CellsOfAnEarlierRowFollowItsEdits)
{
    QDomDocument doc;
    QDomElement tbl = parseTable(doc, row("a", "b") + row("c", "d") + row("e", "f"));
    DocxTable table(tbl);
    table.appendRow();
    const QDomElement earlier = table.row(1);
    EXPECT_TRUE(table.setRowCellText(earlier, 1, "x"));
    EXPECT_EQ(cellText(table, 1, 1), "x");

    table.mergeCellsInRow(1, 0, 1);
    EXPECT_FALSE(table.setRowCellText(earlier, 1, "gone"));
    EXPECT_TRUE(table.setRowCellText(earlier, 0, "m"));
    EXPECT_EQ(cellText(table, 1, 0), "m");

    QDomElement outside = earlier;
    outside.appendChild(table.row(0).firstChildElement("w:tc").cloneNode(true));  // a cell appended from outside
    EXPECT_EQ(table.cellIndexForGridColumn(earlier, 2), 1);
    EXPECT_TRUE(table.setRowCellText(earlier, 1, "y"));
    EXPECT_EQ(texts(DocxXml::descendants(earlier, "w:tc").at(1)).join(QString()), "y");

    const QDomElement other = table.row(2);
    EXPECT_TRUE(table.setRowCellText(other, 1, "f"));
    table.insertColumnAfter(0);  // a cell comes before the row's last one
    EXPECT_TRUE(table.setRowCellText(other, 2, "z"));
    EXPECT_EQ(cellText(table, 2, 2), "z");
    EXPECT_EQ(texts(DocxXml::descendants(other, "w:tc").at(1)).join(QString()), "e");

    EXPECT_TRUE(table.setRowCellText(other, 0, "p"));
    table.mergeCellsInRow(2, 0, 1);  // a cell before the row's last one goes
    EXPECT_FALSE(table.setRowCellText(other, 2, "none"));
    EXPECT_EQ(cellText(table, 2, 2), "z");
}
