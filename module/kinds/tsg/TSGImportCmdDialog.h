#pragma once

#include "measures/MeasureImportDialog.h"

#include <memory>

namespace Ui { class TSGImportCmdDialogClass; }

// The import of air and heat-exchanger temperatures of thermal stabilisers (tsg_meas).
class TSGImportCmdDialog : public MeasureImportDialog
{
    Q_OBJECT
public:
    explicit TSGImportCmdDialog(QWidget* parent = nullptr);
    ~TSGImportCmdDialog() override;

private:
    std::unique_ptr<Ui::TSGImportCmdDialogClass> ui;
};

// VELKA_IMPORT_TSG_MEASURE
void cmdImportTsgMeasure();
