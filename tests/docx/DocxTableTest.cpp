/*
 * Checks table editing by building small WordprocessingML tables as strings, parsing them into a
 * DOM, and letting a DocxTable change that DOM in place. TableDoc holds the parsed document and
 * its table element, and the results are read back from the same nodes through texts(),
 * childNames() and attribute lookups. The last test takes the longer way: a package on disk is
 * opened by DocxTemplate, its table filled, and the saved result read again.
 * DocxTable::pictureIdCounter is static and outlives a test, so tests compare against its current
 * value or set it first.
 */
#include "DocxFixture.h"

#include "docx/DocxTable.h"
#include "docx/DocxTemplate.h"
#include "docx/DocxXml.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fixture;

namespace {

// A cell: span 0 means no w:gridSpan; merge is the w:vMerge value, "-" for
// none and "" for a continuation.
QString cellXml(const QString& text, int span = 0, const QString& merge = "-", const QString& props = QString())
{
    // The given properties go first, then w:gridSpan, then w:vMerge, so a caller passing props
    // must choose ones that may stand before those two.
    QString tcPr = props;
    if (span > 0)
        tcPr += QStringLiteral("<w:gridSpan w:val=\"%1\"/>").arg(span);
    // A null QString also compares equal to "", so null would mean a continuation; that is why
    // "none" needs its own marker "-".
    if (merge == "")
        tcPr += "<w:vMerge/>";
    else if (merge != "-")
        tcPr += QStringLiteral("<w:vMerge w:val=\"%1\"/>").arg(merge);
    // Null text gives a paragraph without a run, while "" gives a run with an empty w:t; CellTexts
    // needs both forms. Text goes in unescaped, so it must already be valid XML.
    const QString run = text.isNull() ? QString() : QStringLiteral("<w:r><w:t>%1</w:t></w:r>").arg(text);
    return QStringLiteral("<w:tc>%1<w:p>%2</w:p></w:tc>")
        .arg(tcPr.isEmpty() ? QString() : "<w:tcPr>" + tcPr + "</w:tcPr>", run);
}

// Each row string is the finished content of one w:tr. The grid width is given separately, so a
// row can hold fewer cells than the grid has columns.
QString tableXml(int gridColumns, const QStringList& rows)
{
    QString grid;
    // Widths differ by column, 1000 to 1003 for four columns.
    for (int i = 0; i < gridColumns; ++i)
        grid += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(1000 + i);
    QString body;
    for (const QString& r : rows)
        body += "<w:tr>" + r + "</w:tr>";
    return QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"0\"/></w:tblPr><w:tblGrid>%1</w:tblGrid>%2</w:tbl>").arg(grid, body);
}

// A DOM holding the table, and the table over it.
struct TableDoc
{
    explicit TableDoc(const QString& tbl)
    {
        DocxXml::parse(documentXml(tbl), doc);
        element = DocxXml::firstDescendant(doc.documentElement(), "w:tbl");
    }
    // The element is a handle into this document's tree, so the two are kept together for as long
    // as a test edits the table.
    QDomDocument doc;
    QDomElement element;
};

// Lists direct child elements in document order, skipping text nodes; tests use it to check where
// a new property was placed.
QStringList childNames(const QDomElement& e)
{
    QStringList names;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        names << c.nodeName();
    return names;
}

QString fourCells()
{
    return cellXml("a") + cellXml("b") + cellXml("c") + cellXml("d");
}

TEST(DocxTable, GridColumnsMapToCellsThroughSpans)
{
    TableDoc d(tableXml(4, {cellXml("a") + cellXml("b", 2) + cellXml("c")}));
    DocxTable table(d.element);
    const QDomElement row = table.row(0);
    // The spans are 1, 2 and 1: column 0 is cell 0, columns 1 and 2 both fall in cell 1, column 3
    // is cell 2, and column 4 lies past the grid.
    const QList<int> expected = {0, 1, 1, 2, -1};
    for (int column = 0; column < expected.size(); ++column)
        EXPECT_EQ(table.cellIndexForGridColumn(row, column), expected[column]) << column;
    // A null row has no cells, so the lookup gives -1 instead of failing. The column count is 4
    // although the row has only three cells.
    EXPECT_EQ(table.cellIndexForGridColumn(QDomElement(), 0), -1);
    EXPECT_EQ(table.columnCount(), 4);
}

