#include "DocxFixture.h"

#include "docx/DocxFrozenRows.h"
#include "docx/DocxTable.h"
#include "docx/DocxTableLayout.h"
#include "docx/DocxXml.h"

#include <gtest/gtest.h>

using namespace fixture;

namespace {

const QString Section = QStringLiteral(
    "<w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"
    "<w:pgMar w:top=\"850\" w:right=\"567\" w:bottom=\"850\" w:left=\"567\" w:gutter=\"0\"/></w:sectPr>");

QString cell(const QString& text, const QString& properties = QString())
{
    return QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"900\" w:type=\"dxa\"/>%1</w:tcPr><w:p><w:pPr><w:jc w:val=\"center\"/>"
                          "</w:pPr><w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/><w:sz w:val=\"18\"/></w:rPr>"
                          "<w:t>%2</w:t></w:r></w:p></w:tc>")
        .arg(properties, text);
}

QString row(const QString& cells, const QString& properties = QString())
{
    return QStringLiteral("<w:tr>%1%2</w:tr>").arg(properties, cells);
}

QDomDocument document(const QString& rows)
{
    QDomDocument doc;
    DocxXml::parse(documentXml(QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"3600\" w:type=\"dxa\"/></w:tblPr><w:tblGrid>"
                                              "<w:gridCol w:w=\"900\"/><w:gridCol w:w=\"900\"/><w:gridCol w:w=\"900\"/>"
                                              "<w:gridCol w:w=\"900\"/></w:tblGrid>%1</w:tbl>")
                                   .arg(rows)
                               + Section),
                   doc);
    return doc;
}

} // namespace

// A table whose rows are frozen as they are finished, laid out and written,
// gives the bytes of the same table kept whole in the DOM; rows that later
// steps still change or that would not be written line for line stay.
TEST(DocxFrozenRows, WrittenAsTheRowsWouldBe)
{
    const QString shaded = QStringLiteral("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FF0000\"/>");
    const QString plain = row(cell("ДМ.1") + cell("101.2345") + cell("-4.4", shaded) + cell("a &amp; &lt;b&gt; \"c\""));
    const QString merged =
        row(cell("Позиция 1 — очень длинное название позиции", "<w:gridSpan w:val=\"4\"/>"));
    const QString before = row(cell(" ведущий пробел") + cell("Шшшшшшшшшшшшшшшшшш"),
                               "<w:trPr><w:gridBefore w:val=\"2\"/></w:trPr>");
    const QString control = row(cell("1") + cell("2") + cell("3")
                                + QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"900\" w:type=\"dxa\"/></w:tcPr><w:sdt><w:sdtPr>"
                                                 "<w:tag w:val=\"t\"/><w:text/></w:sdtPr><w:sdtContent><w:p><w:r><w:t>x</w:t>"
                                                 "</w:r></w:p></w:sdtContent></w:sdt></w:tc>"));
    const QString noWidth = row(cell("1") + cell("2") + cell("3")
                                + QStringLiteral("<w:tc><w:p><w:r><w:t>4</w:t></w:r></w:p></w:tc>"));
    const QString percent = row(cell("1") + cell("2") + cell("3")
                                + QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"1000\" w:type=\"pct\"/></w:tcPr><w:p/></w:tc>"));
    const QString lines = row(cell("1") + cell("2") + cell("3") + cell("two\nlines"));
    const struct
    {
        const char* what;
        QStringList rows;
        int frozen;
    } cases[] = {
        {"plain, merged and indented rows", {plain, merged, plain, before, plain, plain}, 5},
        {"a content control", {plain, control, plain, plain}, 2},
        {"a cell without a width in twips", {noWidth, percent, plain}, 0},
        {"a text over two lines", {plain, lines, plain}, 1},
    };
    for (const auto& c : cases) {
        QDomDocument whole = document(c.rows.join(QString()));
        QDomDocument frozen = document(c.rows.join(QString()));
        const QDomElement wholeTable = DocxXml::firstDescendant(whole.documentElement(), "w:tbl");
        const QDomElement frozenTable = DocxXml::firstDescendant(frozen.documentElement(), "w:tbl");
        DocxTable table(frozenTable);
        table.freezeRowsBefore(c.rows.size());
        EXPECT_EQ(DocxXml::descendants(frozenTable, "w:tr").size(), c.rows.size()) << c.what << ": frozen while off";
        table.setFreezingFinishedRows(true);
        table.freezeRowsBefore(c.rows.size());
        EXPECT_EQ(c.rows.size() - DocxXml::descendants(frozenTable, "w:tr").size(), c.frozen) << c.what;
        EXPECT_EQ(table.rowCount(), c.rows.size()) << c.what;
        EXPECT_TRUE(table.row(0).isNull() == (c.frozen > 0 && c.rows.first() == plain)) << c.what;
        DocxTableLayout::spanWidth(wholeTable);
        DocxTableLayout::spanWidth(frozenTable);
        const QByteArray expected = DocxXml::serialise(whole);
        EXPECT_EQ(QString::fromUtf8(DocxXml::serialise(frozen)), QString::fromUtf8(expected)) << c.what;
        // The whole DOM as the one writer writes it.
        EXPECT_EQ(expected, DocxXml::toText(whole).toUtf8()) << c.what;
    }
}

