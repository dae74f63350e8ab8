#pragma once

#include "kinds/dm/DMInspectionRecord.h"
#include "measures/InspectionSheetForm.h"

#include <memory>

namespace Ui { class DMInspectionFormClass; }

// The inspection sheet of one deformation mark in one cycle: the six findings,
// the state, the note and the photograph. The caller sets up the public record
// and `newSheet` (see the calling sequences of the passport and the managers),
// runs the dialog and reads the record afterwards. Save writes the sheet, or
// shows why not and stays open; a record without a mark (element id -1, the
// managers' common sheet) writes nothing and accepts.
class DMInspectionForm : public InspectionSheetForm
{
    Q_OBJECT
public:
    explicit DMInspectionForm(QWidget* parent = nullptr);
    ~DMInspectionForm() override;

    // The sheet edited; owned by the dialog.
    DMInspectionRecord& record;

    bool selectState(const QString& stateId) { return setStateId(stateId); }

private:
    std::unique_ptr<Ui::DMInspectionFormClass> ui;
};
