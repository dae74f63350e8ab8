#pragma once

#include "kinds/rp/RPElementPassport.h"
#include "kinds/rp/RPMeasure.h"
#include "kinds/rp/RPMeasureEditDialog.h"
#include "measures/KindInspectorPage.h"

#include <memory>

namespace Ui { class RPElementInspectorClass; }

// The object inspector's page of a reference point: its row of rp_elements to
// edit, written to the database and then to the selected block (a change of
// RP kind replaces the block), and the list of its measurements to edit or
// delete; "Паспорт элемента" opens its passport. A typed coordinate is
// written with four decimals.
class RPElementInspector : public KindInspectorPage<RPMeasure, RPMeasureEditDialog, RPElementPassport>
{
    Q_OBJECT
public:
    explicit RPElementInspector(QWidget* parent = nullptr);
    ~RPElementInspector() override;

public slots:
    // True when the row was written (and the block changed).
    bool apply() { return applyChanges(); }

private:
    std::unique_ptr<Ui::RPElementInspectorClass> ui;
};
