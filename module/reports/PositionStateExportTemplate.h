#pragma once

#include "reports/ReportTemplate.h"

#include <QMap>
#include <QStringList>

#include <memory>

class DocxTable;
namespace sql { class FailureWatch; }
class Position;
class PositionAttributes;

// "Тех. состояние сооружения.": one document per chosen position with its
// norms and its thermal and deformation states cycle by cycle, merged on
// request.
class PositionStateExportTemplate : public ReportTemplate
{
public:
    PositionStateExportTemplate();
    ~PositionStateExportTemplate() override;

    void exportBatch() override;
    void loadNorms();
    // Writes the document of currentPosition to the path.
    void exportPosition(const QString& path, const sql::FailureWatch& queries);
    void fillNormTable(DocxTable& table);
    void fillThermalStateTable(DocxTable& table);
    // The caption of the thermal table's mean column: the norm interval over
    // which the mean is taken, "Средняя температура 0-10 м".
    static QString meanTemperatureCaption(const PositionAttributes* attributes);
    void fillDeformationStateTable(DocxTable& table);

    QString m_key_name = QStringLiteral("40_pos_name");
    QString m_key_norm = QStringLiteral("401_pos_morm");
    QString m_key_norm_table = QStringLiteral("43_pos_norm_table");
    QString m_key_thermal_table = QStringLiteral("41_pos_term_table)");
    QString m_key_deformation_table = QStringLiteral("42_pos_def_table");
    QMap<int, QString> normDescriptions;
    std::unique_ptr<Position> currentPosition;
};

// "%1 (%2) " with the count and the names joined by blanks; "0" for none.
QString formatCategoryCell(int count, const QStringList& names);
