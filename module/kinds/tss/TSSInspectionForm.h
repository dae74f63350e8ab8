#pragma once

#include "kinds/tss/TSSInspectionRecord.h"
#include "measures/KindForms.h"

namespace Ui { class TSSInspectionFormClass; }

// "Ведомость обследования ТСС": one inspection sheet of a snow-survey point.
class TSSInspectionForm : public KindSheetForm<Ui::TSSInspectionFormClass, TSSInspectionRecord>
{
    Q_OBJECT
public:
    explicit TSSInspectionForm(QWidget* parent = nullptr);
};