// A comment of the template that only looks like a frozen row is written as it is.
TEST(DocxFrozenRows, OtherCommentsWrittenAsTheyAre)
{
    for (const char* comment : {"velka-row 0 1:2:900 bm90IGNvbXByZXNzZWQ=", "velka-row x", "velka-row 0 1:2:900"}) {
        QDomDocument doc = document(row(cell("1") + cell("2") + cell("3") + cell("4")));
        QDomElement table = DocxXml::firstDescendant(doc.documentElement(), "w:tbl");
        table.appendChild(doc.createComment(QString::fromLatin1(comment)));
        EXPECT_EQ(DocxXml::serialise(doc), DocxXml::toText(doc).toUtf8()) << comment;
    }
}

// A table whose words do not fit the page gets smaller text: its frozen rows
// as well, so that the table written is the one kept whole in the DOM and no
// column runs off the page.
TEST(DocxFrozenRows, TextTooWideForThePageShrinksInFrozenRowsToo)
{
    const QString word = QString(30, QChar(0x0428));
    const QString wide = row(cell(word) + cell(word) + cell(word) + cell(word));
    const QString rows = wide.repeated(5);
    QDomDocument whole = document(rows);
    QDomDocument frozen = document(rows);
    const QDomElement wholeTable = DocxXml::firstDescendant(whole.documentElement(), "w:tbl");
    const QDomElement frozenTable = DocxXml::firstDescendant(frozen.documentElement(), "w:tbl");
    DocxTable table(frozenTable);
    table.setFreezingFinishedRows(true);
    table.freezeRowsBefore(4);
    ASSERT_EQ(DocxXml::descendants(frozenTable, "w:tr").size(), 1);
    DocxTableLayout::spanWidth(wholeTable);
    DocxTableLayout::spanWidth(frozenTable);
    const QString expected = QString::fromUtf8(DocxXml::serialise(whole));
    EXPECT_FALSE(expected.contains(QStringLiteral("<w:sz w:val=\"18\"/>")));
    EXPECT_EQ(QString::fromUtf8(DocxXml::serialise(frozen)), expected);
}

// A table too wide even for A3 is split into column groups: the frozen rows
// of each group are written as the rows kept whole in the DOM, with the
// cells outside the group left out and a merged cell spanning only the
// group's columns.
TEST(DocxFrozenRows, ColumnGroupsWrittenAsTheRowsWouldBe)
{
    const int columns = 44;
    QString grid;
    QString cells;
    for (int c = 0; c < columns; ++c) {
        grid += QStringLiteral("<w:gridCol w:w=\"300\"/>");
        cells += cell(c == 1 ? QStringLiteral("ДМ.%1").arg(c) : QStringLiteral("101.%1").arg(2345 + c));
    }
    const QString heading = row(cell(QStringLiteral("Позиция 1"), QStringLiteral("<w:gridSpan w:val=\"%1\"/>").arg(columns)));
    const QString rows = heading + row(cells).repeated(3) + heading + row(cells).repeated(2);
    const auto make = [&] {
        QDomDocument doc;
        DocxXml::parse(documentXml(QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"3600\" w:type=\"dxa\"/></w:tblPr>"
                                                  "<w:tblGrid>%1</w:tblGrid>%2</w:tbl>")
                                       .arg(grid, rows)
                                   + Section),
                       doc);
        return doc;
    };
    QDomDocument whole = make();
    QDomDocument frozen = make();
    const QDomElement wholeTable = DocxXml::firstDescendant(whole.documentElement(), "w:tbl");
    const QDomElement frozenTable = DocxXml::firstDescendant(frozen.documentElement(), "w:tbl");
    {
        DocxTable table(frozenTable);
        table.setFreezingFinishedRows(true);
        table.freezeRowsBefore(6);
    }
    ASSERT_EQ(DocxXml::descendants(frozenTable, "w:tr").size(), 1);
    DocxTableLayout::spanWidth(wholeTable, 2);
    DocxTableLayout::spanWidth(frozenTable, 2);
    const QString expected = QString::fromUtf8(DocxXml::serialise(whole));
    EXPECT_EQ(QString::fromUtf8(DocxXml::serialise(frozen)), expected);

    QDomDocument written;
    ASSERT_TRUE(DocxXml::parse(expected.toUtf8(), written, nullptr));
    const QList<QDomElement> tables = DocxXml::descendants(written.documentElement(), "w:tbl");
    ASSERT_GE(tables.size(), 2);
    int dataColumns = 0;
    for (const QDomElement& table : tables) {
        const QList<QDomElement> gridColumns = DocxXml::descendants(table, "w:gridCol");
        dataColumns += gridColumns.size() - 2;
        int width = 0;
        for (const QDomElement& col : gridColumns)
            width += col.attribute("w:w").toInt();
        EXPECT_LE(width, 23811 - 2 * 284);
        for (const QDomElement& tr : DocxXml::descendants(table, "w:tr")) {
            int spanned = 0;
            for (const QDomElement& tc : DocxXml::descendants(tr, "w:tc")) {
                const QDomElement span = DocxXml::firstDescendant(tc, "w:gridSpan");
                spanned += span.isNull() ? 1 : span.attribute("w:val").toInt();
            }
            EXPECT_EQ(spanned, gridColumns.size());
        }
        const QString text = DocxXml::descendants(table, "w:t").value(1).text();
        EXPECT_EQ(DocxXml::descendants(table, "w:tr").size(), 7);
        EXPECT_TRUE(DocxXml::descendants(table, "w:tr").at(1).text().contains(QStringLiteral("ДМ.1"))) << text.toStdString();
    }
    EXPECT_EQ(dataColumns, columns - 2);
}
