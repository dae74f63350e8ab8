#pragma once

#include "measures/MeasureEditDialog.h"

#include <memory>

namespace Ui { class GGSMeasureEditDialogClass; }

// Edits one stored ground-water level: its cycle, date, device and performer.
class GGSMeasureEditDialog : public MeasureEditDialog
{
    Q_OBJECT
public:
    explicit GGSMeasureEditDialog(QWidget* parent = nullptr);
    ~GGSMeasureEditDialog() override;

private:
    std::unique_ptr<Ui::GGSMeasureEditDialogClass> ui;
};
