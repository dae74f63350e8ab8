#pragma once

#include "core/RowsRead.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <memory>

class ElementListProxyFilterModel;
class QAction;
class QStandardItemModel;
namespace Ui { class DMPredictionListFormClass; }

// The stored deformation predictions, one row each with a tick; the ticked
// ones are deleted on request.
class DMPredictionListForm : public QDialog
{
public:
    explicit DMPredictionListForm(QWidget* parent = nullptr);
    ~DMPredictionListForm() override;

    // Lists the predictions anew; the refusal, the list left as it was, when
    // the server gave none.
    RowsRead<ReadDone> reload();
    void deleteChecked();
    void checkAll();
    void uncheckAll();
    void invertChecks();

    QStandardItemModel* model() const { return m_model; }
    ElementListProxyFilterModel* proxy() const { return m_proxy; }
    // The actions "Удалить выбранные", "Выбрать все", "Снять все", "Инвертировать".
    QList<QAction*> menuActions() const { return {m_deleteAction, m_checkAllAction, m_uncheckAllAction, m_invertAction}; }

private:
    void createActions();
    void showContextMenu(const QPoint& pos);
    void setChecks(int mode);

    std::unique_ptr<Ui::DMPredictionListFormClass> ui;
    QStandardItemModel* m_model = nullptr;
    ElementListProxyFilterModel* m_proxy = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_checkAllAction = nullptr;
    QAction* m_uncheckAllAction = nullptr;
    QAction* m_invertAction = nullptr;
    QIcon m_deleteIcon;
};
