#pragma once

#include "measures/MeasureEditDialog.h"

#include <memory>

namespace Ui { class TSGMeasureEditDialogClass; }

// Edits one stored temperature measurement of a thermal stabiliser: its
// cycle, date, device and performer; the two temperatures are only shown.
class TSGMeasureEditDialog : public MeasureEditDialog
{
    Q_OBJECT
public:
    explicit TSGMeasureEditDialog(QWidget* parent = nullptr);
    ~TSGMeasureEditDialog() override;

private:
    std::unique_ptr<Ui::TSGMeasureEditDialogClass> ui;
};
