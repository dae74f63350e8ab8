#pragma once

#include <QDateTime>
#include <QDialog>
#include <QMap>
#include <QStringList>
#include <memory>

class RPMeasure;
namespace Ui { class RPMeasureEditDialogClass; }

// "Измерение вертикальный перемещений репера": one stored RP measurement with
// its cycle, date, device and performer open to change; the elevation and the
// precision are shown and written back as loaded.
class RPMeasureEditDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RPMeasureEditDialog(QWidget* parent = nullptr);
    ~RPMeasureEditDialog() override;

    // False (and "Сохранить" disabled, with the reason shown) when the
    // measurement cannot be read.
    bool loadMeasure(int measId);
    RPMeasure* record() const { return m_record.get(); }

public slots:
    void save();

private:
    std::unique_ptr<Ui::RPMeasureEditDialogClass> ui;
    std::unique_ptr<RPMeasure> m_record;
    QMap<int, QStringList> m_cycles, m_devices, m_performers;
    bool m_loaded = false;
    int m_loadedCycleId = -1;
    int m_measId = -1;
    int m_elementId = -1;
};
