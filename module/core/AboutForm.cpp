/*
 * Fills the about box with the logo from the module's folder, where it loads, and with the
 * module's version.
 */
#include "core/AboutForm.h"

#include "core/ModuleVersion.h"
#include "core/ProjectContext.h"
#include "ui_AboutForm.h"

#include <QPixmap>

AboutForm::AboutForm(QWidget* parent)
    : QDialog(parent), ui(new Ui::AboutFormClass)
{
    ui->setupUi(this);
    QPixmap logo;
    if (logo.load(projectContext().ModuleDir + QStringLiteral("logo.png"), "PNG"))
        ui->logo->setPixmap(logo);
    ui->version->setText(moduleVersion());
    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because deleting through the unique_ptr needs the complete Ui::AboutFormClass.
AboutForm::~AboutForm() = default;
