#pragma once

#include "measures/CatalogListForm.h"

class QLabel;

namespace Ui {
class CyclesListFormClass;
}

// The list of measurement cycles with create, edit and delete, and the choice
// of the project's base ("Исходный") and current ("Текущий") cycle, which are
// drawn bold and underlined. A page of the project explorer, and the content
// of the cycle list dialogs.
class CyclesListForm : public CatalogListForm
{
    Q_OBJECT
public:
    explicit CyclesListForm(QWidget* parent = nullptr);
    ~CyclesListForm() override;

public slots:
    void SetSourceId_triggered();
    void SetCurrentId_Triggered();

protected:
    void markEntry(QListWidgetItem* item, int id) override;
    void addLeadingActions(QMenu* menu) override;
    // The context's cycle cache follows every change.
    void entriesChanged(bool created) override;

private:
    // Makes the selected entry the base or current cycle and its caption.
    void chooseCycle(int* cycleId, QLabel* caption);

    Ui::CyclesListFormClass* ui;
};
