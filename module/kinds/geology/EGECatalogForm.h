#pragma once

#include "core/RowsRead.h"

#include <QDialog>
#include <QItemSelection>
#include <QList>
#include <QPair>
#include <memory>

class EGERecord;
class ElementListProxyFilterModel;
class QAction;
class QStandardItemModel;
namespace Ui { class EGECatalogFormClass; }

// The EGE catalogue: the entries with their hatch previews; create, edit,
// delete an unused entry, exchange the catalogue as a CSV file.
class EGECatalogForm : public QDialog
{
    Q_OBJECT
public:
    explicit EGECatalogForm(QWidget* parent = nullptr);
    ~EGECatalogForm() override;

    // Reads the entries anew; the refusal, with no entry kept, when the
    // server gave none or not all.
    RowsRead<ReadDone> loadCatalog();
    void refreshTable();

    void createEntry();
    void editEntry(int egeId);
    void editCurrentEntry();
    void deleteSelected();
    void importCsv();
    void exportCsv();

    void onSelectionChanged(const QItemSelection& selected);
    void onDoubleClicked(const QModelIndex& index);
    void showContextMenu(const QPoint& position);

    const QList<QPair<int, EGERecord*>>& entries() const { return m_entries; }
    EGERecord* currentEntry() const { return m_current; }
    QStandardItemModel* model() const { return m_model; }

private:
    // The entries read anew and shown, after a change; when they cannot be
    // read the window says why and closes.
    void reloadCatalog();
    void clearEntries();
    EGERecord* entryOf(int egeId) const;
    // Runs an edit form; on acceptance the catalogue is read again.
    void runEditForm(class EGEEditDialog* dialog);

    std::unique_ptr<Ui::EGECatalogFormClass> ui;
    QList<QPair<int, EGERecord*>> m_entries;
    QStandardItemModel* m_model = nullptr;
    ElementListProxyFilterModel* m_proxy = nullptr;
    EGERecord* m_current = nullptr;
    QAction* m_editAction = nullptr;
    QAction* m_deleteAction = nullptr;
};

// The VELKA_EGE command.
void cmdEge();
