#pragma once

#include <QDialog>
#include <QMap>

namespace Ui {
class CycleFormClass;
}

// Creates a measurement cycle or edits one (after loadCycle). Save writes the
// row and accepts; a failed write is reported and the dialog stays open.
class CycleForm : public QDialog
{
    Q_OBJECT
public:
    explicit CycleForm(QWidget* parent = nullptr);
    ~CycleForm() override;

    // Turns the dialog into the editor of that cycle; false when it cannot be
    // read (the dialog then says so and cannot save).
    bool loadCycle(int cycleId);
    int cycleId() const { return m_cycleId; }

public slots:
    void SaveBtn_clicked();

private:
    Ui::CycleFormClass* ui;
    QMap<int, QString> m_statusCaptions;
    bool m_editing = false;
    bool m_withStatus = true;
    int m_cycleId = -1;
};
