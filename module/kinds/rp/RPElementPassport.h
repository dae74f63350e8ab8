#pragma once

#include "kinds/rp/RPInspectionForm.h"
#include "kinds/rp/RPInspectionRecord.h"
#include "kinds/rp/RPMeasure.h"
#include "kinds/rp/RPMeasureEditDialog.h"
#include "measures/KindPassport.h"

#include <memory>

class DMDeformationChartJK;
namespace Ui { class RPElementPassportClass; }

// The passport of a reference point: its row of rp_elements to edit, its
// measurements as a table and as a chart of the elevation change, its
// inspection sheets by cycle (the state follows the latest sheet), and three
// pictures (sketch, photograph, general view) kept in rp_files. Cells of a
// cycle, device or performer not in the lists read "--"; a coordinate left
// empty or unfinished is written as 0.
class RPElementPassport
    : public KindPassport<RPMeasure, RPMeasureEditDialog, RPInspectionForm, RPInspectionRecord>
{
    Q_OBJECT
public:
    explicit RPElementPassport(QWidget* parent = nullptr);
    ~RPElementPassport() override;

    using ElementPassportDialog::loadMeasures;
    DMDeformationChartJK* chart() const { return m_chart; }

public slots:
    bool apply() { return applyChanges(); }

protected:
    QStringList inspectionCells(const KindInspectionRecord& record) const override;
    QPixmap chartImage(const QList<KindMeasure*>& measures, const QSize& size) override;
    void showNoChart() override;
    QString valueText(int index, double value) const override;
    QPixmap scaledPicture(const QPixmap& picture, const QSize& size) const override;
    // Every RP page of every object inspector palette reloads its own element.
    void refreshInspectorPages() override;

private:
    std::unique_ptr<Ui::RPElementPassportClass> ui;
    DMDeformationChartJK* m_chart = nullptr;
};
