#pragma once

#include "measures/ListFormIcons.h"

#include <QWidget>

namespace Ui {
class CyclesListFormClass;
}

// The list of measurement cycles with create, edit and delete, and the choice
// of the project's base ("Исходный") and current ("Текущий") cycle, which are
// drawn bold and underlined. A page of the project explorer, and the content
// of the cycle list dialogs.
class CyclesListForm : public QWidget
{
    Q_OBJECT
public:
    explicit CyclesListForm(QWidget* parent = nullptr);
    ~CyclesListForm() override;

    // Refills the list from the table ("\nНе установлено соединение с базой
    // данных\n" and no change without a connection).
    void reload();

public slots:
    void prepare_context(const QPoint& position);
    void CreateBtn_clicked();
    void DeleteBtn_clicked();
    void EditBtn_clicked();
    void SetSourceId_triggered();
    void SetCurrentId_Triggered();

private:
    Ui::CyclesListFormClass* ui;
    ListFormIcons m_icons;
};
