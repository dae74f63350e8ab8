/*
 * Finds the colour of a value on a level scale and draws the scale's legend into a Word table.
 * writeLegend tries the row layout for long scales and falls back to columns when the table does
 * not have the expected shape. The row layout edits the table's XML directly, the column layout
 * goes through DocxTable's own calls.
 */
#include "reports/ReportLegend.h"

#include "contours/LevelMap.h"
#include "core/DecimalValue.h"
#include "docx/DocxTable.h"

#include <QDomElement>

namespace ReportLegend {

bool levelColour(const LevelMap& scale, double value, QColor* colour)
{
    // A NaN passes this test, as both comparisons are false, but then matches no level and also
    // ends in false. On false, *colour is left untouched.
    if (value > scale.max || value < scale.min)
        return false;
    for (const LevelEntry& level : scale.entries) {
        if (level.min <= value && value < level.max) {
            *colour = QColor(level.color.red(), level.color.green(), level.color.blue());
            return true;
        }
    }
    return false;
}

namespace {

// One row per level under a header row of the three captions: the template's
// first column becomes the header row, its second column the first level row,
// and further level rows are copies of it. False when the table is not the
// three rows by two columns of a legend template.
bool writeLevelRows(DocxTable& table, const LevelMap& scale)
{
    if (table.rowCount() != 3 || table.columnCount() != 2)
        return false;
    QDomElement captions[3];
    QDomElement values[3];
    for (int r = 0; r < 3; ++r) {
        // All six cells are fetched and checked before anything is changed, so a false return
        // leaves the table intact for the column layout.
        captions[r] = table.cell(r, 0);
        values[r] = table.cell(r, 1);
        if (captions[r].isNull() || values[r].isNull())
            return false;
    }
    QDomElement header = table.row(0);
    QDomElement tbl = header.parentNode().toElement();
    if (tbl.nodeName() != QLatin1String("w:tbl"))
        return false;
    // The copy is stripped of its cells but keeps the row's other children, such as its
    // properties, for the level rows. It must be taken before row 1 is removed.
    QDomElement levelTemplate = table.row(1).cloneNode(true).toElement();
    for (QDomElement tc = levelTemplate.firstChildElement(QStringLiteral("w:tc")); !tc.isNull();
         tc = levelTemplate.firstChildElement(QStringLiteral("w:tc")))
        levelTemplate.removeChild(tc);
    header.removeChild(values[0]);
    // appendChild moves a node rather than copying it, so these captions leave rows 1 and 2 before
    // those rows are removed.
    header.appendChild(captions[1]);
    header.appendChild(captions[2]);
    tbl.removeChild(table.row(1));
    tbl.removeChild(table.row(2));
    QDomElement grid = tbl.firstChildElement(QStringLiteral("w:tblGrid"));
    const QDomElement column = grid.firstChildElement(QStringLiteral("w:gridCol"));
    // The template's grid has two columns and the new layout three, so one is added and all take
    // the first one's width.
    grid.appendChild(column.cloneNode(true));
    for (QDomElement col = grid.firstChildElement(QStringLiteral("w:gridCol")); !col.isNull();
         col = col.nextSiblingElement(QStringLiteral("w:gridCol")))
        col.setAttribute(QStringLiteral("w:w"), column.attribute(QStringLiteral("w:w")));
    for (const LevelEntry& level : scale.entries) {
        QDomElement row = levelTemplate.cloneNode(true).toElement();
        // The old value cells serve as patterns, keeping their formatting; their handles stay
        // valid after removal from the table. Ten levels give ten rows below the header.
        QDomElement lower = values[0].cloneNode(true).toElement();
        QDomElement upper = values[1].cloneNode(true).toElement();
        QDomElement colour = values[2].cloneNode(true).toElement();
        DocxTable::setNodeText(lower, decimal::entered(level.min, 1));
        DocxTable::setNodeText(upper, decimal::entered(level.max, 1));
        DocxTable::setNodeShading(colour,
                                  DocxTable::colourText(level.color.red(), level.color.green(), level.color.blue()));
        row.appendChild(lower);
        row.appendChild(upper);
        row.appendChild(colour);
        tbl.appendChild(row);
    }
    // The rows were changed behind the DocxTable's back, so its index has to be rebuilt before
    // further use.
    table.refreshIndex();
    return true;
}

} // namespace

void writeLegend(DocxTable& table, const LevelMap& scale)
{
    const int count = scale.entries.size();
    if (count > LevelsInColumns && writeLevelRows(table, scale))
        return;
    while (table.columnCount() < count + 1) {
        const int before = table.columnCount();
        table.appendColumn();
        // Stops the loop when appendColumn adds nothing, which would otherwise repeat forever.
        if (table.columnCount() == before)
            break;
    }
    // Column 0 holds the captions, so level j - 1 goes into column j; five levels need six
    // columns.
    for (int j = 1; j <= count; ++j) {
        const LevelEntry& level = scale.entries.at(j - 1);
        table.setCellText(0, j, decimal::entered(level.min, 1));
        table.setCellText(1, j, decimal::entered(level.max, 1));
        table.setCellShading(2, j, level.color.red(), level.color.green(), level.color.blue());
    }
}

} // namespace ReportLegend
