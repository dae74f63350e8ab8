#pragma once

#include "measures/CatalogTextsForm.h"

namespace Ui {
class PerformerFormClass;
}

// Creates a performer or edits one (after loadRow).
class PerformerForm : public CatalogTextsForm
{
    Q_OBJECT
public:
    explicit PerformerForm(QWidget* parent = nullptr);
    ~PerformerForm() override;

private:
    Ui::PerformerFormClass* ui;
};
