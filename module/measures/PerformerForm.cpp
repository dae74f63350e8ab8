#include "measures/PerformerForm.h"

#include "measures/CatalogDialogs.h"
#include "measures/CatalogStorage.h"
#include "ui_PerformerForm.h"

#include <QLabel>

PerformerForm::PerformerForm(QWidget* parent)
    : QDialog(parent), ui(new Ui::PerformerFormClass)
{
    ui->setupUi(this);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->SaveBtn, &QPushButton::clicked, this, &PerformerForm::SaveBtn_clicked);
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
        ui->SaveBtn->setEnabled(false);
        auto* message = new QLabel(recordNotLoadedText(), this);
        message->setObjectName(QStringLiteral("LoadError"));
        message->setGeometry(20, 250, 261, 20);
        return false;
    }
    m_performerId = row.id;
    m_editing = true;
    ui->FullName->setText(row.fullName);
    ui->Name->setText(row.name);
    ui->Post->setText(row.post);
    return true;
}

void PerformerForm::SaveBtn_clicked()
{
    const PerformerRow row{m_performerId, ui->FullName->text(), ui->Name->text(), ui->Post->text()};
    QString error;
    if (!writePerformerRow(row, m_editing, &error)) {
        reportWriteFailure(error);
        return;
    }
    accept();
}
