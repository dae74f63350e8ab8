#pragma once

#include "kinds/tsg/TSGMeasure.h"
#include "measures/KindForms.h"

namespace Ui { class TSGImportCmdDialogClass; }

// The import of air and heat-exchanger temperatures of thermal stabilisers (tsg_meas).
class TSGImportCmdDialog : public KindImportForm<Ui::TSGImportCmdDialogClass, TSGMeasure>
{
    Q_OBJECT
public:
    explicit TSGImportCmdDialog(QWidget* parent = nullptr);
};
