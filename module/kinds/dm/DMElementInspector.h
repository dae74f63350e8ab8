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

    bool loadElement(int elementId);
    // Writes the page; false (with a message) when it wrote nothing.
    bool applyChanges();
    void deleteMeasure() override;

private:
    // The field's number: the loaded value while the text is as shown, else
    // the typed text read like a file value; false (with a warning) when the
    // text holds no number.
    bool readNumber(const class QLineEdit* edit, double loaded, FieldNumber* value);

    std::unique_ptr<Ui::DMElementInspectorClass> ui;
    double m_x = 0, m_y = 0, m_z = 0, m_h = 0;  // as loaded
};
