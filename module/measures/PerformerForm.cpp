/*
 * Sets up the generated widgets first, then hands the three text fields and both buttons to
 * CatalogTextsForm.
 */
#include "measures/PerformerForm.h"

#include "ui_PerformerForm.h"

PerformerForm::PerformerForm(QWidget* parent)
    : CatalogTextsForm(parent, performersCatalog()), ui(new Ui::PerformerFormClass)
{
    ui->setupUi(this);
    setUpFields({ui->FullName, ui->Name, ui->Post}, ui->SaveBtn, ui->CancelBtn, QRect(20, 250, 261, 20));
}

PerformerForm::~PerformerForm()
{
    delete ui;
}
