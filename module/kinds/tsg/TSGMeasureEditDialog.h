#pragma once

#include "kinds/tsg/TSGMeasure.h"
#include "measures/KindForms.h"

namespace Ui { class TSGMeasureEditDialogClass; }

// Edits one stored temperature measurement of a thermal stabiliser: its
// cycle, date, device and performer; the two temperatures are only shown.
class TSGMeasureEditDialog : public KindEditForm<Ui::TSGMeasureEditDialogClass, TSGMeasure>
{
    Q_OBJECT
public:
    explicit TSGMeasureEditDialog(QWidget* parent = nullptr);
};
