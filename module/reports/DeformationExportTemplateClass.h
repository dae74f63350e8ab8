#pragma once

#include "core/DecimalValue.h"
#include "projects/ElementPoint.h"
#include "reports/ReportTemplate.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <QVector>

#include <functional>

class DocxTable;

// "Табл.верт.перемещений": the elevations of the DM marks and RP points of a
// project part in each cycle of a range, the displacements between
// consecutive cycles and over the whole range, shaded by the deformation
// scale, and the scale's legend.
class DeformationExportTemplateClass : public ReportTemplate
{
public:
    DeformationExportTemplateClass();

    void exportTo(const QString& outputPath) override;

    void fillDeformationTable(DocxTable& table);
    // Reads the reference points of the report into rpElements; true when there are any.
    bool hasRpElements();
    // The reference points as hasRpElements read them.
    void fillRpDeformationTable(DocxTable& table);
    // The rows of the DM table below its header, one per mark of dmElements
    // in runs under a row per position: number, name, the elevation of each
    // cycle of cycleIds (elevations gives a mark's readings in them, in their
    // order, as decimals; invalid for none), the displacements between
    // consecutive cycles and over the range.
    void writeDeformationRows(DocxTable& table,
                              const std::function<void(const ElementPoint&, QVector<DecimalValue>&)>& elevations);
    QString elementsQuery(const QString& elementTable) const;
    static void groupRowsByPosition(QList<ElementPoint>& elements);
    // current - previous in millimetres, exact, with at least one decimal and
    // the places of the finer reading, "+" when positive; "-" when either
    // text is "-" or no number (d is then left alone).
    static QString displacementDifferenceText(const QString& current, const QString& previous, double& d);
    // The same of the readings' decimals (DecimalValue::of), invalid for none.
    static QString displacementDifferenceText(const DecimalValue& current, const DecimalValue& previous, double& d);

    // The header rows of a displacement table for the cycles of cycleIds.
    void writeHeader(DocxTable& table) const;
    // "Мар. 23" of the cycle's start date; the start date itself when it is
    // not a date, "-" when the cycle has none.
    QString monthCaption(int cycle) const;

    QString m_key_color_map = QStringLiteral("31_color_map");
    QString m_key_dm_table = QStringLiteral("32_deformation_table");
    QString m_key_rp_table = QStringLiteral("33_rp_deformation_table");
    QStringList monthNames;
    QList<ElementPoint> dmElements;
    QList<ElementPoint> rpElements;

private:
    // The RP rows written whole, one after another, where the table's data
    // row allows it (ReportTables::rowsWrittenWhole); otherwise cell by cell
    // into rows made first.
    void writeRpRows(DocxTable& table);
    void writeRpRowsByCells(DocxTable& table);
    // Reads the elements of the table into the list; a failed query leaves it empty.
    void loadElements(const QString& elementTable, QList<ElementPoint>& elements);
};
