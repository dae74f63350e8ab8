#pragma once

#include "measures/CatalogTextsForm.h"

namespace Ui {
class DeviceFormClass;
}

// Creates a device or edits one (after loadRow).
class DeviceForm : public CatalogTextsForm
{
    Q_OBJECT
public:
    explicit DeviceForm(QWidget* parent = nullptr);
    ~DeviceForm() override;

private:
    Ui::DeviceFormClass* ui;
};
