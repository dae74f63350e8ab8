/*
 * Ties the widgets of one inspection sheet to the record it edits. The constructor gives the base
 * form a new record, then the widgets, then pairs each check widget with the address of an int in
 * that record, so those addresses are good only while that record object lives.
 */
#include "kinds/rp/RPInspectionForm.h"

#include "core/QLabelClickable.h"
#include "kinds/rp/RPInspectionRecord.h"
#include "ui_RPInspectionForm.h"

RPInspectionForm::RPInspectionForm(QWidget* parent)
    : InspectionSheetForm(new RPInspectionRecord, parent), ui(new Ui::RPInspectionFormClass)
{
    // The widget pointers are set by this call, so it must come before they are handed to the
    // base.
    ui->setupUi(this);
    setupSheet({ui->InspectionID, ui->ElementName, ui->CycleCombo, ui->StateCombo, ui->Note, ui->InspectResult,
                ui->ApplyBTN, ui->CancelBTN, ui->PhotoLabel},
               QStringLiteral("Ведомость обследования РП"));
    RPInspectionRecord& r = *record();
    setChecks({{ui->Fence, &r.fence}, {ui->ProtectPit, &r.protectPit}, {ui->ProtectPitCover, &r.protectPitCover},
               {ui->ProtectPipe, &r.protectPipe}, {ui->Mark, &r.mark}, {ui->Sealing, &r.sealing}});
    setSaveStyle({true, false, QStringLiteral("Внимание"), QStringLiteral("Не удалось записать ведомость обследования:\n%1")});
}

RPInspectionForm::~RPInspectionForm() = default;

RPInspectionRecord* RPInspectionForm::record() const
{
    // The static cast rests on the constructor having given the base an RPInspectionRecord.
    return static_cast<RPInspectionRecord*>(sheetRecord());
}

QPixmap RPInspectionForm::scaledPhoto(const QPixmap& photo, const QSize& size) const
{
    return photo.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
