/*
 * Sets up the palette dialog from its generated form, hands the form's palette widget to callers
 * through colorMapWidget, and ties the two buttons to accept and reject.
 */
#include "contours/LeveMapSelectorForm.h"

#include "contours/ColorMapWidget.h"
#include "ui_LeveMapSelectorForm.h"

LeveMapSelectorForm::LeveMapSelectorForm(QWidget* parent)
    : QDialog(parent), ui(new Ui::LeveMapSelectorFormClass)
{
    ui->setupUi(this);
    colorMapWidget = ui->LevelMap;
    setWindowTitle(QStringLiteral("Выбор цветовой схемы"));
    connect(ui->OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

LeveMapSelectorForm::~LeveMapSelectorForm() = default;
