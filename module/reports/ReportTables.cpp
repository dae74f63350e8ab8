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

void ensureRow(DocxTable& table, int row)
{
    while (table.rowCount() <= row && !table.appendRow().isNull()) {
    }
}

int writeGroupRow(DocxTable& table, int row, const QString& text)
{
    table.appendRow();
    table.mergeCellsInRow(row, 0, table.columnCount() - 1);
    table.setParagraphProperty(row, QStringLiteral("w:jc"), QStringLiteral("w:val"), QStringLiteral("center"));
    table.setCellText(row, 0, text);
    return row + 1;
}

} // namespace ReportTables
