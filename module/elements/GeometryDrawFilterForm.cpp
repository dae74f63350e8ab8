/*
 * Turns three check boxes into flags that are copied on OK, while Cancel leaves the flags as they
 * were.
 */
#include "elements/GeometryDrawFilterForm.h"

#include "elements/FilterDialogMenu.h"
#include "ui_GeometryDrawFilterForm.h"

GeometryDrawFilterForm::GeometryDrawFilterForm(QWidget* parent)
    : QDialog(parent), ui(new Ui::GeometryDrawFilterFormClass), m_menu(new FilterDialogMenu(this))
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Вывести элементы геомертии"));
    connect(ui->OkBtn, &QPushButton::clicked, this, &GeometryDrawFilterForm::apply);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

GeometryDrawFilterForm::~GeometryDrawFilterForm() = default;

void GeometryDrawFilterForm::apply()
{
    // The flags are set before accept() ends the dialog, so the caller of exec() reads the new
    // choice.
    m_termal = ui->DrawTermal->isChecked();
    m_deform = ui->DrawDeform->isChecked();
    m_contours = ui->DrawContours->isChecked();
    accept();
}
