#pragma once

#include "kinds/ggs/GGSMeasure.h"
#include "measures/KindForms.h"

namespace Ui { class GGSImportCmdDialogClass; }

// The import of ground-water levels of hydrogeological wells (ggs_meas).
class GGSImportCmdDialog : public KindImportForm<Ui::GGSImportCmdDialogClass, GGSMeasure>
{
    Q_OBJECT
public:
    explicit GGSImportCmdDialog(QWidget* parent = nullptr);
};
