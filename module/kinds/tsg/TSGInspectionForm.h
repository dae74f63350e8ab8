#pragma once

#include "kinds/tsg/TSGInspectionRecord.h"
#include "measures/KindForms.h"

namespace Ui { class TSGInspectionFormClass; }

// "Ведомость обследования ТСГ": one inspection sheet of a thermal stabiliser.
class TSGInspectionForm : public KindSheetForm<Ui::TSGInspectionFormClass, TSGInspectionRecord>
{
    Q_OBJECT
public:
    explicit TSGInspectionForm(QWidget* parent = nullptr);
};
