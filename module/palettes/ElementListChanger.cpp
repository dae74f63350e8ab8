/*
 * Offers a set of names in a combo whose items carry their keys as user data, and stores the
 * chosen key in `value` on OK; Cancel rejects the dialog without touching it.
 */
#include "palettes/ElementListChanger.h"

#include "ui_ElementListChanger.h"

ElementListChanger::ElementListChanger(QWidget* parent) : QDialog(parent), ui(new Ui::ElementListChangerClass)
{
    ui->setupUi(this);
    setWindowTitle(QString());
    ui->SelectionCombo->clear();
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->OkBtn, &QPushButton::clicked, this, &ElementListChanger::onOk);
}

ElementListChanger::~ElementListChanger() = default;

void ElementListChanger::setChoices(const StringMap& choices)
{
    ui->SelectionCombo->clear();
    for (auto it = choices.constBegin(); it != choices.constEnd(); ++it)
        ui->SelectionCombo->addItem(it.value(), it.key());
}

QLabel* ElementListChanger::label() const { return ui->TextLabel; }
QComboBox* ElementListChanger::combo() const { return ui->SelectionCombo; }

void ElementListChanger::onOk()
{
    // Set before accept() so the caller finds it once the dialog closes; with no current item it
    // stays null.
    value = ui->SelectionCombo->currentData(Qt::UserRole);
    accept();
}
