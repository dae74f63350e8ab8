#pragma once

#include "reports/ReportTemplate.h"

#include <QList>
#include <QString>

class DocxTable;

// One element of a list table.
struct ElementListRow
{
    int elementId = 0;
    QString name;
    QString positionName;
    QString typeName;
    QString stateNote;
    double x = 0;
    double y = 0;
    QString latitudeText;
    QString longitudeText;
    double z = 0;
    double h = 0;
};

// "Ведомость элементов КВЗ": the elements of one project part, one table per
// kind (RP, TS, DM, TSS, GGS, TSG), grouped by position.
class ElementListExportTemplateClass : public ReportTemplate
{
public:
    ElementListExportTemplateClass();

    void exportTo(const QString& outputPath) override;

    QString elementsQuery(const QString& elementTable, const QString& typesTable) const;
    bool loadListRows(const QString& statement, QList<ElementListRow>& rows) const;
    bool fillElementListTable(DocxTable& table, QList<ElementListRow>& rows) const;
    static void groupRowsByPosition(QList<ElementListRow>& rows);
    // Degrees, minutes and seconds with the hemisphere letter (axis 0
    // latitude N/S, 1 longitude E/W), the seconds rounded to hundredths and
    // carried: 55.5 gives N55°30'00.00", 77.99999999 gives 78°00'00.00".
    static QString degreesMinutesSecondsText(double degrees, int axis);

    QList<ElementListRow> rpRows, dmRows, tsRows, tssRows, ggsRows, tsgRows;

private:
    // The rows written whole, one after another, under a row per position
    // (where ReportTables::rowsWrittenWhole allows it).
    static void writeRows(DocxTable& table, const QList<ElementListRow>& rows);
};
