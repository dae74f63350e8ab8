/*
 * Connects the widgets of the inspection sheet to the fields of its record and leaves the running
 * of the sheet to InspectionSheetForm.
 */
#include "kinds/dm/DMInspectionForm.h"

#include "core/QLabelClickable.h"
#include "ui_DMInspectionForm.h"

// The base gets the new record first, so `record` can be bound to what sheetRecord() returns; the
// cast relies on that object being the DMInspectionRecord created here.
DMInspectionForm::DMInspectionForm(QWidget* parent)
    : InspectionSheetForm(new DMInspectionRecord, parent),
      record(static_cast<DMInspectionRecord&>(*sheetRecord())),
      ui(new Ui::DMInspectionFormClass)
{
    ui->setupUi(this);
    setupSheet({ui->InspectionID, ui->ElementName, ui->CycleCombo, ui->StateCombo, ui->Note, ui->InspectResult,
                ui->ApplyBTN, ui->CancelBTN, ui->PhotoLabel},
               QStringLiteral("Ведомость обследования ДМ"));
    // The base receives the addresses of the record's own fields, so the record has to live as
    // long as these pairs are used.
    setChecks({{ui->MarkNumber, &record.marknumber}, {ui->MarkMark, &record.markmark},
               {ui->ConstructIntegrity, &record.constructintegrity}, {ui->RailSet, &record.railset},
               {ui->HRailSet, &record.h_railset}});
    setSaveStyle({true, false, QStringLiteral("Внимание"), QStringLiteral("Ошибка записи в базу данных:\n%1")});
    ui->PhotoLabel->setScaledContents(true);
}

DMInspectionForm::~DMInspectionForm() = default;
