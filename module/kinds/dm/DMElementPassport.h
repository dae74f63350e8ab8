#pragma once

#include "kinds/dm/DMInspectionForm.h"
#include "kinds/dm/DMInspectionRecord.h"
#include "kinds/dm/DMMeasure.h"
#include "kinds/dm/DMMeasureEditDialog.h"
#include "measures/KindPassport.h"

#include <memory>

class DMDeformationChartJK;
namespace Ui { class DMElementPassportClass; }

// Everything about one deformation mark: its row, its measurements with the
// settlement chart, its inspection sheets (one column per sheet in the
// project's cycle order) and three pictures. Changes are written to the
// database only (never to the block); each inspection change recomputes the
// mark's state from its latest sheet.
class DMElementPassport
    : public KindPassport<DMMeasure, DMMeasureEditDialog, DMInspectionForm, DMInspectionRecord>
{
    Q_OBJECT
public:
    explicit DMElementPassport(QWidget* parent = nullptr);
    ~DMElementPassport() override;

    DMDeformationChartJK* chart() const { return m_chart; }

public slots:
    bool saveImage(const QPixmap& picture, const QString& fileType) { return saveFile(picture, fileType); }
    RowsRead<QPixmap> readImage(const QString& fileType) const { return readFile(fileType); }

protected:
    QStringList inspectionCells(const KindInspectionRecord& record) const override;
    // The settlement from the first elevation, with a trend from three points on.
    QPixmap chartImage(const QList<KindMeasure*>& measures, const QSize& size) override;
    QString valueText(int index, double value) const override;
    // The labels scale their pictures themselves.
    QPixmap scaledPicture(const QPixmap& picture, const QSize& size) const override;
    // Each DM page of the object inspector is reloaded with its own mark, never with this passport's.
    void refreshPage(QWidget* page, int elementId) override;

private:
    std::unique_ptr<Ui::DMElementPassportClass> ui;
    DMDeformationChartJK* m_chart = nullptr;
};
