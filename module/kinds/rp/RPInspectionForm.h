#pragma once

#include "measures/InspectionSheetForm.h"

#include <memory>

class RPInspectionRecord;
namespace Ui { class RPInspectionFormClass; }

// "Ведомость обследования РП": one RP inspection sheet (cycle, seven checks,
// note, state, photograph), stored as a new sheet or as a change of the loaded
// one; an element holds one sheet per cycle.
class RPInspectionForm : public InspectionSheetForm
{
    Q_OBJECT
public:
    explicit RPInspectionForm(QWidget* parent = nullptr);
    ~RPInspectionForm() override;

    RPInspectionRecord* record() const;

protected:
    QPixmap scaledPhoto(const QPixmap& photo, const QSize& size) const override;

private:
    std::unique_ptr<Ui::RPInspectionFormClass> ui;
};
