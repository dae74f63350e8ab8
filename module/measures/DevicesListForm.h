#pragma once

#include "measures/CatalogListForm.h"

namespace Ui {
class DevicesListFormClass;
}

// The list of devices with create, edit, delete and the import of a device
// file. A page of the project explorer, and the content of the device list
// dialogs.
class DevicesListForm : public CatalogListForm
{
    Q_OBJECT
public:
    explicit DevicesListForm(QWidget* parent = nullptr);
    ~DevicesListForm() override;

public slots:
    void ImportDev_clicked();

private:
    Ui::DevicesListFormClass* ui;
};
