/*
 * Holds the steps that report kinds share: describing the kind, writing the legend and the part's
 * names, and exporting a document. Both exportTables overloads meet in one path that fills the
 * tables in the open document, then the header names, then the extra texts, and keeps the outcome
 * in m_export_written.
 */
#include "reports/ReportTemplate.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "docx/DocxTemplate.h"
#include "reports/ReportLegend.h"
#include "reports/ReportPartHeader.h"

void ReportTemplate::fillColorMapTable(DocxTable& table)
{
    ReportLegend::writeLegend(table, colorScale);
    hostPrint(QStringLiteral("\nГенерация карты градиентов завершена"));
}

void ReportTemplate::describe(const QString& type, const QString& title, int elementKind, int conditionMask,
                              const QList<Variable>& variables)
{
    m_type = type;
    m_title = title;
    // The type has to be set by now, because the descriptions listed are those of that type.
    scanTemplates();
    m_element_kind = elementKind;
    m_condition_mask = conditionMask;
    for (const Variable& variable : variables)
        addVariable(variable.key, variable.caption, QString(), variable.kind);
}

void ReportTemplate::writePartHeader(DocxTemplate& document)
{
    // The header names the part the report was made for, not the current
    // position, which may be another one.
    ReportPartHeader header;
    // A whole project is no part readReportPartHeader knows, so for "projects" these three names
    // are not written here.
    if (!readReportPartHeader(projectContext().connection(), partTable, partId, header))
        return;
    ReportDocumentExport::writeBoundText(*this, document, m_key_object_name, header.object);
    ReportDocumentExport::writeBoundText(*this, document, m_key_subobject_name, header.subobject);
    ReportDocumentExport::writeBoundText(*this, document, m_key_position_name, header.positions);
}

void ReportTemplate::exportTables(const QString& outputPath,
                                  const QList<ReportDocumentExport::TaggedTableFill>& tables,
                                  const QList<QPair<QString, QString>>& texts)
{
    // The ready list is wrapped in a function that ignores the document, so both overloads export
    // the same way.
    exportTables(outputPath, [&tables](DocxTemplate&) { return tables; }, texts);
}

void ReportTemplate::exportTables(const QString& outputPath, const DocumentTables& tables,
                                  const QList<QPair<QString, QString>>& texts)
{
    m_export_written = ReportDocumentExport::exportDocument(*this, outputPath, [&](DocxTemplate& document) {
        // The list is built only now because its fills may need the open document.
        ReportDocumentExport::fillTaggedTables(*this, document, tables(document));
        writePartHeader(document);
        for (const auto& [key, text] : texts)
            ReportDocumentExport::writeBoundText(*this, document, key, text);
    });
}
