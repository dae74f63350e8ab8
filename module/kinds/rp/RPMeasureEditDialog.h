#pragma once

#include "measures/MeasureEditDialog.h"

#include <memory>

class RPMeasure;
namespace Ui { class RPMeasureEditDialogClass; }

// "Измерение вертикальный перемещений репера": one stored RP measurement with
// its cycle, date, device and performer open to change; the elevation and the
// precision are shown and written back as loaded.
class RPMeasureEditDialog : public MeasureEditDialog
{
    Q_OBJECT
public:
    explicit RPMeasureEditDialog(QWidget* parent = nullptr);
    ~RPMeasureEditDialog() override;

    RPMeasure* record() const;

public slots:
    void save() { saveMeasure(); }

protected:
    // "Сохранить" disabled, the reason shown in place of the name.
    void showNotLoaded(int measId) override;
    void showSaveError(const QString& error) override;

private:
    std::unique_ptr<Ui::RPMeasureEditDialogClass> ui;
};
