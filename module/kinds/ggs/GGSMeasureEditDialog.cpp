/*
 * Sets up the level editor with its single value field, its title and the message for a cycle
 * already measured.
 */
#include "kinds/ggs/GGSMeasureEditDialog.h"

#include "ui_GGSMeasureEditDialog.h"

GGSMeasureEditDialog::GGSMeasureEditDialog(QWidget* parent)
    : KindEditForm(QStringLiteral("Выбранный цикл уже содержит измерения для этой гидрогеологической скважины"), parent)
{
    setupKindEdit({ui->Meas}, QStringLiteral("Измерение гидрогеологической скважины"));
}
