#pragma once

#include "measures/MeasureImportDialog.h"

#include <memory>

namespace Ui { class GGSImportCmdDialogClass; }

// The import of ground-water levels of hydrogeological wells (ggs_meas).
class GGSImportCmdDialog : public MeasureImportDialog
{
    Q_OBJECT
public:
    explicit GGSImportCmdDialog(QWidget* parent = nullptr);
    ~GGSImportCmdDialog() override;

private:
    std::unique_ptr<Ui::GGSImportCmdDialogClass> ui;
};
