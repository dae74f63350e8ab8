#pragma once

#include "measures/CatalogEntryDialog.h"

namespace Ui {
class PerformerFormClass;
}

// Creates a performer or edits one (after loadPerformer).
class PerformerForm : public CatalogEntryDialog
{
    Q_OBJECT
public:
    explicit PerformerForm(QWidget* parent = nullptr);
    ~PerformerForm() override;

    // Turns the dialog into the editor of that performer; false when the row
    // cannot be read (the dialog then says so and cannot save).
    bool loadPerformer(int performerId);

protected:
    bool write(QString* error) override;

private:
    Ui::PerformerFormClass* ui;
};
