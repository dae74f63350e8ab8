#pragma once

#include "measures/InspectionSheetForm.h"

#include <memory>

class TSGInspectionRecord;
namespace Ui { class TSGInspectionFormClass; }

// "Ведомость обследования ТСГ": one inspection sheet of a thermal stabiliser.
class TSGInspectionForm : public InspectionSheetForm
{
    Q_OBJECT
public:
    explicit TSGInspectionForm(QWidget* parent = nullptr);
    ~TSGInspectionForm() override;

    // The sheet edited; owned by the dialog.
    TSGInspectionRecord* record;

protected:
    void showKindFields() override;
    bool fillKindFields() override;

private:
    std::unique_ptr<Ui::TSGInspectionFormClass> ui;
};
