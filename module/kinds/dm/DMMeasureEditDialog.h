#pragma once

#include "measures/MeasureEditDialog.h"

#include <memory>

class DMMeasure;
namespace Ui { class DMMeasureEditDialogClass; }

// Corrects one stored DM measurement: its cycle (one measurement per mark and
// cycle), date, device and performer. The elevation is shown, not edited.
// Save writes the row or shows why not and stays open.
class DMMeasureEditDialog : public MeasureEditDialog
{
    Q_OBJECT
public:
    explicit DMMeasureEditDialog(QWidget* parent = nullptr);
    ~DMMeasureEditDialog() override;

    void save() { saveMeasure(); }
    const DMMeasure& measure() const;

protected:
    // "Измерение с id=… не найдено в базе данных", and nothing to save.
    void showNotLoaded(int measId) override;
    void showSaveError(const QString& error) override;

private:
    std::unique_ptr<Ui::DMMeasureEditDialogClass> ui;
};