TEST(DocxTable, RowsAndVerticalMerges)
{
    // In column 0, row 1 starts a merge, rows 2 and 3 continue it, row 4 carries an unknown merge
    // value, and rows 0 and 5 are plain. Column 1 has no merges, so its cells must stay reachable
    // row by row.
    TableDoc d(tableXml(2, {cellXml("h0") + cellXml("x"), cellXml("top", 0, "restart") + cellXml("y"),
                            cellXml(QString(), 0, "") + cellXml("z"), cellXml(QString(), 0, "") + cellXml("w"),
                            cellXml(QString(), 0, "odd") + cellXml("v"), cellXml("last") + cellXml("u")}));
    DocxTable table(d.element);
    EXPECT_EQ(table.rowCount(), 6);
    EXPECT_EQ(texts(table.row(4)), QStringList{"v"});
    EXPECT_TRUE(table.row(6).isNull());
    EXPECT_TRUE(table.row(-1).isNull());
    // Row 3 only continues the merge, so the lookup climbs past row 2 to the restart cell in row
    // 1.
    EXPECT_EQ(texts(table.cell(3, 0)), QStringList{"top"});
    EXPECT_TRUE(table.cell(4, 0).isNull()); // an unknown w:vMerge value is no usable cell
    EXPECT_EQ(texts(table.cell(3, 1)), QStringList{"w"});
    EXPECT_EQ(table.mergeOriginRow(3, 0), 1);
    // Writing through a continuation cell must land in the cell where the merge starts, which is
    // the one that shows its text.
    ASSERT_TRUE(table.setCellText(3, 0, "merged"));
    EXPECT_EQ(texts(table.row(1)).first(), "merged");
    // Neither row 9 of six nor column 5 of two exists; the setter reports this by returning false.
    EXPECT_FALSE(table.setCellText(9, 0, "x"));
    EXPECT_FALSE(table.setCellText(0, 5, "x"));
}

TEST(DocxTable, HasTagStopsAtAnUntaggedControl)
{
    const QString tagged = "<w:sdt><w:sdtPr><w:tag w:val=\"T\"/></w:sdtPr><w:sdtContent/></w:sdt>";
    const QString untagged = "<w:sdt><w:sdtPr/><w:sdtContent/></w:sdt>";
    TableDoc first(tableXml(1, {"<w:tc><w:p>" + tagged + "</w:p></w:tc>"}));
    // The control tagged T is present here too, but behind an untagged one, and the search ends at
    // the untagged control.
    TableDoc second(tableXml(1, {"<w:tc><w:p>" + untagged + tagged + "</w:p></w:tc>"}));
    EXPECT_TRUE(DocxTable(first.element).hasTag("T"));
    EXPECT_FALSE(DocxTable(first.element).hasTag("U"));
    EXPECT_FALSE(DocxTable(second.element).hasTag("T"));
}

