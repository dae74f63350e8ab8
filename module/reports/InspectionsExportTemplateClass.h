#pragma once

#include "reports/ReportTemplate.h"

#include <QDomElement>
#include <QList>
#include <QString>

class DocxTable;
class DocxTemplate;

// One element of an inspection statement.
struct InspectedElement
{
    int elementId = 0;
    QString name;
    QString positionName;
    QString stateId;
};

// "Ведомость обследования КВЗ": the inspection sheets of one cycle for the
// RP points, TS wells and DM marks of a project part, with their photographs.
class InspectionsExportTemplateClass : public ReportTemplate
{
public:
    InspectionsExportTemplateClass();

    void exportTo(const QString& outputPath) override;

    void fillRpTable(DocxTemplate& document, DocxTable& table);
    void fillTsTable(DocxTemplate& document, DocxTable& table);
    void fillDmTable(DocxTemplate& document, DocxTable& table);
    QString elementsQuery(const QString& elementTable) const;
    // Elements whose sheet of the cycle is unsatisfactory or missing, each once.
    QString defectElementsQuery(const QString& elementTable, const QString& inspectionTable) const;
    bool loadElements(QList<InspectedElement>& elements, const QString& statement) const;
    static void sortRowsByName(QList<InspectedElement>& elements);

    QString m_key_rp_table = QStringLiteral("31_rp_insp_table");
    QString m_key_ts_table = QStringLiteral("32_ts_insp_table");
    QString m_key_dm_table = QStringLiteral("33_dm_insp_table");
    QString m_key_cycle_name = QStringLiteral("34_cycle_name");
    QList<InspectedElement> rpElements, tsElements, dmElements;

private:
    struct Statement;
    void fillTable(DocxTemplate& document, DocxTable& table, const Statement& statement,
                   QList<InspectedElement>& elements);
    void writeSheet(DocxTemplate& document, DocxTable& table, const QDomElement& row, const Statement& statement,
                    int elementId, const QString& elementName);
};
