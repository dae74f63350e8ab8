#pragma once

#include "kinds/ts/TSMeasure.h"

#include <QDateTime>
#include <QDialog>
#include <QMap>
#include <QStringList>
#include <memory>

class QStandardItemModel;
namespace Ui { class TSMeasureEditDialogClass; }

// Corrects one stored thermometric measurement: its cycle (one measurement
// per well and cycle), date, device, performer and air temperature. The depth
// series is shown, not edited.
class TSMeasureEditDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TSMeasureEditDialog(QWidget* parent = nullptr);
    ~TSMeasureEditDialog() override;

    // Loads and shows the measurement; a failed load leaves the dialog empty.
    void loadMeasure(int measId);
    // Writes and accepts; warns and stays open on a cycle clash or a failed write.
    void onApplyClicked();
    void showSeries(const QVector<TSPoint>& series);

    const TSMeasure& record() const { return *measure; }

private:
    std::unique_ptr<Ui::TSMeasureEditDialogClass> ui;
    std::unique_ptr<TSMeasure> measure;
    QMap<int, QStringList> cycles, devices, performers;
    QStandardItemModel* model;
    int cycleId = -1;
    int deviceId = -1;
    int performerId = -1;
    int elementId = -1;
    int measId = -1;
    QString elementName;
    QDateTime dateTime;
    double airTemperature = 0;
};
