#pragma once

#include "measures/InspectionSheetForm.h"

#include <memory>

class TSSInspectionRecord;
namespace Ui { class TSSInspectionFormClass; }

// "Ведомость обследования ТСС": one inspection sheet of a snow-survey point.
class TSSInspectionForm : public InspectionSheetForm
{
    Q_OBJECT
public:
    explicit TSSInspectionForm(QWidget* parent = nullptr);
    ~TSSInspectionForm() override;

    // The sheet edited; owned by the dialog.
    TSSInspectionRecord* record;

protected:
    // The sheet's only kind field is InspectResult, which the base handles.
    void showKindFields() override {}
    bool fillKindFields() override { return true; }

private:
    std::unique_ptr<Ui::TSSInspectionFormClass> ui;
};
