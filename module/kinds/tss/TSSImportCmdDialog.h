#pragma once

#include "kinds/tss/TSSMeasure.h"
#include "measures/KindForms.h"

namespace Ui { class TSSImportCmdDialogClass; }

// The import of snow densities and heights of snow-survey points (tss_meas).
class TSSImportCmdDialog : public KindImportForm<Ui::TSSImportCmdDialogClass, TSSMeasure>
{
    Q_OBJECT
public:
    explicit TSSImportCmdDialog(QWidget* parent = nullptr);
};
