#pragma once

#include "kinds/ts/TSMeasure.h"
#include "measures/MeasureEditDialog.h"

#include <memory>

class QStandardItemModel;
namespace Ui { class TSMeasureEditDialogClass; }

// Corrects one stored thermometric measurement: its cycle (one measurement
// per well and cycle), date, device, performer and air temperature. The depth
// series is shown, not edited.
class TSMeasureEditDialog : public MeasureEditDialog
{
    Q_OBJECT
public:
    explicit TSMeasureEditDialog(QWidget* parent = nullptr);
    ~TSMeasureEditDialog() override;

    // Writes and accepts; warns and stays open on a cycle clash or a failed write.
    void onApplyClicked() { saveMeasure(); }
    void showSeries(const QVector<TSPoint>& series);

    const TSMeasure& record() const;

protected:
    // A failed load leaves the dialog empty.
    void showNotLoaded(int) override {}
    void showKindFields() override;
    void takeKindFields() override;
    void showSaveError(const QString& error) override;

private:
    // The spin box value shown for a measurement without an air temperature
    // (its field left empty); saved so, the row keeps having none.
    double m_airShownForNone = 0;
    // The box's value shown for a stored air temperature.
    double m_airShown = 0;
    bool m_noAir = false;
    std::unique_ptr<Ui::TSMeasureEditDialogClass> ui;
    QStandardItemModel* model;
};
