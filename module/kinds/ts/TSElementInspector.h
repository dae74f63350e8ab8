#pragma once

#include "kinds/ts/TSElementPassport.h"
#include "kinds/ts/TSMeasure.h"
#include "kinds/ts/TSMeasureEditDialog.h"
#include "measures/InspectedMeasuresPage.h"

#include <memory>

struct FieldNumber;
class QLineEdit;
namespace Ui { class TSElementInspectorClass; }

// The object inspector's page of a thermometric well: its row (name,
// position, type, state, coordinates, height, depths) with its measurements.
// "Применить" writes the row and the block reference together; measurements
// are edited or deleted from the table's menu. The palette builds the page
// without a parent, calls loadElement with the block's "element_id", then
// sets `record` and `blockId`.
class TSElementInspector : public InspectedMeasuresPage<TSMeasure, TSMeasureEditDialog, TSElementPassport>
{
    Q_OBJECT
public:
    TSElementInspector();
    ~TSElementInspector() override;

    // Shows the well's row and its measurements; false, the page left
    // unable to write and the refusal said over it naming who holds the
    // table, when the row's read was refused.
    bool loadElement(int elementId);
    bool applyChanges() override;
    void deleteMeasure() override;

private:
    // The typed number of a field; false (with a warning) when it holds none.
    // Reads the field of stored value `stored` (x, y, z, h, design depth,
    // depth), shown with `decimals`: the stored value when left as shown.
    [[nodiscard]] bool readField(const QLineEdit* edit, int stored, int decimals, FieldNumber* value);

    std::unique_ptr<Ui::TSElementInspectorClass> ui;
    // x, y, z, h, design depth and depth as loaded, unrounded.
    double m_stored[6] = {0, 0, 0, 0, 0, 0};
};
