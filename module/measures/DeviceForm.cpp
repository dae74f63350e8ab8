#include "measures/DeviceForm.h"

#include "measures/CatalogStorage.h"
#include "ui_DeviceForm.h"

#include <QLabel>

DeviceForm::DeviceForm(QWidget* parent)
    : CatalogEntryDialog(parent), ui(new Ui::DeviceFormClass)
{
    ui->setupUi(this);
    connectButtons(ui->SaveBtn, ui->CancelBtn);
}

DeviceForm::~DeviceForm()
{
    delete ui;
}

bool DeviceForm::loadDevice(int deviceId)
{
    DeviceRow row;
    bool found = false;
    if (!readDeviceRow(deviceId, &row, &found) || !found) {
        refuseEditing(ui->SaveBtn)->setGeometry(20, 240, 261, 20);
        return false;
    }
    ui->Name->setText(row.name);
    ui->Serial->setText(row.serial);
    ui->Description->setPlainText(row.description);
    return startEditing(row.id);
}

bool DeviceForm::write(QString* error)
{
    return writeDeviceRow({m_id, ui->Name->text(), ui->Serial->text(), ui->Description->toPlainText()}, m_editing, error);
}
