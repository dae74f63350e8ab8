#pragma once

#include "measures/MeasureEditDialog.h"

#include <memory>

namespace Ui { class TSSMeasureEditDialogClass; }

// Edits one stored snow measurement: its cycle, date, device and performer;
// the density and the height are only shown.
class TSSMeasureEditDialog : public MeasureEditDialog
{
    Q_OBJECT
public:
    explicit TSSMeasureEditDialog(QWidget* parent = nullptr);
    ~TSSMeasureEditDialog() override;

private:
    std::unique_ptr<Ui::TSSMeasureEditDialogClass> ui;
};
