#pragma once

#include "palettes/ManagerFrameForm.h"
#include "palettes/ManagerStorage.h"

#include <memory>

namespace Ui { class ElementsInspectionsFormClass; }

// "Управление состоянием элементов КВЗ": the states the inspection sheets of
// one element kind and scope record by cycle; creates the sheets of a whole
// cycle from one filled sheet, copies, deletes and edits sheets. The
// elements' states follow their latest sheets.
class ElementsInspectionsForm : public ManagerFrameForm
{
    Q_OBJECT
public:
    explicit ElementsInspectionsForm(QWidget* parent = nullptr);
    ~ElementsInspectionsForm() override;

    void reloadCycleTable() override;
    void createSheetsForCycle();
    void copySheets();
    void deleteCycleSheets();
    void editSheet(const QModelIndex& index);

    const QVector<ElementCycleSheets>& entries() const { return m_entries; }

private:
    QVector<bool> takingEntries() const;
    // Commits the sheets written with the states recomputed; false, after the
    // message and with everything rolled back, when the server refused.
    bool finishSheets(class SqlTransaction& transaction, bool written, const QString& error);
    QString stateNote(const QString& stateId) const { return m_stateNotes.value(stateId); }

    std::unique_ptr<Ui::ElementsInspectionsFormClass> ui;
    QVector<ElementCycleSheets> m_entries;
    QMap<QString, QString> m_stateNotes;
};

// The handler of VELKA_ELEMENT_INSPECTIONS.
void showElementsInspectionsForm();
