#include "DocxFixture.h"

#include "docx/DocxTableLayout.h"
#include "docx/DocxXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace fixture;

namespace {

// A landscape A4 section with 567-twip margins: a text width of 15704.
const QString Section = QStringLiteral(
    "<w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"
    "<w:pgMar w:top=\"850\" w:right=\"567\" w:bottom=\"850\" w:left=\"567\" w:gutter=\"0\"/></w:sectPr>");

// A table with the grid widths, one row of cells holding the texts at 9 pt
// (an empty text leaves the cell blank), then the section.
QDomDocument tableDocument(const QList<int>& grid, const QStringList& cells, const QString& tableProperties)
{
    QString columns;
    for (int w : grid)
        columns += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(w);
    QString row;
    for (const QString& text : cells)
        row += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"100\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:rPr><w:sz w:val=\"18\"/>"
                              "</w:rPr><w:t>%1</w:t></w:r></w:p></w:tc>")
                   .arg(text);
    QDomDocument doc;
    DocxXml::parse(documentXml(QStringLiteral("<w:tbl><w:tblPr>%1</w:tblPr><w:tblGrid>%2</w:tblGrid><w:tr>%3</w:tr></w:tbl>")
                                   .arg(tableProperties, columns, row)
                               + Section),
                   doc);
    return doc;
}

QList<int> widths(const QDomElement& table, const QString& name, const QString& attribute)
{
    QList<int> found;
    for (const QDomElement& e : DocxXml::descendants(table, name))
        found << e.attribute(attribute).toInt();
    return found;
}

} // namespace

