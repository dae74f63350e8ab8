#pragma once

#include <QDialog>

namespace Ui {
class DeviceFormClass;
}

// Creates a device or edits one (after loadDevice). Save writes the row and
// accepts; a failed write is reported and the dialog stays open.
class DeviceForm : public QDialog
{
    Q_OBJECT
public:
    explicit DeviceForm(QWidget* parent = nullptr);
    ~DeviceForm() override;

    // Turns the dialog into the editor of that device; false when the row
    // cannot be read (the dialog then says so and cannot save).
    bool loadDevice(int deviceId);

public slots:
    void SaveBtn_clicked();

private:
    Ui::DeviceFormClass* ui;
    bool m_editing = false;
    int m_deviceId = -1;
};
