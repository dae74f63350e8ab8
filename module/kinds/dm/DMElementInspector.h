#pragma once

#include "kinds/dm/DMElementPassport.h"
#include "kinds/dm/DMMeasure.h"
#include "kinds/dm/DMMeasureEditDialog.h"
#include "measures/FieldNumber.h"
#include "measures/InspectedMeasuresPage.h"

#include <memory>

namespace Ui { class DMElementInspectorClass; }

// The object inspector's page of a deformation mark: its row (name, position,
// type, state, coordinates, height) with its measurements. "Применить" writes
// the row and then the block reference; the passport, the measurement edit
// dialog and the deletion of a measurement are reached from here. The palette
// builds the page without a parent, calls loadElement with the block's
// "element_id", then sets `record` and `blockId`.
class DMElementInspector : public InspectedMeasuresPage<DMMeasure, DMMeasureEditDialog, DMElementPassport>
{
public:
    DMElementInspector();
    ~DMElementInspector() override;

    // Shows the mark's row and its measurements; false when the mark has no
    // row, or when its read was refused: the page then shows nothing
    // editable, says why naming who holds the table, and Apply refuses.
    bool loadElement(int elementId);
    bool applyChanges() override;
    void deleteMeasure() override;

private:
    std::unique_ptr<Ui::DMElementInspectorClass> ui;
};
