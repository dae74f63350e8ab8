#pragma once

#include <QDialog>

namespace Ui {
class PerformerFormClass;
}

// Creates a performer or edits one (after loadPerformer). Save writes the row
// and accepts; a failed write is reported and the dialog stays open.
class PerformerForm : public QDialog
{
    Q_OBJECT
public:
    explicit PerformerForm(QWidget* parent = nullptr);
    ~PerformerForm() override;

    // Turns the dialog into the editor of that performer; false when the row
    // cannot be read (the dialog then says so and cannot save).
    bool loadPerformer(int performerId);

public slots:
    void SaveBtn_clicked();

private:
    Ui::PerformerFormClass* ui;
    bool m_editing = false;
    int m_performerId = -1;
};
