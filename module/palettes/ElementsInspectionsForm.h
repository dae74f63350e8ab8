#pragma once

#include "palettes/ManagerFrameForm.h"
#include "palettes/ManagerStorage.h"

#include <functional>
#include <memory>

namespace Ui { class ElementsInspectionsFormClass; }
class SqlTransaction;
namespace kindmanagers { struct KindManager; class ManagedSheet; }

// "Управление состоянием элементов мониторинга": the states the inspection sheets of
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
    // Commits the sheets written with the states recomputed; false, after the
    // message and with everything rolled back, when the server refused.
    bool finishSheets(class SqlTransaction& transaction, bool written, const QString& error);
    // Whether the transaction of the sheets is open; the message when not.
    bool sheetsOpen(const SqlTransaction& transaction);
    // In one transaction, for every taking entry with a sheet in the cycle
    // that `takes` accepts: loads that sheet and lets `write` write it; a
    // refusal stops the rest. finishSheets ends the transaction.
    void writeEntrySheets(const kindmanagers::KindManager& manager, int cycle,
                          const std::function<bool(const ElementCycleSheets&)>& takes,
                          const std::function<bool(kindmanagers::ManagedSheet&, QString*)>& write);
    QString stateNote(const QString& stateId) const { return m_stateNotes.value(stateId); }

    std::unique_ptr<Ui::ElementsInspectionsFormClass> ui;
    QVector<ElementCycleSheets> m_entries;
    QMap<QString, QString> m_stateNotes;
};

// The handler of VELKA_ELEMENT_INSPECTIONS.
void showElementsInspectionsForm();
