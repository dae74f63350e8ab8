#pragma once

#include "kinds/tss/TSSMeasure.h"
#include "measures/KindForms.h"

namespace Ui { class TSSMeasureEditDialogClass; }

// Edits one stored snow measurement: its cycle, date, device and performer;
// the density and the height are only shown.
class TSSMeasureEditDialog : public KindEditForm<Ui::TSSMeasureEditDialogClass, TSSMeasure>
{
    Q_OBJECT
public:
    explicit TSSMeasureEditDialog(QWidget* parent = nullptr);
};
