#pragma once

#include "reports/ReportTemplate.h"

#include <QDomElement>
#include <QList>

class DocxTable;
class Position;

// One position of the summary.
struct PositionSummaryRow
{
    int objectId = 0;
    QString objectName;
    int subobjectId = 0;
    QString subobjectName;
    int positionId = 0;
    QString positionName;
};

// The thermal (T), marks' deformation (D), profiles' (P) and overall states
// of a position in the current cycle.
struct SummaryReportStates
{
    int thermal = 5;
    int deformation = 5;
    int profiles = 5;
    // The worst of the states that exist (worstPositionState): "--" only
    // when no side has a norm.
    int overall() const;
};

// "ГТС сводная.": every position of the database under its object, with
// whether its norms are set and its state codes in the current cycle.
class PositionAnalyticExportTemplateClass : public ReportTemplate
{
public:
    PositionAnalyticExportTemplateClass();

    void exportTo(const QString& outputPath) override;

    void fillAnalyticTable(DocxTable& table);
    bool loadPositionRows();
    // The states of a loaded position with attributes between the first and
    // the last cycle of cycleIds.
    SummaryReportStates positionStates(Position& position) const;
    // "Р", "ОР I", "ОР II", "Н", "НИ", "--" for 0..5.
    static QString stateCode(int state);

    QString m_key_table = QStringLiteral("51_analytic_table");
    QString m_key_current_cycle = QStringLiteral("52_current_cycle");
    QString m_key_base_cycle = QStringLiteral("53_base_cycle");
    QList<PositionSummaryRow> positionRows;

private:
    void writeStates(DocxTable& table, const QDomElement& row, int positionId);
};
