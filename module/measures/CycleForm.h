#pragma once

#include "measures/CatalogEntryDialog.h"

#include <QMap>

namespace Ui {
class CycleFormClass;
}

// Creates a measurement cycle or edits one (after loadCycle).
class CycleForm : public CatalogEntryDialog
{
    Q_OBJECT
public:
    explicit CycleForm(QWidget* parent = nullptr);
    ~CycleForm() override;

    // Turns the dialog into the editor of that cycle; false when it cannot be
    // read (the dialog then says so and cannot save).
    bool loadCycle(int cycleId);
    int cycleId() const { return m_id; }

protected:
    void showEvent(QShowEvent* event) override;
    // The row, then its status when the table has one.
    bool write(QString* error) override;
    QString inputFault() const override;

private:
    Ui::CycleFormClass* ui;
    QMap<int, QString> m_statusCaptions;
    bool m_withStatus = true;
    bool m_numberOffered = false;
};
