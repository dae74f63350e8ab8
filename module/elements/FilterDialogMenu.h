#pragma once

#include <QObject>

class QAction;
class QDialog;

// The context menu the filter dialogs share: "Выбрать все" checks and "Снять
// все" clears every enabled check box among the dialog's children; disabled
// boxes keep their state. The actions belong to the dialog.
class FilterDialogMenu : public QObject
{
    Q_OBJECT
public:
    explicit FilterDialogMenu(QDialog* dialog);

    QAction* selectAll() const { return m_selectAll; }
    QAction* clearAll() const { return m_clearAll; }

    // Checks or clears the dialog's enabled check boxes.
    void setAllChecked(bool checked);

private:
    QDialog* m_dialog;
    QAction* m_selectAll;
    QAction* m_clearAll;
};
