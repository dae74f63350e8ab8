#pragma once

#include "measures/InspectionSheetForm.h"

#include <memory>

class GGSInspectionRecord;
namespace Ui { class GGSInspectionFormClass; }

// "Ведомость обследования ГГС": one inspection sheet of a hydrogeological well.
class GGSInspectionForm : public InspectionSheetForm
{
    Q_OBJECT
public:
    explicit GGSInspectionForm(QWidget* parent = nullptr);
    ~GGSInspectionForm() override;

    // The sheet edited; owned by the dialog.
    GGSInspectionRecord* record;

protected:
    void showKindFields() override;
    bool fillKindFields() override;

private:
    std::unique_ptr<Ui::GGSInspectionFormClass> ui;
    QString m_shownH, m_shownMeas;
};