TEST(DocxTable, MergeCountsGridColumns)
{
    struct Case { const char* name; QString row; int gridColumns; int first; int last; QStringList texts; int span; };
    // The first covered cell survives and takes the sum of the spans, so 2 + 1 + 1 gives 4. Only
    // cells that exist are counted: a two-cell row merged over columns 0 to 3 gets span 2. A range
    // that covers one cell, or starts past the row, changes nothing; span 0 here means no
    // w:gridSpan is expected.
    const QList<Case> cases = {
        {"four single cells", fourCells(), 4, 0, 3, {"a"}, 4},
        {"spanned cells", cellXml("a", 2) + cellXml("b") + cellXml("c"), 4, 0, 3, {"a"}, 4},
        {"middle", fourCells(), 4, 1, 2, {"a", "b", "d"}, 2},
        {"row shorter than the grid", cellXml("a") + cellXml("b"), 4, 0, 3, {"a"}, 2},
        {"first beyond the row", cellXml("a") + cellXml("b"), 4, 3, 3, {"a", "b"}, 0},
        {"one cell", fourCells(), 4, 2, 2, {"a", "b", "c", "d"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableDoc d(tableXml(c.gridColumns, {c.row}));
        DocxTable table(d.element);
        table.mergeCellsInRow(0, c.first, c.last);
        EXPECT_EQ(texts(table.row(0)), c.texts);
        // Only the surviving cell can carry a w:gridSpan after these merges, so the first one in
        // the row is the one to check.
        const QDomElement span = DocxXml::firstDescendant(table.row(0), "w:gridSpan");
        if (c.span == 0)
            EXPECT_TRUE(span.isNull());
        else
            EXPECT_EQ(span.attribute("w:val").toInt(), c.span);
    }
}

TEST(DocxTable, NewPropertiesTakeTheirSchemaPlace)
{
    // The first cell already has w:tcW and w:vAlign, so both new properties have to be inserted
    // between them; appending would break the schema order.
    TableDoc d(tableXml(2, {cellXml("a", 0, "-", "<w:tcW w:w=\"5\"/><w:vAlign w:val=\"center\"/>") + cellXml("b")}));
    DocxTable table(d.element);
    ASSERT_TRUE(table.setCellShading(0, 0, 0, 128, 255));
    // The span is added after the shading yet must end up before it: the place follows the schema,
    // not the order of calls.
    table.mergeCellsInRow(0, 0, 1);
    const QDomElement tcPr = DocxXml::firstDescendant(table.row(0), "w:tcPr");
    EXPECT_EQ(childNames(tcPr), (QStringList{"w:tcW", "w:gridSpan", "w:shd", "w:vAlign"}));
    const QDomElement shd = tcPr.firstChildElement("w:shd");
    // Two hex digits per channel, padded and in upper case: 0, 128, 255 become 00, 80, FF.
    EXPECT_EQ(shd.attribute("w:fill"), "0080FF");
    EXPECT_EQ(shd.attribute("w:val"), "clear");
    EXPECT_EQ(shd.attribute("w:color"), "auto");
    EXPECT_EQ(DocxTable::colourText(255, 0, 160), "FF00A0");

    // A cell without properties gets them as its first child.
    TableDoc plain(tableXml(1, {cellXml("a")}));
    DocxTable plainTable(plain.element);
    ASSERT_TRUE(plainTable.setRowCellShading(plainTable.row(0), 0, 1, 2, 3));
    EXPECT_EQ(childNames(plainTable.cell(0, 0)), (QStringList{"w:tcPr", "w:p"}));
    EXPECT_FALSE(plainTable.setRowCellShading(plainTable.row(0), 3, 1, 2, 3));

    // Paragraph properties: w:pPr first in the paragraph, w:jc before w:rPr.
    ASSERT_TRUE(plainTable.setAlignment(0, "center"));
    const QDomElement p = DocxXml::firstDescendant(plainTable.row(0), "w:p");
    EXPECT_EQ(childNames(p), (QStringList{"w:pPr", "w:r"}));
    // This paragraph already has properties, so w:jc must go into the existing w:pPr, between the
    // style and the run properties.
    TableDoc styled(tableXml(1, {"<w:tc><w:p><w:pPr><w:pStyle w:val=\"S\"/><w:rPr><w:b/></w:rPr></w:pPr></w:p></w:tc>"}));
    DocxTable styledTable(styled.element);
    ASSERT_TRUE(styledTable.setAlignment(0, "center"));
    EXPECT_EQ(childNames(DocxXml::firstDescendant(styledTable.row(0), "w:pPr")), (QStringList{"w:pStyle", "w:jc", "w:rPr"}));
    EXPECT_FALSE(styledTable.setParagraphProperty(0, "w:keepNext", "", "x"));
}

TEST(DocxTable, CellTexts)
{
    // Four starting states: no run at all, a run with empty text, a run with text, and a run
    // followed by a hyperlink that has its own run.
    TableDoc d(tableXml(4, {cellXml(QString()) + cellXml("") + cellXml("old") +
                            "<w:tc><w:p><w:r><w:t>x</w:t></w:r><w:hyperlink><w:r><w:t>link</w:t></w:r></w:hyperlink></w:p></w:tc>"}));
    DocxTable table(d.element);
    const QDomElement row = table.row(0);
    ASSERT_TRUE(table.setRowCellText(row, 0, "new"));
    ASSERT_TRUE(table.setRowCellText(row, 1, "filled"));
    ASSERT_TRUE(table.setRowCellText(row, 2, " padded"));
    EXPECT_EQ(texts(row), (QStringList{"new", "filled", " padded", "x", "link"}));
    // Without xml:space="preserve" a reader may drop the leading blank; text without outer blanks
    // needs no such attribute.
    EXPECT_EQ(DocxXml::firstDescendant(table.cell(0, 2), "w:t").attribute("xml:space"), "preserve");
    EXPECT_TRUE(DocxXml::firstDescendant(table.cell(0, 0), "w:t").attribute("xml:space").isEmpty());
    ASSERT_TRUE(table.clearRowCell(row, 3));
    // Clearing removes the paragraph's own text "x" but not the text inside the hyperlink, and
    // leaves an empty text after it.
    EXPECT_EQ(texts(table.cell(0, 3)), (QStringList{"link", ""}));
    EXPECT_FALSE(table.setRowCellText(row, 4, "x"));
    EXPECT_FALSE(table.setRowCellText(QDomElement(), 0, "x"));
    EXPECT_FALSE(DocxTable::clearNodeText(QDomElement()));
}

TEST(DocxTable, RowsAndColumnsAreCloned)
{
    TableDoc d(tableXml(3, {cellXml("a") + cellXml("b", 2), cellXml("c") + cellXml("d") + cellXml("e")}));
    DocxTable table(d.element);
    const QDomElement added = table.appendRow();
    // The new row is a copy of the last one, text included, so a caller has to overwrite every
    // cell it does not want repeated.
    EXPECT_EQ(texts(added), (QStringList{"c", "d", "e"}));
    EXPECT_EQ(table.rowCount(), 3);
    // In row 0, grid column 1 lies inside the cell spanning columns 1 and 2, so that cell widens
    // from 2 to 3. In the other rows the cell "d" is copied instead.
    table.insertColumnAfter(1);
    EXPECT_EQ(table.columnCount(), 4);
    EXPECT_EQ(DocxXml::firstDescendant(table.row(0), "w:gridSpan").attribute("w:val"), "3");
    EXPECT_EQ(texts(table.row(1)), (QStringList{"c", "d", "d", "e"}));
    table.appendColumn();
    EXPECT_EQ(table.columnCount(), 5);
    EXPECT_EQ(texts(table.row(2)), (QStringList{"c", "d", "d", "e", "e"}));
    // With no row to copy, appendRow returns a null element.
    TableDoc empty(tableXml(1, {}));
    EXPECT_TRUE(DocxTable(empty.element).appendRow().isNull());
}

TEST(DocxTable, InlinePicturesInPixels)
{
    TableDoc d(tableXml(2, {cellXml("text") + cellXml("b")}));
    DocxTable table(d.element);
    QDomElement c = table.cell(0, 0);
    // A zero width or an empty relationship id is refused before the cell is touched, so its text
    // is still there afterwards.
    EXPECT_FALSE(DocxTable::setCellImage(c, "rId9", QSize(0, 150)));
    EXPECT_FALSE(DocxTable::setCellImage(c, "", QSize(150, 150)));
    EXPECT_EQ(texts(c), QStringList{"text"});
    // Earlier tests in the same process may have moved the counter, so the expected ids are
    // relative to it.
    const int before = DocxTable::pictureIdCounter;
    ASSERT_TRUE(DocxTable::setCellImage(c, "rId9", QSize(150, 150), false, 0, 0));
    ASSERT_TRUE(DocxTable::setCellImage(table.cell(0, 1), "rId10", QSize(96, 48)));
    EXPECT_TRUE(texts(c).isEmpty());
    const QDomElement extent = DocxXml::firstDescendant(c, "wp:extent");
    const QDomElement ext = DocxXml::firstDescendant(c, "a:ext");
    // Sizes are in EMU, 9525 to a pixel at 96 dpi: 150 * 9525 = 1428750, and 48 * 9525 = 457200
    // for the second picture.
    EXPECT_EQ(extent.attribute("cx"), "1428750");
    EXPECT_EQ(extent.attribute("cy"), "1428750");
    EXPECT_EQ(ext.attribute("cx"), "1428750");
    EXPECT_EQ(DocxXml::firstDescendant(table.cell(0, 1), "wp:extent").attribute("cy"), "457200");
    EXPECT_EQ(DocxXml::firstDescendant(c, "a:blip").attribute("r:embed"), "rId9");
    EXPECT_EQ(DocxXml::firstDescendant(c, "wp:docPr").attribute("id").toInt(), before);
    EXPECT_EQ(DocxXml::firstDescendant(table.cell(0, 1), "wp:docPr").attribute("id").toInt(), before + 1);
    EXPECT_EQ(childNames(DocxXml::firstDescendant(c, "pic:pic")), (QStringList{"pic:nvPicPr", "pic:blipFill", "pic:spPr"}));
    EXPECT_EQ(DocxXml::firstDescendant(c, "wp:inline").attribute("xmlns:wp"), DocxXml::WordprocessingDrawingNs);
    EXPECT_TRUE(DocxTable::createInlinePicture("x", 1, 1, QDomDocument()).isNull());
}

TEST(DocxTable, FilledTableSurvivesSaveWithUniqueDrawingIds)
{
    QTemporaryDir dir;
    const QString tagged = "<w:sdt><w:sdtPr><w:tag w:val=\"rows\"/><w:text/></w:sdtPr><w:sdtContent><w:r><w:t>T</w:t>"
                           "</w:r></w:sdtContent></w:sdt>";
    // Row 0 holds the tagged control that identifies the table; row 1 is the blank row that takes
    // the first record and is copied for the others.
    const QString tbl = tableXml(2, {"<w:tc><w:p>" + tagged + "</w:p></w:tc>" + cellXml("h"), cellXml("") + cellXml("")});
    const QString body = pictureControl("logo", "rId5", 1) + tbl;
    ASSERT_TRUE(writePackage(dir.filePath("t.docx"),
                             minimalPackage(body, imageRelationship("rId5", "media/image1.png")) +
                                 Parts{{"word/media/image1.png", pngBytes(4, 4)}}));
    DocxTemplate t;
    ASSERT_TRUE(t.open(dir.filePath("t.docx")));
    // The logo already has drawing id 1, so the first picture added below takes the same id. Only
    // the renumbering on save makes them unique.
    DocxTable::pictureIdCounter = 1; // as right after loading the module
    int filled = 0;
    for (const QDomElement& e : DocxXml::descendants(t.m_document.documentElement(), "w:tbl")) {
        DocxTable table(e);
        if (!table.hasTag("rows"))
            continue;
        for (int i = 0; i < 3; ++i) {
            // The first record reuses the blank row. Each later row is a copy of the one before
            // it, so both its text and its picture must be replaced.
            const QDomElement row = i == 0 ? table.row(1) : table.appendRow();
            table.setRowCellText(row, 0, QString("r%1").arg(i));
            DocxTable::setCellImage(DocxXml::descendants(row, "w:tc").value(1),
                                    t.addImage(QImage::fromData(pngBytes(10, 10))), QSize(150, 150));
        }
        ++filled;
    }
    ASSERT_EQ(filled, 1);
    // An empty value blanks the marker control but keeps its text node, which is the "" at the
    // head of the expected texts.
    t.setValue("rows", "");
    ASSERT_TRUE(t.save(dir.filePath("out.docx")));
    const QDomDocument doc = readXml(dir.filePath("out.docx"), "word/document.xml");
    QStringList ids;
    for (const QDomElement& e : DocxXml::descendants(doc.documentElement(), "wp:docPr"))
        ids << e.attribute("id");
    // Every picture numbered in document order: unique, and the same whatever
    // the process made before.
    EXPECT_EQ(ids, (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(texts(doc.documentElement()), (QStringList{"", "h", "r0", "r1", "r2"}));
    const QStringList names = entryNames(dir.filePath("out.docx"));
    // Each addImage call stores a part of its own, even for pictures of the same size.
    for (const char* part : {"word/media/image_auto_3.png", "word/media/image_auto_4.png", "word/media/image_auto_5.png"})
        EXPECT_TRUE(names.contains(part)) << part;
}

} // namespace
