#pragma once

#include "measures/MeasureImportDialog.h"

#include <memory>

namespace Ui { class TSSImportCmdDialogClass; }

// The import of snow densities and heights of snow-survey points (tss_meas).
class TSSImportCmdDialog : public MeasureImportDialog
{
    Q_OBJECT
public:
    explicit TSSImportCmdDialog(QWidget* parent = nullptr);
    ~TSSImportCmdDialog() override;

private:
    std::unique_ptr<Ui::TSSImportCmdDialogClass> ui;
};

// VELKA_IMPORT_TSS_MEASURE
void cmdImportTssMeasure();
