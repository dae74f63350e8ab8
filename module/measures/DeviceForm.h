#pragma once

#include "measures/CatalogEntryDialog.h"

namespace Ui {
class DeviceFormClass;
}

// Creates a device or edits one (after loadDevice).
class DeviceForm : public CatalogEntryDialog
{
    Q_OBJECT
public:
    explicit DeviceForm(QWidget* parent = nullptr);
    ~DeviceForm() override;

    // Turns the dialog into the editor of that device; false when the row
    // cannot be read (the dialog then says so and cannot save).
    bool loadDevice(int deviceId);

protected:
    bool write(QString* error) override;

private:
    Ui::DeviceFormClass* ui;
};
