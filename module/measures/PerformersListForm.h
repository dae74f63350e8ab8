#pragma once

#include "measures/CatalogListForm.h"

namespace Ui {
class PerformersListFormClass;
}

// The list of performers with create, edit and delete. A page of the project
// explorer, and the content of the performer list dialogs.
class PerformersListForm : public CatalogListForm
{
    Q_OBJECT
public:
    explicit PerformersListForm(QWidget* parent = nullptr);
    ~PerformersListForm() override;

private:
    Ui::PerformersListFormClass* ui;
};
