#pragma once

#include "kinds/ts/TSInspectionRecord.h"
#include "measures/InspectionSheetForm.h"

#include <memory>

namespace Ui { class TSInspectionFormClass; }

// The inspection sheet of one thermometric well in one cycle: the eight
// findings, the state, the note, depth, height and the photograph. The caller
// sets up `record` and `isNewSheet`, runs the dialog and reads the record
// afterwards. Save writes the sheet, or shows why not and stays open.
class TSInspectionForm : public InspectionSheetForm
{
    Q_OBJECT
public:
    explicit TSInspectionForm(QWidget* parent = nullptr);
    ~TSInspectionForm() override;

    // The sheet edited; owned by the dialog.
    TSInspectionRecord& record;
    bool& isNewSheet = newSheet;

    // Shows these as the sheet's depth and height (a copy starting from its well's).
    void takeDepthAndHeight(double depth, double h);

protected:
    void showKindFields() override;
    // False (with a warning, record unchanged) when depth or height is no number.
    bool fillKindFields() override;

private:
    std::unique_ptr<Ui::TSInspectionFormClass> ui;
    // The texts shown for the stored depth and height.
    QString m_shownDepth, m_shownH;
};
