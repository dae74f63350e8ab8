#pragma once

#include "kinds/ggs/GGSMeasure.h"
#include "measures/KindForms.h"

namespace Ui { class GGSMeasureEditDialogClass; }

// Edits one stored ground-water level: its cycle, date, device and performer.
class GGSMeasureEditDialog : public KindEditForm<Ui::GGSMeasureEditDialogClass, GGSMeasure>
{
    Q_OBJECT
public:
    explicit GGSMeasureEditDialog(QWidget* parent = nullptr);
};
