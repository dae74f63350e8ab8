#pragma once

#include "docx/ExportTemplateClass.h"
#include "reports/ReportConditions.h"
#include "reports/ReportDocumentExport.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class DocxTable;
class DocxTemplate;

// The base of the generator's document kinds: a template with the conditions
// it is written for, and the steps the kinds take alike. A kind describes
// itself once (type, title, condition widgets and variables) and writes its
// document as the tables and texts its template binds.
class ReportTemplate : public ExportTemplateClass, public ReportConditions
{
public:
    // One variable a kind adds to the common ones.
    struct Variable
    {
        QString key;
        QString caption;
        int kind;
    };

    // The legend of colorScale.
    void fillColorMapTable(DocxTable& table);

protected:
    // Sets the kind's type and title, lists the descriptions of that type,
    // sets the element kind and condition mask of its condition widgets and
    // adds its variables (empty values) in order.
    void describe(const QString& type, const QString& title, int elementKind, int conditionMask,
                  const QList<Variable>& variables);

    // Writes the document to outputPath: the tables first, then the texts
    // (key, text) at the tags the template binds, then the common variables
    // (ReportDocumentExport::exportDocument); records whether it was written.
    void exportTables(const QString& outputPath, const QList<ReportDocumentExport::TaggedTableFill>& tables,
                      const QList<QPair<QString, QString>>& texts = {});
    // The same for tables whose fills write into the open document itself.
    using DocumentTables = std::function<QList<ReportDocumentExport::TaggedTableFill>(DocxTemplate&)>;
    void exportTables(const QString& outputPath, const DocumentTables& tables,
                      const QList<QPair<QString, QString>>& texts = {});
    // Writes the object, subobject and position names of the chosen part
    // (partTable, partId) at the tags the template binds; nothing for no part.
    void writePartHeader(DocxTemplate& document);
};
