#pragma once

#include "kinds/ggs/GGSInspectionRecord.h"
#include "measures/KindForms.h"

namespace Ui { class GGSInspectionFormClass; }

// "Ведомость обследования ГГС": one inspection sheet of a hydrogeological well.
class GGSInspectionForm : public KindSheetForm<Ui::GGSInspectionFormClass, GGSInspectionRecord>
{
    Q_OBJECT
public:
    explicit GGSInspectionForm(QWidget* parent = nullptr);
};
