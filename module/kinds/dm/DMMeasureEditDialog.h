#pragma once

#include <QDateTime>
#include <QDialog>
#include <QMap>
#include <QStringList>
#include <memory>

class DMMeasure;
namespace Ui { class DMMeasureEditDialogClass; }

// Corrects one stored DM measurement: its cycle (one measurement per mark and
// cycle), date, device and performer. The elevation is shown, not edited.
// Save writes the row or shows why not and stays open.
class DMMeasureEditDialog : public QDialog
{
public:
    explicit DMMeasureEditDialog(QWidget* parent = nullptr);
    ~DMMeasureEditDialog() override;

    // Loads and shows the measurement; false (and "Сохранить" disabled) when
    // it cannot be read.
    bool loadMeasure(int measId);
    void save();

    const DMMeasure& measure() const { return *m_measure; }

private:
    std::unique_ptr<Ui::DMMeasureEditDialogClass> ui;
    std::unique_ptr<DMMeasure> m_measure;
    QMap<int, QStringList> m_cycles, m_devices, m_performers;
    QString m_elementName;
    int m_cycleId = -1;
    int m_deviceId = -1;
    int m_performerId = -1;
    int m_elementId = -1;
    int m_measId = -1;
    QDateTime m_dateTime;
    double m_meas = 0;
};
