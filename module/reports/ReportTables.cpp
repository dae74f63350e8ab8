/*
 * Finds tagged tables in a document, builds the SQL that limits elements to a project part, and
 * writes data rows under group headings. Rows grow by copying the last one, so the order of
 * copying, reshaping and filling matters. GroupedRows keeps the next row number, the last row
 * handed out and the current group; it tries to append whole rows first and falls back to writing
 * into a row element.
 */
#include "reports/ReportTables.h"

#include "docx/DocxTable.h"
#include "docx/DocxTemplate.h"
#include "docx/DocxXml.h"

namespace ReportTables {

QList<QDomElement> tablesOf(DocxTemplate& document)
{
    const QDomElement body = DocxXml::firstDescendant(document.m_document.documentElement(), QStringLiteral("w:body"));
    return DocxXml::descendants(body, QStringLiteral("w:tbl"));
}

QDomElement tableWithTag(const QList<QDomElement>& tables, const QString& tag)
{
    if (tag.isEmpty())
        return {};
    for (const QDomElement& table : tables) {
        if (DocxTable(table).hasTag(tag))
            return table;
    }
    return {};
}

// The statement in front must already join positions, since subobject_id and the sort columns come
// from there. Each wider part adds one more join, and sorting starts just below the chosen part.
// For "subobjects" and "7" the result joins subobjects, filters by subobject_id = 7 and orders by
// position appearance, then element name.
QString partSelection(const QString& partTable, const QString& part)
{
    QString joins;
    QString column;
    QString order;
    if (partTable == QLatin1String("projects")) {
        joins = QStringLiteral(" left join subobjects using (subobject_id) left join objects using (object_id) "
                               "left join projects using (project_id)");
        column = QStringLiteral("project_id");
        order = QStringLiteral("objects.appearence,subobjects.appearence,positions.appearence, element_name");
    } else if (partTable == QLatin1String("objects")) {
        joins = QStringLiteral(" left join subobjects using (subobject_id) left join objects using (object_id)");
        column = QStringLiteral("object_id");
        order = QStringLiteral("subobjects.appearence,positions.appearence, element_name");
    } else if (partTable == QLatin1String("subobjects")) {
        joins = QStringLiteral(" left join subobjects using (subobject_id)");
        column = QStringLiteral("subobject_id");
        order = QStringLiteral("positions.appearence, element_name");
    } else if (partTable == QLatin1String("positions")) {
        column = QStringLiteral("position_id");
        order = QStringLiteral("position, element_name");
    } else {
        return QString();
    }
    return joins + QStringLiteral(" where ") + column + QStringLiteral(" = ") + part + QStringLiteral(" order by ")
        + order;
}

void ensureRow(DocxTable& table, int row)
{
    // A null row means the table cannot grow; without that check the loop would not end.
    while (table.rowCount() <= row && !table.appendRow().isNull()) {
    }
}

bool rowsWrittenWhole(const DocxTable& table, int dataRow)
{
    const QDomElement row = table.row(dataRow);
    // Appended rows are copies of the last row, so a data row followed by another row would not be
    // the one copied.
    if (row.isNull() || dataRow != table.rowCount() - 1)
        return false;
    for (const QString& name : {QStringLiteral("w:shd"), QStringLiteral("w:gridSpan"), QStringLiteral("w:vMerge"),
                                QStringLiteral("w:hMerge"), QStringLiteral("w:tbl")}) {
        if (!DocxXml::firstDescendant(row, name).isNull())
            return false;
    }
    return true;
}

namespace {

// A group row: merged over the whole grid, centred.
void shapeGroupRow(DocxTable& table, int row)
{
    table.mergeCellsInRow(row, 0, table.columnCount() - 1);
    table.setParagraphProperty(row, QStringLiteral("w:jc"), QStringLiteral("w:val"), QStringLiteral("center"));
}

} // namespace

QDomElement appendGroupRow(DocxTable& table, int row, const QString& text)
{
    // The copy is made before the row is merged and centred, so when `row` is the last one the
    // copy keeps the look of a data row for the next item.
    const QDomElement appended = table.appendRow();
    shapeGroupRow(table, row);
    table.setCellText(row, 0, text);
    return appended;
}

int writeGroupRow(DocxTable& table, int row, const QString& text)
{
    appendGroupRow(table, row, text);
    return row + 1;
}

GroupedRows::GroupedRows(DocxTable& table, int firstRow, int dataRow, const QString& noGroup)
    : m_table(table), m_row(firstRow), m_dataIndex(dataRow), m_data(table.row(dataRow)), m_group(noGroup)
{
}

QDomElement GroupedRows::next(const QString& group)
{
    if (m_row >= m_table.rowCount()) {
        m_data = m_table.appendRow();
        m_dataIndex = m_table.rowCount() - 1;
    }
    // With rows 0 to 2 and m_row = 2, a new group appends row 3 and turns row 2 into the heading;
    // the item gets row 3 and m_row ends at 4. The next item of that group finds 4 rows, so row 4
    // is appended for it.
    if (group != m_group) {
        m_data = appendGroupRow(m_table, m_row, group);
        m_dataIndex = m_table.rowCount() - 1;
        ++m_row;
    }
    m_group = group;
    ++m_row;
    return m_data;
}

void GroupedRows::write(const QString& group, const DocxRowStamp::Values& values)
{
    // If the table refuses to append the values whole, the call falls through to next, which hands
    // out a row element to fill.
    if (m_row >= m_table.rowCount() && group == m_group && m_table.appendRowWith(values)) {
        m_dataIndex = m_table.rowCount() - 1;
        m_data = m_table.row(m_dataIndex);
        ++m_row;
        return;
    }
    // A new group after the last row: its heading and the item's row are
    // appended together, as text where the table holds its rows so.
    if (m_row == m_table.rowCount() && group != m_group && m_table.appendHeadedRowWith(group, &shapeGroupRow, values)) {
        m_dataIndex = m_table.rowCount() - 1;
        m_data = m_table.row(m_dataIndex);
        m_group = group;
        // The heading takes one row number and the item's row the next.
        m_row += 2;
        return;
    }
    DocxTable::writeValues(next(group), values);
}

} // namespace ReportTables
