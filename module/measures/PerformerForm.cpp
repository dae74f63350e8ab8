#include "measures/PerformerForm.h"

#include "measures/CatalogStorage.h"
#include "ui_PerformerForm.h"

#include <QLabel>

PerformerForm::PerformerForm(QWidget* parent)
    : CatalogEntryDialog(parent), ui(new Ui::PerformerFormClass)
{
    ui->setupUi(this);
    connectButtons(ui->SaveBtn, ui->CancelBtn);
}

PerformerForm::~PerformerForm()
{
    delete ui;
}

bool PerformerForm::loadPerformer(int performerId)
{
    PerformerRow row;
    bool found = false;
    if (!readPerformerRow(performerId, &row, &found) || !found) {
        refuseEditing(ui->SaveBtn)->setGeometry(20, 250, 261, 20);
        return false;
    }
    ui->FullName->setText(row.fullName);
    ui->Name->setText(row.name);
    ui->Post->setText(row.post);
    return startEditing(row.id);
}

bool PerformerForm::write(QString* error)
{
    return writePerformerRow({m_id, ui->FullName->text(), ui->Name->text(), ui->Post->text()}, m_editing, error);
}
