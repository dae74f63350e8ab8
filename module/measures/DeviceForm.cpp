/*
 * Builds the widgets of the device form and hands its name, serial and description fields to
 * CatalogTextsForm.
 */
#include "measures/DeviceForm.h"

#include "ui_DeviceForm.h"

DeviceForm::DeviceForm(QWidget* parent)
    : CatalogTextsForm(parent, devicesCatalog()), ui(new Ui::DeviceFormClass)
{
    ui->setupUi(this);
    setUpFields({ui->Name, ui->Serial, ui->Description}, ui->SaveBtn, ui->CancelBtn, QRect(20, 240, 261, 20));
}

DeviceForm::~DeviceForm()
{
    delete ui;
}
