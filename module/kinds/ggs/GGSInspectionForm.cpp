/*
 * Ties the widgets of one inspection sheet to GGSInspectionRecord through member pointers, the
 * seven flags in one list and the two numbers in another.
 */
#include "kinds/ggs/GGSInspectionForm.h"

#include "ui_GGSInspectionForm.h"

GGSInspectionForm::GGSInspectionForm(QWidget* parent) : KindSheetForm(parent)
{
    setupKindSheet(ui->PhotoLabel, QStringLiteral("Ведомость обследования ГГС"));
    // Some widget and field names differ: PipeCover edits ttcover, and Depth edits meas, the
    // ground-water level.
    bindKindFields({{ui->NameMarked, &GGSInspectionRecord::namemarked},
                    {ui->ProtectCase, &GGSInspectionRecord::protectcase},
                    {ui->CaseCover, &GGSInspectionRecord::casecover},
                    {ui->PipeCover, &GGSInspectionRecord::ttcover},
                    {ui->Insulation, &GGSInspectionRecord::insulation},
                    {ui->IceInPipe, &GGSInspectionRecord::iceinpipe},
                    {ui->WaterInPipe, &GGSInspectionRecord::waterinpipe}},
                   {{ui->Depth, &GGSInspectionRecord::meas}, {ui->Heigth, &GGSInspectionRecord::h}});
}
