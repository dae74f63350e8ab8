#include "measures/DeviceForm.h"

#include "measures/CatalogDialogs.h"
#include "measures/CatalogStorage.h"
#include "ui_DeviceForm.h"

#include <QLabel>

DeviceForm::DeviceForm(QWidget* parent)
    : QDialog(parent), ui(new Ui::DeviceFormClass)
{
    ui->setupUi(this);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->SaveBtn, &QPushButton::clicked, this, &DeviceForm::SaveBtn_clicked);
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
        ui->SaveBtn->setEnabled(false);
        auto* message = new QLabel(recordNotLoadedText(), this);
        message->setObjectName(QStringLiteral("LoadError"));
        message->setGeometry(20, 240, 261, 20);
        return false;
    }
    m_deviceId = row.id;
    m_editing = true;
    ui->Name->setText(row.name);
    ui->Serial->setText(row.serial);
    ui->Description->setPlainText(row.description);
    return true;
}

void DeviceForm::SaveBtn_clicked()
{
    const DeviceRow row{m_deviceId, ui->Name->text(), ui->Serial->text(), ui->Description->toPlainText()};
    QString error;
    if (!writeDeviceRow(row, m_editing, &error)) {
        reportWriteFailure(error);
        return;
    }
    accept();
}
