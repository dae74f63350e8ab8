/*
 * Sets up the generic catalogue list for devices and adds the file import to it. The base class
 * receives the query, the editor and the delete messages; the widgets follow in setUpList, once
 * setupUi has made them.
 */
#include "measures/DevicesListForm.h"

#include "measures/DeviceForm.h"
#include "measures/DevicesImportForm.h"
#include "ui_DevicesListForm.h"

DevicesListForm::DevicesListForm(QWidget* parent)
    : CatalogListForm(parent,
                      {QStringLiteral("select device_id, name, serial, description from devices order by device_id"),
                       {1, 2, 3}, &runEditorOf<DeviceForm, &DeviceForm::loadRow>, QStringLiteral("devices"),
                       QStringLiteral("device_id"), QStringLiteral("Устройстро содержит измерения. Удаление невозможно!"),
                       QStringLiteral("Удалить устройство %1 ?"), CataloguePage::Devices}),
      ui(new Ui::DevicesListFormClass)
{
    ui->setupUi(this);
    setUpList(ui->Devices, ui->CreateBTN, ui->EditBTN, ui->DeleteBTN);
    connect(ui->ImportBtn, &QPushButton::clicked, this, &DevicesListForm::ImportDev_clicked);
}

DevicesListForm::~DevicesListForm()
{
    delete ui;
}

void DevicesListForm::ImportDev_clicked()
{
    // The list is refreshed only after an accepted dialog, which is how DevicesImportForm ends an
    // import; closing it without one changes nothing here.
    if (runCentered([](QWidget* wrapper) { return DevicesImportForm(wrapper).exec() == QDialog::Accepted; }))
        entriesChanged(false);
}