TEST(DocxTableLayout, SharesInProportionAboveEachMinimum)
{
    const struct
    {
        QVector<int> weights, minimums;
        int target;
        QVector<int> widths;
    } cases[] = {
        {{1000, 1000, 2000}, {0, 0, 0}, 8000, {2000, 2000, 4000}},
        {{1000, 1000, 2000}, {3000, 0, 0}, 8000, {3000, 1667, 3333}},    // the rest shared in proportion
        {{600, 1500, 1500}, {900, 2000, 2000}, 4000, {900, 2000, 2000}},  // minimums beyond the target
        {{0, 0}, {0, 0}, 10, {5, 5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocxTableLayout::shareWidth(c.weights, c.minimums, c.target), c.widths) << c.target;
}

TEST(DocxTableLayout, WordsAreMeasuredGenerously)
{
    // 9 pt digits: wider than the 0.5 em of a serif face.
    EXPECT_GT(DocxTableLayout::wordWidth("101.2345", 18, false), 8 * 90);
    EXPECT_GT(DocxTableLayout::wordWidth("ДМ.10", 18, true), DocxTableLayout::wordWidth("ДМ.10", 18, false));
    EXPECT_EQ(DocxTableLayout::wordWidth("", 18, false), 0);
}

// The grid, the cells and the table's width after the layout: the table spans
// the section's text width (or keeps a wider template width); a column whose
// words need more than its share gets them; when the words cannot fit the
// text width, the margins narrow and then the table is centred on the page.
TEST(DocxTableLayout, TablesSpanTheTextWidthAndKeepWordsWhole)
{
    const QString many = QStringLiteral("101.2345");
    // 15 such columns fit the text width with margins of 57 twips, 17 with
    // none narrower than 28 and only reaching into the page margins.
    QStringList fifteen;
    QList<int> fifteenGrid;
    for (int i = 0; i < 15; ++i) {
        fifteen << many;
        fifteenGrid << 900;
    }
    const QStringList seventeen = fifteen + QStringList{many, many};
    const QList<int> seventeenGrid = fifteenGrid + QList<int>{900, 900};
    const struct
    {
        const char* name;
        QList<int> grid;
        QStringList cells;
        QString properties;
        QList<int> expected;  // empty: only checked for sums and minimums
        QString margin;       // the left cell margin written, empty for none
    } cases[] = {
        {"stretched in proportion", {2600, 900}, {"Нижняя", "1.0"}, "<w:tblW w:w=\"3500\" w:type=\"dxa\"/>", {11666, 4038}, ""},
        {"wider template kept", {10000, 10000}, {"a", "b"}, "<w:tblW w:w=\"20000\" w:type=\"dxa\"/>", {10000, 10000}, ""},
        {"a long word widens its column", {7000, 100}, {"a", many}, "", {}, ""},
        {"narrower margins", fifteenGrid, fifteen, "", {}, "57"},
        {"centred on the page", seventeenGrid, seventeen, "<w:jc w:val=\"center\"/>", {}, "28"},
    };
    for (const auto& c : cases) {
        QDomDocument doc = tableDocument(c.grid, c.cells, c.properties);
        const QDomElement table = DocxXml::firstDescendant(doc.documentElement(), "w:tbl");
        DocxTableLayout::spanWidth(table);
        const QList<int> grid = widths(table, "w:gridCol", "w:w");
        int total = 0;
        for (int w : grid)
            total += w;
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(grid, c.expected) << c.name;
        }
        EXPECT_EQ(widths(table, "w:tcW", "w:w"), grid) << c.name;
        EXPECT_EQ(DocxXml::firstDescendant(table, "w:tblW").attribute("w:w").toInt(), total) << c.name;
        if (total > 15704) {
            // Centred on the page, as far as it is narrower than the page.
            EXPECT_TRUE(DocxXml::firstDescendant(table, "w:jc").isNull()) << c.name;
            EXPECT_EQ(DocxXml::firstDescendant(table, "w:tblInd").attribute("w:w").toInt(),
                      std::max(0, (16838 - total) / 2) - 567)
                << c.name;
        } else {
            EXPECT_GE(total, 15704) << c.name;
            EXPECT_TRUE(DocxXml::firstDescendant(table, "w:tblInd").isNull()) << c.name;
        }
        const int word = DocxTableLayout::wordWidth(many, 18, false);
        for (int i = 0; i < grid.size(); ++i) {
            if (c.cells.at(i) == many) {
                EXPECT_GE(grid.at(i), word) << c.name << " column " << i;
            }
        }
        const QDomElement margins = DocxXml::firstDescendant(table, "w:tblCellMar");
        EXPECT_EQ(margins.firstChildElement("w:left").attribute("w:w"), c.margin) << c.name;
    }
}

// Words that need more than the whole page even with the narrowest margins
// get a smaller size, half a point at a time down to 6 pt, so the table ends
// inside the page; when even that is too wide, the section turns to A3
// landscape. A table that fits keeps its size and its page.
TEST(DocxTableLayout, TablesWiderThanThePageGetSmallerText)
{
    const QString many = QStringLiteral("101.2345");
    const struct
    {
        int columns;
        bool smaller;
        int page;
    } cases[] = {{17, false, 16838}, {20, true, 16838}, {26, true, 23811}, {34, true, 23811}};
    for (const auto& c : cases) {
        QStringList cells;
        QList<int> grid;
        for (int i = 0; i < c.columns; ++i) {
            cells << many;
            grid << 200;  // a template narrower than the text width
        }
        QDomDocument doc = tableDocument(grid, cells, QString());
        const QDomElement table = DocxXml::firstDescendant(doc.documentElement(), "w:tbl");
        DocxTableLayout::spanWidth(table);
        const QList<int> sizes = widths(table, "w:sz", "w:val");
        ASSERT_EQ(sizes.size(), c.columns) << c.columns;
        const int size = sizes.first();
        EXPECT_EQ(widths(table, "w:szCs", "w:val"), c.smaller ? sizes : QList<int>()) << c.columns;
        EXPECT_EQ(size < 18, c.smaller) << c.columns;
        EXPECT_GE(size, 12) << c.columns;
        const QList<int> columns = widths(table, "w:gridCol", "w:w");
        const int total = std::accumulate(columns.cbegin(), columns.cend(), 0);
        const QDomElement page = DocxXml::firstDescendant(doc.documentElement(), "w:pgSz");
        EXPECT_EQ(page.attribute("w:w").toInt(), c.page) << c.columns;
        EXPECT_LE(total, c.page - 2 * 284) << c.columns;
        for (int w : columns)
            EXPECT_GE(w, std::min(DocxTableLayout::wordWidth(many, size, false), total * 2 / 5)) << c.columns;
        // The size stands where a run's properties put it: before szCs.
        const QDomElement rPr = DocxXml::firstDescendant(table, "w:rPr");
        EXPECT_EQ(rPr.firstChildElement().nodeName(), QStringLiteral("w:sz")) << c.columns;
    }
}

TEST(DocxTableLayout, TablesInCellsAndContentControlTextAreLeftOut)
{
    QDomDocument doc;
    DocxXml::parse(documentXml("<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"1000\"/></w:tblGrid><w:tr><w:tc><w:tbl><w:tblPr/>"
                               "<w:tblGrid><w:gridCol w:w=\"500\"/></w:tblGrid><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/>"
                               "</w:tc></w:tr></w:tbl><w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"100\"/><w:gridCol w:w=\"100\"/>"
                               "</w:tblGrid><w:tr><w:tc><w:p><w:sdt><w:sdtContent><w:r><w:t>[a_very_long_marker_text_of_a_tag]</w:t>"
                               "</w:r></w:sdtContent></w:sdt></w:p></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>"
                               + Section),
                   doc);
    const QList<QDomElement> tables = DocxXml::descendants(doc.documentElement(), "w:tbl");
    DocxTableLayout::spanWidth(tables.at(1));
    EXPECT_EQ(widths(tables.at(1), "w:gridCol", "w:w"), QList<int>({500}));
    DocxTableLayout::spanWidth(tables.at(2));
    EXPECT_EQ(widths(tables.at(2), "w:gridCol", "w:w"), QList<int>({7852, 7852}));
}
