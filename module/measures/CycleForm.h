#pragma once

#include "core/LoadedRow.h"
#include "measures/CatalogEntryDialog.h"

#include <QMap>

namespace Ui {
class CycleFormClass;
}

// Creates a measurement cycle or edits one (after loadCycle). An edited cycle
// gets only the fields the user changed written: an undated cycle stays
// undated and a cycle without a number stays without one.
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
    // The fields as the cycle's columns (number, dates, description, the
    // status when shown), as statement literals.
    QStringList fieldValues() const;

    Ui::CycleFormClass* ui;
    LoadedRow m_loaded;
    QMap<int, QString> m_statusCaptions;
    bool m_withStatus = true;
    bool m_numberOffered = false;
};
