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

// Group headings made of a copy of a row: merged over the grid and centred,
// or only centred (the copy's other cells and their values stay).
void mergedHeading(DocxTable& table, int row)
{
    table.mergeCellsInRow(row, 0, table.columnCount() - 1);
    table.setAlignment(row, QStringLiteral("center"));
}

void centredHeading(DocxTable& table, int row)
{
    table.setAlignment(row, QStringLiteral("center"));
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

// Rows appended with their values (DocxTable::appendRowWith) are written
// straight as frozen text where they can be: the document written is, byte
// for byte, the one of the same rows copied, filled and kept in the DOM,
// laid out alike. Values a copy cannot simply take (a blank at an end, which
// marks the copies after it too; two lines), group headings made of the last
// row, rows that give other cells, and a template cell the stamp cannot fill
// go through the DOM at their place, and the rows after them are written as
// text again where they can be. Runs under headings share the stamp of their
// row only while the row stays alike: a row changed after a heading gets its
// own. A row given with its heading (DocxTable::appendHeadedRowWith) is
// written as text with it when the heading keeps nothing of the row it
// copies, and the heading's text can be written as it stands.
TEST(DocxFrozenRows, RowsWrittenStraightAsTextAreTheRowsTheDomWrites)
{
    struct Step
    {
        QStringList texts; // a null text: the cell is not written
        QStringList fills;
        QString group;     // not empty: a group heading over the whole row instead
        QString align;     // with a group: the alignment then set in the row after the heading
        QString heading;   // with texts: the row goes under a heading of its own, shaped by shape
        DocxTable::RowShape shape = &mergedHeading;
    };
    const auto headed = [](Step step, const QString& heading, DocxTable::RowShape shape = &mergedHeading) {
        step.heading = heading;
        step.shape = shape;
        return step;
    };
    const auto plainRow = [](int k, const QString& fill = QStringLiteral("FFFFFF")) {
        return Step{{QString::number(k), QStringLiteral("ДМ.%1").arg(k), QStringLiteral("101.%1").arg(2345 + k),
                     QStringLiteral("-0.%1").arg(k)},
                    {QString(), QString(), QString(), fill},
                    QString()};
    };
    const QString twoRuns = QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"900\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:rPr>"
                                           "<w:sz w:val=\"18\"/></w:rPr><w:t>a</w:t></w:r><w:r><w:rPr><w:sz w:val=\"18\"/>"
                                           "</w:rPr><w:t>b</w:t></w:r></w:p></w:tc>");
    const QString heading = row(cell("№") + cell("Имя") + cell("Отметка") + cell("Разность"));
    const QString data = row(cell("0") + cell("ДМ.0") + cell("100.0000") + cell("0.0"));
    // Enough long rows to fill several chunks, group headings among them.
    QVector<Step> manyRows;
    QVector<Step> manyHeaded;
    for (int k = 1; k <= 2500; ++k) {
        if (k % 700 == 0)
            manyRows << Step{{}, {}, QStringLiteral("Позиция %1").arg(k)};
        Step step = plainRow(k, k % 3 ? QStringLiteral("FFFFFF") : QStringLiteral("FAFA64"));
        step.texts[1] = QStringLiteral("Марка %1 на стене ").arg(k).repeated(12).trimmed();
        manyRows << step;
        manyHeaded << (k % 3 == 1 ? headed(step, QStringLiteral("Позиция %1 у стены").arg(k).repeated(k % 5 + 1)) : step);
    }
    // Words wider than any before them, one early, one later in the first chunk and one in the
    // next: each widens its column.
    QVector<Step> widening = manyRows;
    const struct
    {
        int at;
        int digits;
    } wider[] = {{5, 12}, {1400, 16}, {2450, 20}};
    for (const auto& w : wider) {
        int at = w.at;
        while (widening[at].texts.size() < 3) // a group heading
            ++at;
        widening[at].texts[2] = QStringLiteral("1234567890").repeated(2).left(w.digits);
    }
    const struct
    {
        const char* what;
        QString rows;
        QVector<Step> steps;
        int domRows; // rows left in the DOM at the end: the last one when it was not written as text (a
                     // row given with its heading ends a case with none only when both were written as text)
    } cases[] = {
        {"plain rows, escaped texts and colours",
         heading + data,
         {plainRow(1), plainRow(2, "FAFA64"),
          Step{{"3", "a & <b> \"c\"", QString(QChar(0xF001)), "Шшшшшшшшшшшшшшшшшшшшш"}, {QString(), QString(), QString(), "00FF00"}, {}},
          plainRow(4), plainRow(5, "FF0000")},
         0},
        {"a blank at an end, then plain rows",
         heading + data,
         {plainRow(1), Step{{"2", "ДМ.2 ", "101.0", "-0.1"}, {QString(), QString(), QString(), "FFFFFF"}, {}}, plainRow(3),
          plainRow(4)},
         0},
        {"two lines, then plain rows",
         heading + data,
         {plainRow(1), Step{{"2", "ДМ.2\nновая", "101.0", "-0.1"}, {QString(), QString(), QString(), "FFFFFF"}, {}},
          plainRow(3), plainRow(4)},
         0},
        {"group headings between rows",
         heading + data,
         {plainRow(1), plainRow(2), Step{{}, {}, QStringLiteral("Позиция 2")}, plainRow(3), plainRow(4),
          Step{{}, {}, QStringLiteral("Позиция 3")}, plainRow(5)},
         0},
        {"a row changed after a heading, then headings again",
         heading + data,
         {plainRow(1), plainRow(2), Step{{}, {}, QStringLiteral("Позиция 2"), QStringLiteral("right")}, plainRow(3),
          plainRow(4), Step{{}, {}, QStringLiteral("Позиция 3")}, plainRow(5), plainRow(6),
          Step{{}, {}, QStringLiteral("Позиция 4"), QStringLiteral("left")}, plainRow(7), plainRow(8)},
         0},
        {"a blank at an end before a heading",
         heading + data,
         {plainRow(1), Step{{"2", "ДМ.2 ", "101.0", "-0.1"}, {QString(), QString(), QString(), "FFFFFF"}, {}},
          Step{{}, {}, QStringLiteral("Позиция 2")}, plainRow(3), plainRow(4)},
         0},
        {"rows that give other cells",
         heading + data,
         {plainRow(1), Step{{"2", "ДМ.2", QString(), QString()}, {}, {}}, plainRow(3), plainRow(4)},
         0},
        {"shading taken away between coloured rows, after a heading too",
         heading + data,
         {plainRow(1), plainRow(2, QStringLiteral("")), plainRow(3, QStringLiteral("")), plainRow(4), Step{{}, {}, QStringLiteral("Позиция 2")},
          plainRow(5, QStringLiteral("")), plainRow(6), plainRow(7)},
         0},
        {"rows over several chunks", heading + data, manyRows, 0},
        {"words wider than those before them over several chunks", heading + data, widening, 0},
        {"rows under headings of their own, escaped and not",
         heading + data,
         {headed(plainRow(1), QStringLiteral("Позиция 1")), plainRow(2), headed(plainRow(3), QStringLiteral("a & <b> \"c\"")),
          headed(plainRow(4), QStringLiteral("Позиция 3")), plainRow(5, QStringLiteral("")),
          headed(plainRow(6), QStringLiteral("Позиция 4 ")), headed(plainRow(7), QStringLiteral("Позиция\n5")),
          headed(plainRow(8), QString(QChar(0xF001))), plainRow(9), headed(plainRow(10), QStringLiteral("Позиция 6"))},
         0},
        {"headings that keep the values of the row they copy",
         heading + data,
         {plainRow(1), headed(plainRow(2), QStringLiteral("Позиция 2"), &centredHeading), plainRow(3),
          headed(plainRow(4), QStringLiteral("Позиция 3"), &centredHeading), headed(plainRow(5), QStringLiteral("Позиция 4")),
          plainRow(6), headed(plainRow(7), QStringLiteral("Позиция 5"))},
         0},
        {"a row that gives other cells under a heading",
         heading + data,
         {plainRow(1), plainRow(2), headed(Step{{"3", "ДМ.3", QString(), QString()}, {}, {}}, QStringLiteral("Позиция 2")),
          headed(plainRow(4), QStringLiteral("Позиция 3"))},
         1},
        {"rows under headings over several chunks", heading + data, manyHeaded, 0},
        {"a cell of two runs",
         heading + row(cell("0") + twoRuns + cell("100.0000") + cell("0.0")),
         {plainRow(1), plainRow(2), plainRow(3)},
         1},
    };
    for (const auto& c : cases) {
        QDomDocument whole = document(c.rows);
        QDomDocument frozen = document(c.rows);
        const QDomElement wholeTable = DocxXml::firstDescendant(whole.documentElement(), "w:tbl");
        const QDomElement frozenTable = DocxXml::firstDescendant(frozen.documentElement(), "w:tbl");
        {
            DocxTable dom(wholeTable);
            DocxTable text(frozenTable);
            text.setFreezingFinishedRows(true);
            for (const Step& step : c.steps) {
                if (!step.group.isEmpty()) {
                    for (DocxTable* table : {&dom, &text}) {
                        table->appendRow();
                        table->appendRow();
                        const int at = table->rowCount() - 2;
                        table->mergeCellsInRow(at, 0, 3);
                        table->setCellText(at, 0, step.group);
                        if (!step.align.isEmpty())
                            table->setAlignment(at + 1, step.align);
                    }
                    continue;
                }
                const int headingAt = dom.rowCount();
                if (!step.heading.isEmpty())
                    dom.appendRow();
                const QDomElement copy = dom.appendRow();
                if (!step.heading.isEmpty()) {
                    step.shape(dom, headingAt);
                    dom.setCellText(headingAt, 0, step.heading);
                }
                DocxRowStamp::Values values;
                for (int i = 0; i < step.texts.size(); ++i) {
                    values.texts << step.texts.at(i);
                    if (!step.texts.at(i).isNull())
                        dom.setRowCellText(copy, i, step.texts.at(i));
                }
                for (int i = 0; i < step.fills.size(); ++i) {
                    values.fills << step.fills.at(i);
                    if (!step.fills.at(i).isNull() && step.fills.at(i).isEmpty())
                        DocxTable::setNodeShading(DocxXml::descendants(copy, "w:tc").at(i), QString());
                    else if (!step.fills.at(i).isNull())
                        dom.setRowCellShading(copy, i, step.fills.at(i).leftRef(2).toUInt(nullptr, 16),
                                              step.fills.at(i).midRef(2, 2).toUInt(nullptr, 16),
                                              step.fills.at(i).midRef(4).toUInt(nullptr, 16));
                }
                const bool appended = step.heading.isEmpty()
                    ? text.appendRowWith(values)
                    : text.appendHeadedRowWith(step.heading, step.shape, values);
                ASSERT_TRUE(appended) << c.what;
                text.freezeRowsBefore(text.rowCount() - 1);
            }
            EXPECT_EQ(text.rowCount(), dom.rowCount()) << c.what;
        }
        EXPECT_EQ(DocxXml::descendants(frozenTable, "w:tr").size(), c.domRows) << c.what;
        DocxTableLayout::spanWidth(wholeTable);
        DocxTableLayout::spanWidth(frozenTable);
        EXPECT_EQ(QString::fromUtf8(DocxXml::serialise(frozen)), QString::fromUtf8(DocxXml::serialise(whole))) << c.what;
    }
}
