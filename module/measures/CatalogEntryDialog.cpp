#include "measures/CatalogEntryDialog.h"

#include "measures/CatalogDialogs.h"
#include "measures/CatalogStorage.h"

#include <QLabel>
#include <QPushButton>

CatalogEntryDialog::CatalogEntryDialog(QWidget* parent)
    : QDialog(parent)
{
}

void CatalogEntryDialog::connectButtons(QPushButton* save, QPushButton* cancel)
{
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &CatalogEntryDialog::SaveBtn_clicked);
}

QLabel* CatalogEntryDialog::refuseEditing(QPushButton* save)
{
    save->setEnabled(false);
    auto* message = new QLabel(recordNotLoadedText(), this);
    message->setObjectName(QStringLiteral("LoadError"));
    return message;
}

bool CatalogEntryDialog::startEditing(int id)
{
    m_id = id;
    m_editing = true;
    return true;
}

void CatalogEntryDialog::SaveBtn_clicked()
{
    QString error;
    if (!write(&error)) {
        reportWriteFailure(error);
        return;
    }
    accept();
}
