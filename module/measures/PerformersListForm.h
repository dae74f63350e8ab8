#pragma once

#include "measures/ListFormIcons.h"

#include <QWidget>

namespace Ui {
class PerformersListFormClass;
}

// The list of performers with create, edit and delete. A page of the project
// explorer, and the content of the performer list dialogs.
class PerformersListForm : public QWidget
{
    Q_OBJECT
public:
    explicit PerformersListForm(QWidget* parent = nullptr);
    ~PerformersListForm() override;

    // Refills the list from the table ("\nНе установлено соединение с базой
    // данных\n" and no change without a connection).
    void reload();

public slots:
    void prepare_context(const QPoint& position);
    void CreateBtn_clicked();
    void DeleteBtn_clicked();
    void EditBtn_clicked();


private:
    Ui::PerformersListFormClass* ui;
    ListFormIcons m_icons;
};
