/*
 * Turns the ticked family boxes into one bit mask when the apply button is clicked, then accepts
 * the dialog so that the caller can read the mask; cancelling collects nothing.
 */
#include "elements/ElementSyncFilter.h"

#include "elements/FilterDialogMenu.h"
#include "ui_ElementSyncFilter.h"

ElementSyncFilter::ElementSyncFilter(QWidget* parent)
    : QDialog(parent), ui(new Ui::ElementSyncFilterClass), m_menu(new FilterDialogMenu(this))
{
    ui->setupUi(this);
    connect(ui->ApplyBtn, &QPushButton::clicked, this, &ElementSyncFilter::apply);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here, where the Ui class is complete, because unique_ptr needs the full type to delete
// it.
ElementSyncFilter::~ElementSyncFilter() = default;

void ElementSyncFilter::apply()
{
    const struct { QCheckBox* box; ElementSyncFlags flag; } boxes[] = {
        {ui->DMSelect, SyncDM},   {ui->TSSelect, SyncTS},   {ui->RPSelect, SyncRP},
        {ui->GGSSelect, SyncGGS}, {ui->IGSSelect, SyncIGS}, {ui->SPSelect, SyncTSS},
        {ui->TSGSelect, SyncTSG}, {ui->SVSelect, SyncSV},   {ui->PKSelect, SyncPK},
    };
    for (const auto& b : boxes)
        if (b.box->isChecked())
            m_mask |= b.flag;
    accept();
}
