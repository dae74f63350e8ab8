#pragma once

#include "projects/UcsText.h"

#include <QDialog>
#include <memory>

class QAction;
class QStandardItem;
class QStandardItemModel;
namespace Ui { class UCSSelectionFormClass; }

// Chooses one of the project's stored coordinate systems; the list also
// renames (in place) and deletes them. After an accepted run the caller reads
// the chosen name, origin and axes.
class UCSSelectionForm : public QDialog
{
    Q_OBJECT
public:
    explicit UCSSelectionForm(QWidget* parent = nullptr);
    ~UCSSelectionForm() override;

    // The chosen coordinate system (name empty until one is chosen).
    const UcsText& chosen() const { return m_chosen; }
    QString name() const { return m_chosen.name; }

    void reload();
    QStandardItemModel* model() const { return m_model; }

    // The list's steps on the current row.
    void deleteCurrent();

private:
    void showZeros();
    void showRow(const QModelIndex& index);
    void renameItem(QStandardItem* item);
    void showMenu(const QPoint& at);

    std::unique_ptr<Ui::UCSSelectionFormClass> ui;
    QStandardItemModel* m_model = nullptr;
    QAction* m_deleteAction = nullptr;
    UcsText m_chosen;
};
